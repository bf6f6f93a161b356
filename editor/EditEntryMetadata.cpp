// The entry editor's side of the metadata sheet and the date picker: the
// sheets' view of the editor (MetadataEditor), the openers, the status and
// authored-on operations and the date fields' handlers.

#include "editor/EditEntry.h"

#include "app/App.h"
#include "dataapi/DataApiClient.h"
#include "editor/EditEntryWidgets.h"
#include "editor/EntryEditors.h"
#include "editor/SpellHighlighter.h"
#include "metadata/EntryDates.h"
#include "metadata/MetadataOpeners.h"
#include "texts/Pictures.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalBlocker>

namespace {

// The text is taken by value, so the caller's template stays as it is. QString::replace swaps
// every "[_1]" in it, not just the first.
QString FillFirstMark(QString text, const QString& value) {
    text.replace(QLatin1String("[_1]"), value);
    return text;
}

// Reads one setting as text. QJsonValue::toString() gives an empty string for a number, so a
// numeric BlogID of 12 would look missing without the isDouble() branch, which gives "12".
// Settings that are null, or that lack the key, give an empty string.
QString SettingText(const QJsonValue& settings, const char* key) {
    const QJsonValue value = settings.toObject().value(QLatin1String(key));
    return value.isDouble() ? QString::number(value.toInteger()) : value.toString();
}

} // namespace

// ---- Opening the sheets ----

void EditEntry::ShowMetadata(bool deploy) {
    MetadataOpeners::ShowMetadata(*this, deploy);
}

void EditEntry::ShowCal() {
    MetadataOpeners::ShowCal(*this);
}

bool EditEntry::_FileMetadata_Action() {
    ShowMetadata(false);
    return true;
}

bool EditEntry::_FileCalendar_Action() {
    ShowCal();
    return true;
}

// Segment 0 is the calendar and segment 1 the metadata sheet; MetaControls_Action depends on the
// same order.
void EditEntry::MetaControls_Open() {
    mMetaControls->SetHelpTag(0, AppTexts::kHelpCalendar());
    mMetaControls->SetHelpTag(1, AppTexts::kHelpMetaData());
}

void EditEntry::MetaControls_Action(int index) {
    if (index == 0)
        ShowCal();
    else
        ShowMetadata(false);
}

// QLineEdit emits textChanged for setText() as well as for keys, so a programmatic write to either
// field reaches SetAuthoredOn and marks the entry changed. Code that only wants to display a date
// has to block the fields' signals, as ShowDateQuietly does.
void EditEntry::ConnectMetadataControls() {
    MetaControls_Open();
    connect(mMetaControls, &EditorSegments::Action, this,
            [this](int index) { MetaControls_Action(index); });
    connect(mYMDField, &QLineEdit::textChanged, this, [this] { YMDField_TextChange(); });
    connect(mYMDField, &QLineEdit::editingFinished, this, [this] { YMDField_EditEnded(); });
    connect(mHMSField, &QLineEdit::textChanged, this, [this] { HMSField_TextChange(); });
    // Qt emits this signal only while the widget's context menu policy is Qt::CustomContextMenu.
    connect(mResetDate, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        // exec() returns null when the menu is dismissed, so the date is reset only when the item
        // is chosen.
        if (ResetDate_ConstructContextualMenu(&menu) && menu.exec(mResetDate->mapToGlobal(at)))
            ResetDate_ContextualMenuAction();
    });
}

// ---- Status and authored-on date ----

QString EditEntry::DateToYMD(const QDateTime& date) {
    return EntryDates::DateToYMD(date);
}

QString EditEntry::DateToHMS(const QDateTime& date) {
    return EntryDates::DateToHMS(date);
}

// The online copy is marked as out of date only while SyncOnline is set. The application's flag is
// skipped when there is no App.
void EditEntry::MarkChanged() {
    ++mChangeCount;
    SaveChanges = true;
    if (SyncOnline)
        SaveChangesOnline = true;
    ShowModifiedMark();
    if (class App* app = App())
        app->IsActiveEditorSaveChanged = true;
}

// Case is ignored, so "draft" over "Draft" neither marks a change nor alters the stored spelling.
void EditEntry::StatusChange(const QString& status) {
    if (status.isEmpty() || status.compare(EntryStatus, Qt::CaseInsensitive) == 0)
        return;
    MarkChanged();
    mSaveControls->SetIcon(0, SaveIconOff());
    EntryStatus = status;
}

// Reads both fields together whichever of them changed. DateOffset() is worked out before
// mSelectedDate is replaced, so a newly typed date is read at the offset of the date it replaces.
void EditEntry::SetAuthoredOn() {
    // A text that is no date keeps the date the editor had.
    if (const std::optional<QDateTime> date =
            EntryDates::ReadDateFields(mYMDField->text(), mHMSField->text(), DateOffset()))
        mSelectedDate = *date;
    // Set even when the text could not be read, so that TakeBlogClock leaves what the user typed
    // in the fields.
    mDateTyped = true;
    MarkChanged();
}

// Seconds east of UTC, so +09:00 is 32400. The selected date's own offset comes first, then the
// blog's if it is known, then the machine's offset at this moment.
int EditEntry::DateOffset() const {
    if (mSelectedDate.isValid())
        return mSelectedDate.offsetFromUtc();
    if (const std::optional<int> blog = EntryEditors::KnownBlogOffset(*this))
        return *blog;
    return QDateTime::currentDateTime().offsetFromUtc();
}

// Shows a date without counting it as an edit. With signals on, the first setText() would read the
// new day with the old time, set mDateTyped and mark the entry changed. mSelectedDate is set
// before ShowDateZone, which takes its offset from it.
void EditEntry::ShowDateQuietly(const QDateTime& date) {
    const QSignalBlocker quietDay(mYMDField);
    const QSignalBlocker quietTime(mHMSField);
    mSelectedDate = date;
    mDateTyped = false;
    mYMDField->setText(DateToYMD(date));
    mHMSField->setText(DateToHMS(date));
    ShowDateZone();
}

// Moves the date to the blog's offset once that is known. Take 10:00 at +00:00 and an offset of
// 32400: a typed date keeps its digits and becomes 10:00 at +09:00, another moment, while an
// untouched one keeps its moment and is shown as 19:00. With no valid date only the zone label is
// refreshed.
void EditEntry::TakeBlogClock(int offset) {
    if (mSelectedDate.isValid() && mSelectedDate.offsetFromUtc() != offset) {
        if (mDateTyped)
            mSelectedDate =
                QDateTime(mSelectedDate.date(), mSelectedDate.time(), Qt::OffsetFromUTC, offset);
        else
            ShowDateQuietly(mSelectedDate.toOffsetFromUtc(offset));
    }
    ShowDateZone();
}

// Asks only whether the blog's offset is known. A selected date that carries an offset of its own
// still counts as guessed until then.
bool EditEntry::ClockGuessed() const {
    return !EntryEditors::KnownBlogOffset(*this);
}

void EditEntry::ShowDateZone() {
    const QString zone = EntryDates::ZoneText(DateOffset());
    if (ClockGuessed()) {
        mDateZone->setText(zone + QLatin1Char('?'));
        mDateZone->setToolTip(FillFirstMark(AppTexts::kDateZoneMachineNote(), zone));
        mDateZone->setStyleSheet(QStringLiteral("color: #B34700;"));
    } else {
        mDateZone->setText(zone);
        mDateZone->setToolTip(FillFirstMark(AppTexts::kDateZoneBlogNote(), zone));
        mDateZone->setStyleSheet(QStringLiteral("color: #3F3F3F;"));
    }
}

QString EditEntry::DateZoneText() const {
    QString text = ClockGuessed() ? AppTexts::kDateInMachineZone() : AppTexts::kDateInBlogZone();
    // The date's place in the sentence is emptied because only the zone is wanted here; trimmed()
    // drops a space left at either end.
    text.replace(QLatin1String("[_1]"), QString());
    text.replace(QLatin1String("[_2]"), EntryDates::ZoneText(DateOffset()));
    return text.trimmed();
}

// The offset passed on is the editor's, from DateOffset(), not the one that `date` carries.
QString EditEntry::DateWithZone(const QDateTime& date) const {
    return Deploy::DateWithZone(date, DateOffset(), !ClockGuessed());
}

void EditEntry::YMDField_TextChange() {
    // A whole date and time in the date field: the time goes to its own
    // field when it came whole (a paste, a drop, the metadata sheet) or, typed
    // key by key, once no key can change it any more. Until then it stays
    // where it is typed, and is read from there as meant.
    const auto* field = qobject_cast<const EditorDateField*>(mYMDField);
    const QString text = mYMDField->text();
    if (const std::optional<EntryDates::DateAndTime> split =
            field && field->Typing() ? EntryDates::SplitCompleteDateAndTime(text)
                                     : EntryDates::SplitDateAndTime(text))
        ShowSplitDate(*split);
    // ShowSplitDate writes the fields with their signals blocked, so this one call reads the pair
    // after any split.
    SetAuthoredOn();
}

// Only moves the time to its own field. The date itself was read at the last text change, so
// nothing is marked changed here.
void EditEntry::YMDField_EditEnded() {
    if (const std::optional<EntryDates::DateAndTime> split =
            EntryDates::SplitDateAndTime(mYMDField->text()))
        ShowSplitDate(*split);
}

// Both fields are blocked until both are written; otherwise the new date would be read together
// with the old time.
void EditEntry::ShowSplitDate(const EntryDates::DateAndTime& split) {
    const QSignalBlocker quietDay(mYMDField);
    const QSignalBlocker quietTime(mHMSField);
    mYMDField->setText(split.Date);
    mHMSField->setText(split.Time);
}

// True only when the user agrees to deploy undated. Without an App nobody can be asked, so the
// answer is no.
bool EditEntry::DeployWithoutDate() {
    class App* app = App();
    if (!app)
        return false;
    const MsgBoxButton pressed =
        app->MessageBoxButton(this, AppTexts::kMessageDateEmpty(), true,
                              AppTexts::kMessageDateEmptyDesc(), AppTexts::kButtonDeployUndated(),
                              AppTexts::kButtonCancel(), QString(), QStringLiteral("Caution"));
    if (pressed != MsgBoxButton::Action)
        return false;
    // From here DateOffset() falls back to the blog's offset or the machine's.
    mSelectedDate = QDateTime(); // the entry has no date of its own now
    return true;
}

QString EditEntry::DateRefusal() const {
    if (mYMDField->text().trimmed().isEmpty())
        return AppTexts::kErrorDeployDateEmpty();
    // The date and time as they were read: a time typed into the date field
    // is named, not the time field it stands for.
    const EntryDates::DateAndTime meant =
        EntryDates::FieldsAsMeant(mYMDField->text(), mHMSField->text());
    QString detail = AppTexts::kErrorDeployDate();
    detail.replace(QLatin1String("[_1]"), meant.Date);
    detail.replace(QLatin1String("[_2]"), meant.Time);
    const QString fault = Deploy::DateFieldsFault(mYMDField->text(), mHMSField->text());
    return fault.isEmpty() ? detail : detail + QLatin1Char('\n') + fault;
}

void EditEntry::HMSField_TextChange() {
    SetAuthoredOn();
}

bool EditEntry::ResetDate_ConstructContextualMenu(QMenu* menu) {
    menu->addAction(AppTexts::kMenuResetNow())->setData(QStringLiteral("Reset"));
    return true;
}

// If the fields already show the current second, the method returns before marking a change or
// touching EntryJSON, though mSelectedDate has been renewed.
void EditEntry::ResetDate_ContextualMenuAction() {
    mSelectedDate = App::CurrentTime().toOffsetFromUtc(DateOffset());
    const QString ymd = DateToYMD(mSelectedDate);
    const QString hms = DateToHMS(mSelectedDate);
    if (ymd.compare(mYMDField->text(), Qt::CaseInsensitive) == 0 &&
        hms.compare(mHMSField->text(), Qt::CaseInsensitive) == 0)
        return;
    // The copy is needed because the setText() calls below run the change handlers, which read the
    // fields back into mSelectedDate; after the first call that can be the new day with the old
    // time.
    const QDateTime now = mSelectedDate;
    mYMDField->setText(ymd);
    mHMSField->setText(hms);
    MarkChanged();
    // An entry with no JSON object yet gets one that holds just the date.
    QJsonObject entry = EntryJSON.isObject() ? EntryJSON.toObject() : QJsonObject();
    entry.insert(QStringLiteral("date"), DataApiClient::DateToStr(now));
    EntryJSON = entry;
}

// ---- Client and HTML ----

void EditEntry::InitAPI() {
    const QString user = SettingText(APISettings, "Username");
    const QString password = SettingText(APISettings, "Password");
    const QString cgiPath = SettingText(APISettings, "CGIPath");
    // Incomplete settings leave DataAPI as it was, be it null or an earlier client. The script
    // name and API version are not required.
    if (!APISettings.isObject() || user.isEmpty() || password.isEmpty() || cgiPath.isEmpty() ||
        SettingText(APISettings, "BlogID").isEmpty())
        return;
    auto client = std::make_shared<DataApiClient>();
    client->UserName = user;
    client->Password = password;
    client->CGIPath = cgiPath;
    client->DataAPIScript = SettingText(APISettings, "DataAPIScript");
    client->APIVersion = SettingText(APISettings, "APIVersion");
    client->ClientID = QStringLiteral("VORN");
    client->AuthRemember = true;
    // The hook runs after the fields are filled and before the client is stored, so it can
    // override any of them.
    if (class App* app = App(); app && app->TestHooks.EditorClient)
        app->TestHooks.EditorClient(*client);
    // Replaces the shared pointer only; whoever still holds the previous client keeps it alive.
    DataAPI = std::move(client);
}

// ---- What the sheets see of the editor ----

QWidget* EditEntry::EditorWindow() {
    return this;
}
QJsonValue EditEntry::EntryObject() const {
    return EntryJSON;
}
// Replaces the whole object without calling MarkChanged.
void EditEntry::SetEntryObject(const QJsonObject& entry) {
    EntryJSON = entry;
}
int EditEntry::ServerEntryID() const {
    return EntryID;
}
int EditEntry::EntryBlogID() const {
    return BlogID;
}
QString EditEntry::StatusWord() const {
    return EntryStatus;
}
QDateTime EditEntry::AuthoredOn() const {
    return mSelectedDate;
}
// Sets the date alone: the fields, mDateTyped and the change mark stay as they are.
// SetDateFieldText and SetTimeFieldText, by contrast, go through the change handlers when the text
// differs.
void EditEntry::SetAuthoredOnDate(const QDateTime& date) {
    mSelectedDate = date;
}
bool EditEntry::CanDeploy() const {
    return Uploadable;
}
int EditEntry::RememberedTab() const {
    return MetaTabIndex;
}
void EditEntry::SetRememberedTab(int tab) {
    MetaTabIndex = tab;
}
int EditEntry::RememberedSummaryLevel() const {
    return SummaryLevel;
}
void EditEntry::SetRememberedSummaryLevel(int level) {
    SummaryLevel = level;
}
QJsonValue EditEntry::KnownCategories() const {
    return Categories;
}
void EditEntry::SetKnownCategories(const QJsonValue& categories) {
    Categories = categories;
}
void EditEntry::SetChildWindow(QWidget* window) {
    ChildWindow = window;
}
void EditEntry::SetMetadataSaved() {
    MetadataSaved = true;
}
void EditEntry::CancelWaitingDeploy() {
    UpdateCanceled = true;
}
QString EditEntry::DateFieldText() const {
    return mYMDField->text();
}
QString EditEntry::TimeFieldText() const {
    return mHMSField->text();
}
void EditEntry::SetDateFieldText(const QString& text) {
    mYMDField->setText(text);
}
void EditEntry::SetTimeFieldText(const QString& text) {
    mHMSField->setText(text);
}
QString EditEntry::ExtendedText() const {
    return mMoreArea->toPlainText();
}
// setPlainText() also clears the area's undo history.
void EditEntry::SetExtendedText(const QString& text) {
    mMoreArea->setPlainText(text);
}

void EditEntry::ShowStatusRow(int row) {
    SetStatusRow(row);
}

void EditEntry::ShowBusy(bool busy) {
    mDeployProgressWheel->setVisible(busy);
    // repaint() draws at once instead of waiting for the event loop, so the wheel shows even if
    // the caller goes straight on to long work.
    if (busy)
        mDeployProgressWheel->repaint();
}

void EditEntry::CheckSpelling(QPlainTextEdit* area) {
    new SpellHighlighter(area->document());
}

void EditEntry::DeployEntry() {
    _FileDeployEntry_Action();
}

QString EditEntry::EntryHTML() {
    return getHTML();
}

// Rebuilds the client from the current APISettings. When those are incomplete the result is the
// earlier client, or null if there never was one.
std::shared_ptr<DataApiClient> EditEntry::FreshClient() {
    InitAPI();
    return DataAPI;
}
