// What the settings window does when its controls, timers, menu items and
// window events fire. Each handler is bound when its control is created.

#include "preferences/Preferences.h"

#include "app/App.h"
#include "app/MenuBar.h"
#include "app/ServerErrorBox.h"
#include "dataapi/DataApiClient.h"
#include "platform/OffThreadCall.h"
#include "preferences/PreferencesPrompts.h"
#include "preferences/ServerActions.h"
#include "preferences/UploadProgressWindow.h"
#include "preferences/WindowState.h"
#include "settings/FileHelpers.h"
#include "settings/SettingsStore.h"
#include "texts/AppTexts.h"
#include "texts/Pictures.h"
#include "uploads/UploadEngine.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QProgressBar>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

namespace {

// The application's message box over the window: OK (and Cancel); returns the
// pressed button's caption.
QString Ask(QWidget* parent, const QString& message, bool withCancel, const QString& icon) {
    // App names both a class and a function here, so the declaration needs the word class; the
    // call returns the one application object, or null.
    class App* app = App();
    // Without an application object the answer is an empty string. Callers compare with "OK", so a
    // question that cannot be asked counts as refused.
    return app ? app->MessageBox(parent, message, withCancel, QString(), QStringLiteral("OK"),
                                 QStringLiteral("Cancel"), QString(), icon)
               : QString();
}

void ShowError(QWidget* parent, const QString& message) {
    Ask(parent, message, false, QStringLiteral("Caution"));
}

} // namespace

// ---------------------------------------------------------------------------
// Panels

void Preferences::AppPreferencesToolbar_Action(QAction* item) {
    // A click that carries no item leaves the shown panel and its timer as they are.
    if (!item)
        return;
    // The object name identifies the panel; the item's visible text serves only for the window
    // title further down.
    CurrentPanel = item->objectName();
    // The selection timer is stopped on every switch and started again only for the paths panel,
    // so the rule table is polled only while it is on show.
    SelCheck()->stop();
    // A name that PanelForName does not know, reported as a negative number, becomes 0, so the
    // first panel opens instead of an invalid index.
    const int panel = qMax(0, WindowState::PanelForName(CurrentPanel));
    PreferencesPanel()->setCurrentIndex(panel);
    setWindowTitle(TitleForPanel(item->text()));
    if (panel == kPanelPaths) {
        // Repeating, not single shot: SelCheck_Action has to go on following the table's selection
        // for as long as the panel is open.
        SelCheck()->setSingleShot(false);
        SelCheck()->start();
    }
}

void Preferences::PreferencesPanel_Change() {
    // A panel switch while the window is not active leaves the focus where it was.
    if (OnHiddenPanel(focusWidget()))
        FocusShownPanel();
    // The height is taken from the panel that is now current, so this must run after the index has
    // changed.
    AnimateContentHeight(PanelHeight(PreferencesPanel()->currentIndex()));
}

// ---------------------------------------------------------------------------
// Fields that only mark a change

void Preferences::EndpointField_TextChange() {
    // This handler and the ones like it below read nothing from their control. They only report
    // that something was edited, so the order in which they fire does not matter.
    ChangeSettings();
}
void Preferences::UserNameField_TextChange() {
    ChangeSettings();
}
void Preferences::PasswordField_TextChange() {
    ChangeSettings();
}
void Preferences::APIVersionField_TextChange() {
    ChangeSettings();
}
void Preferences::BlogIDField_TextChange() {
    ChangeSettings();
}
void Preferences::OgImageCFField_TextChange() {
    ChangeSettings();
}
void Preferences::FormatMenu_Change() {
    ChangeSettings();
}
void Preferences::CaptureBasenameField_TextChange() {
    ChangeSettings();
}
void Preferences::CaptureAddTSCB_Action() {
    ChangeSettings();
}
void Preferences::CaptureHideMeCB_Action() {
    ChangeSettings();
}
void Preferences::CaptureResizeCB_Action() {
    ChangeSettings();
}
void Preferences::CaptureWithDontShadowCB_Action() {
    ChangeSettings();
}
void Preferences::ExtensionsField_TextChange() {
    ChangeSettings();
}
void Preferences::ConvertFromField_TextChange() {
    ChangeSettings();
}
void Preferences::ReductionCB_Action() {
    ChangeSettings();
}
void Preferences::ThumbnailCB_Action() {
    ChangeSettings();
}
void Preferences::ReductionSizeField_TextChange() {
    ChangeSettings();
}
void Preferences::ThumbnailSizeField_TextChange() {
    ChangeSettings();
}
// The radio button handlers ignore the member they are given, since any choice in the group is
// simply a change.
void Preferences::ThumbnailRB_Action(int) {
    ChangeSettings();
}
void Preferences::ConvertToMenu_Change() {
    ChangeSettings();
}
void Preferences::ReductionRB_Action(int) {
    ChangeSettings();
}
void Preferences::ThumbnailSquareCB_Action() {
    ChangeSettings();
}
void Preferences::PDFThumbnailCB_Action() {
    ChangeSettings();
}
void Preferences::PDFThumbnailSizeField_TextChange() {
    ChangeSettings();
}
void Preferences::PDFThumbnailRB_Action(int) {
    ChangeSettings();
}
void Preferences::PDFConvertToMenu_Change() {
    ChangeSettings();
}
void Preferences::PDFThumbnailSquareCB_Action() {
    ChangeSettings();
}
void Preferences::UploadWithEntryCB_Action() {
    ChangeSettings();
}
void Preferences::DeployTextFormatRB_Action(int) {
    ChangeSettings();
}
void Preferences::DefaultStatusMenu_Change() {
    ChangeSettings();
}
void Preferences::SaveFileExtensionMenu_Change() {
    ChangeSettings();
}
void Preferences::FontMenu_Change() {
    ChangeSettings();
}
void Preferences::FontBox_Change() {
    ChangeSettings();
}
void Preferences::NewEntryCB_Action() {
    ChangeSettings();
}
void Preferences::TextFormatMenu_Change() {
    ChangeSettings();
}
void Preferences::EmptyElementSuffixMenu_Change() {
    ChangeSettings();
}
void Preferences::ShowMetadataCB_Action() {
    ChangeSettings();
}
void Preferences::MetaDataTabMenu_Change() {
    ChangeSettings();
}
void Preferences::HTMLToMarkdownCB_Action() {
    ChangeSettings();
}
void Preferences::TemplateArea_TextChange() {
    ChangeSettings();
}

// The argument is not used. The state is read back from radio button 1, so the check box comes out
// right whichever member fired the handler.
void Preferences::CaptureModeRB_Action(int) {
    // The shadow can be left out only when a window is captured.
    CaptureWithDontShadowCB()->setEnabled(CaptureModeRB(1)->isChecked());
    ChangeSettings();
}

// Unlike the plain handlers above, this one hands the value to the application object at once,
// before any save. It is kept there as the text "true" or "false", and a partly checked box counts
// as "false".
void Preferences::autoRenameIfExistsCB_Action() {
    if (class App* app = App())
        app->autoRenameIfExists = autoRenameIfExistsCB()->checkState() == Qt::Checked
                                      ? QStringLiteral("true")
                                      : QStringLiteral("false");
    ChangeSettings();
}

// Works like autoRenameIfExistsCB_Action: the application object has the new value from the click
// on, not from the save on.
void Preferences::normalizeOrientationCB_Action() {
    if (class App* app = App())
        app->normalizeOrientation = normalizeOrientationCB()->checkState() == Qt::Checked
                                        ? QStringLiteral("true")
                                        : QStringLiteral("false");
    ChangeSettings();
}

// ---------------------------------------------------------------------------
// Saving

void Preferences::SaveButton_Action(int index) {
    class App* app = App();
    if (!app)
        return;
    // The kept lists live in this call and the steps refer to them, so the steps may run only
    // while Save is running. RestoreBlogLists makes sense only after ClearBlogLists; before it,
    // these are just null values that would overwrite both lists.
    QJsonValue keptWindowBlogs;
    QJsonValue keptAppBlogs;
    PreferencesBehaviour::SaveSteps steps;
    // The steps are only defined here. PreferencesBehaviour::Save decides which of them run and in
    // what order, which keeps the decisions apart from the widgets.
    steps.ConfirmEndpointChange = [this] {
        return Ask(this, AppTexts::kEndPointChanged(), true, QStringLiteral("Caution")) ==
               QLatin1String("OK");
    };
    // Copies first, then clears. The window's list becomes undefined and the application's becomes
    // null, so the two empty states are not the same JSON value.
    steps.ClearBlogLists = [&] {
        keptWindowBlogs = BlogsJSON;
        keptAppBlogs = app->Blogs;
        BlogsJSON = QJsonValue(QJsonValue::Undefined);
        app->Blogs = QJsonValue();
    };
    // Puts back both lists exactly as ClearBlogLists found them, including an undefined or null
    // one.
    steps.RestoreBlogLists = [&] {
        BlogsJSON = keptWindowBlogs;
        app->Blogs = keptAppBlogs;
    };
    steps.SavePreferences = [this] { return SavePreferences(true); };
    // The entry point may be unset, and calling an empty std::function throws, so it is tested
    // before the loop over the editors.
    steps.MarkEditorsUndeployable = [app] {
        if (!app->EntryPoints.MarkEditorUndeployable)
            return;
        for (QWidget* editor : app->ListedEditors())
            app->EntryPoints.MarkEditorUndeployable(editor);
    };
    steps.ShowBlogsPanel = [this] { ShowPanel(kPanelBlogs); };
    // The panel is brought up first, so that the field is in view when the message closes and can
    // take the focus. Its text is selected, so typing replaces the refused id.
    steps.RefuseBlogID = [this] {
        ShowPanel(kPanelBlogs);
        ShowError(this, App::Translate(AppTexts::kErrorBlogID(), BlogIDField()->text(),
                                       QString::number(PreferencesBehaviour::kLargestBlogID)));
        BlogIDField()->setFocus(Qt::OtherFocusReason);
        BlogIDField()->selectAll();
    };
    const QString endpoint = EndpointField()->text();
    // Compared before Save runs, while app->Endpoint is still the value this save starts from.
    // Asked afterwards, the two could already be equal and the change would be missed.
    const bool endpointChanged = SettingsStore::EndpointChanged(endpoint, app->Endpoint);
    // Save also receives mChanges, the record of unsaved edits, and the button state below is read
    // from it afterwards.
    const PreferencesBehaviour::SaveOutcome outcome = PreferencesBehaviour::Save(
        index, endpoint, app->Endpoint, BlogIDField()->text(), steps, mChanges);
    // Done for every outcome, so the buttons also show the right state after a refused or
    // cancelled save.
    SetSaveButtonsEnabled(mChanges.SaveEnabled());
    // The old server's blogs are no choice for the new one.
    if (outcome == PreferencesBehaviour::SaveOutcome::Saved && endpointChanged)
        ShowStoredBlogs(endpoint);
}

// Fills the blog menu from the list stored for this endpoint, without asking the server, and
// selects the row whose id stands in the blog id field.
void Preferences::ShowStoredBlogs(const QString& endpoint) {
    const QJsonValue blogs = SettingsStore::StoredBlogsFor(endpoint);
    // Anything but an array counts as no list. The loop below then runs over an empty array and
    // the menu stays empty.
    BlogsJSON = blogs.isArray() ? blogs : QJsonValue(QJsonValue::Undefined);
    QComboBox* menu = BlogNameMenu();
    // Filled quietly: showing a list is no edit, and the blog id stays as saved.
    const QSignalBlocker quiet(menu);
    menu->clear();
    const QString current = BlogIDField()->text();
    for (const QJsonValue& element : blogs.toArray()) {
        // Entries that are not blog objects are left out of the menu but stay in BlogsJSON, so a
        // menu row is not necessarily an index into that array.
        if (!ServerActions::IsBlogObject(element))
            continue;
        const QJsonObject blog = element.toObject();
        menu->addItem(ServerActions::BlogRowText(blog),
                      blog.value(QStringLiteral("id")).toVariant());
        // The row just added is the last one, hence count() - 1. If an id occurs twice, the later
        // row wins.
        if (ServerActions::IsBlogId(blog.value(QStringLiteral("id")), current))
            menu->setCurrentIndex(menu->count() - 1);
    }
    // A combo box selects its first row by itself when it is filled. With ids 3 and 5 in the list
    // and 9 in the field, it would sit on row 0; since 3 is not 9, the choice is taken back to
    // none.
    if (menu->currentIndex() >= 0 &&
        !ServerActions::IsBlogId(QJsonValue::fromVariant(menu->currentData()), current))
        menu->setCurrentIndex(-1);
}

void Preferences::EntryButton_Action() {
    if (class App* app = App())
        app->NewEntry(false);
}

// The rows are built on the first call and kept, because listing the font families can be slow.
// Row 0 is the default entry, so family number i of the database is row i + 1. A font installed
// later does not show up in this window.
QStringList Preferences::FontMenuRows() const {
    if (mFontRows.isEmpty())
        mFontRows = QStringList{AppTexts::kListDefault()} + QFontDatabase::families();
    return mFontRows;
}

// Until the list has been opened, the menu holds at most the chosen font, so its own index says
// nothing about the font's place. With row 12 chosen, the menu's index is 0 and this returns 12
// from mFontRow.
int Preferences::FontMenuRow() const {
    return mFontsListed ? FontMenu()->currentIndex() : mFontRow;
}

// Chooses a font by its row in FontMenuRows, whether or not the menu has been filled. A row
// outside the list means no choice.
void Preferences::SetFontMenuRow(int row) {
    const QStringList rows = FontMenuRows();
    if (row < 0 || row >= rows.size())
        row = -1;
    // Once the menu is filled, its own index is the valid one and mFontRow is no longer kept up.
    // Signals are not blocked here, unlike in the branch below, which calls FontMenu_Change
    // itself.
    if (mFontsListed) {
        FontMenu()->setCurrentIndex(row);
        return;
    }
    // Choosing the same row again must not count as an edit.
    if (row == mFontRow)
        return;
    mFontRow = row;
    {
        // The one row the menu holds becomes the chosen one.
        const QSignalBlocker quiet(FontMenu());
        FontMenu()->clear();
        if (row >= 0) {
            FontMenu()->addItem(rows.at(row));
            FontMenu()->setCurrentIndex(0);
        }
    }
    // The blocker is gone by now, but the menu's signals were held back while it was refilled, so
    // the change is reported by hand.
    FontMenu_Change();
}

// Replaces the single row with the full list the first time the menu is opened. Signals are
// blocked because opening a menu is no edit.
void Preferences::FontMenu_Open() {
    if (mFontsListed)
        return;
    mFontsListed = true;
    const QSignalBlocker quiet(FontMenu());
    FontMenu()->clear();
    FontMenu()->addItems(FontMenuRows());
    // Filling the menu selects its first row, so the row chosen earlier must be set again; -1
    // leaves it without a choice. From here on FontMenuRow reads the menu.
    FontMenu()->setCurrentIndex(mFontRow);
}

// ---------------------------------------------------------------------------
// The server: connection test, blog list, admin screens

void Preferences::AuthenticationButton_Action() {
    class App* app = App();
    if (!app)
        return;
    // The test uses the values held by the application object, not the text now in the fields, so
    // edits that have not reached it are not tested.
    if (!ServerActions::HasConnectionSettings(app->Endpoint, app->Username, app->Password)) {
        PreferencesPrompts::Beep();
        ShowError(this, AppTexts::kErrorNotAPISetting());
        return;
    }
    AuthProgressBar()->show();
    // InitAPI comes before the client is fetched, so that the client taken below is the one set up
    // for the current settings.
    app->InitAPI();
    // The shared pointer is copied into the worker, so the client outlives the call even if the
    // application replaces its own meanwhile.
    const std::shared_ptr<DataApiClient> client = app->DataAPI.get();
    if (!client) {
        AuthProgressBar()->hide();
        ShowErrorWithReason(this, AppTexts::kErrorServerSettingsNotSaved());
        return;
    }
    // Carries everything the window needs from the worker in one value, so the second function
    // does not have to ask the client again. Expires stays -1 until the client has given a value.
    struct SignIn {
        QString Token;
        std::optional<QJsonObject> Error;
        qint32 Expires = -1;
    };
    // The first function runs off the window's thread and touches nothing but the client. The
    // second receives its result and is the one that may use widgets. The error is read right
    // after the sign-in, since the client keeps only its last one.
    OffThreadCall::Run(
        this,
        [client] {
            SignIn outcome;
            outcome.Token = client->Authentication();
            outcome.Error = client->LastErrorCode();
            outcome.Expires = client->TokenExpires();
            return outcome;
        },
        [this](const SignIn& outcome) {
            AuthProgressBar()->hide();
            // An empty token is the sign of a failed sign-in; the error fetched with it gives the
            // reason.
            if (outcome.Token.isEmpty()) {
                ShowServerError(this, outcome.Error);
                return;
            }
            // The token stays in the client; the note says that the sign-in
            // worked and until when, and shows the token only masked.
            const ServerActions::SignInNote note =
                ServerActions::SignInNoteFor(outcome.Expires, QLocale());
            App()->MessageBox(this, note.Message, false, note.Detail, QStringLiteral("OK"),
                              QStringLiteral("Cancel"), QString(), QStringLiteral("Note"));
        });
}

// Loads the blog list in the background and shows it in the menu. As in
// AuthenticationButton_Action, the client is fetched after InitAPI, and a missing one ends the
// action with a message.
void Preferences::ListBlogsButton_Action() {
    class App* app = App();
    if (!app)
        return;
    app->InitAPI();
    const std::shared_ptr<DataApiClient> client = app->DataAPI.get();
    if (!client) {
        ShowErrorWithReason(this, AppTexts::kErrorServerSettingsNotSaved());
        return;
    }
    BlogsProgressBar()->show();
    // The endpoint is remembered from the start of the load, because the settings may change
    // before the answer arrives.
    const QString endpoint = app->Endpoint;
    struct Loaded {
        ServerActions::BlogList List;
        std::optional<QJsonObject> Error;
    };
    OffThreadCall::Run(
        this,
        [client] {
            Loaded loaded;
            // LoadAllBlogs makes up the queries and joins the answers; the function passed in only
            // forwards each query to the client. It may hold the client by reference, as it is
            // called within this statement.
            loaded.List = ServerActions::LoadAllBlogs(
                [&client](const QString& query) { return client->GetBlogs(0, query, true); });
            loaded.Error = client->LastErrorCode();
            return loaded;
        },
        [this, endpoint](const Loaded& loaded) {
            BlogsProgressBar()->hide();
            // A failed load leaves the present menu and BlogsJSON untouched.
            if (!loaded.List.Ok) {
                ShowServerError(this, loaded.Error);
                return;
            }
            // The saved blog's name is known from here on, saved or not: the
            // entry list and the editors opened next show it in their titles.
            class App* app = App();
            // The name and address are taken over only if the application still uses the endpoint
            // the list came from. Otherwise an equal id on another server would get the wrong
            // blog's name.
            if (app && !SettingsStore::EndpointChanged(endpoint, app->Endpoint))
                if (const std::optional<QJsonObject> blog =
                        ServerActions::SavedBlogIn(loaded.List.Items, app->BlogID)) {
                    app->BlogName = ServerActions::BlogIdText(blog->value(QStringLiteral("name")));
                    app->BlogURL = ServerActions::BlogIdText(blog->value(QStringLiteral("url")));
                }
            ShowBlogList(loaded.List.Items);
        });
}

// Replaces the menu with a list just loaded. Unlike ShowStoredBlogs, it lets the final selection
// run BlogNameMenu_Change, so the fields that depend on the blog follow.
void Preferences::ShowBlogList(const QJsonArray& items) {
    BlogsJSON = items;
    QComboBox* menu = BlogNameMenu();
    {
        const QSignalBlocker quiet(menu);
        menu->clear();
        for (const QJsonValue& element : items) {
            const QJsonObject blog = element.toObject();
            menu->addItem(ServerActions::BlogRowText(blog),
                          blog.value(QStringLiteral("id")).toVariant());
        }
        // Filling the menu has already selected row 0. Going back to none makes the later
        // selection a real change even when the match is row 0; otherwise no signal would come.
        menu->setCurrentIndex(-1);
    }
    // Read once before the loop, because BlogNameMenu_Change writes to this field while the loop
    // is running.
    const QString current = BlogIDField()->text();
    // Every item was given a menu row, so the index in the array is also the row in the menu.
    for (int row = 0; row < items.size(); ++row) {
        if (ServerActions::IsBlogId(items.at(row).toObject().value(QStringLiteral("id")), current))
            menu->setCurrentIndex(row); // runs BlogNameMenu_Change
    }
}

void Preferences::BlogNameMenu_Change() {
    QComboBox* menu = BlogNameMenu();
    const int row = menu->currentIndex();
    // No choice is no instruction to empty the fields: the blog id stays as it is.
    if (row < 0)
        return;
    // The id was stored as a variant and may have been a number or a text in the JSON; BlogIdText
    // gives one written form for the field. An id without one changes nothing.
    const QString tag = ServerActions::BlogIdText(QJsonValue::fromVariant(menu->itemData(row)));
    if (tag.isEmpty())
        return;
    BlogIDField()->setText(tag);
    // The lookup reads the id back from the field, so the field must be set first. It uses the
    // endpoint now in the window, saved or not.
    OgImageCFField()->setText(
        SettingsStore::OgImageBasenameFor(EndpointField()->text(), BlogIDField()->text()));
}

// The admin screen buttons work only with an address, so an empty field disables them and gives
// them the dimmed picture. A button that does not exist is passed over.
void Preferences::AdminCGIField_TextChange() {
    const bool on = !AdminCGIField()->text().isEmpty();
    const QPixmap picture = on ? AdminScreenIconSmall() : AdminScreenIconSmallOff();
    for (int i = 0; i < 8; ++i) {
        if (QToolButton* button = ViewButton(i)) {
            button->setEnabled(on);
            button->setIcon(QIcon(picture));
        }
    }
    ChangeSettings();
}

// The button's number is not used. The screen follows from the panel on show, and the address and
// blog id are those held by the application, not the text in the fields.
void Preferences::ViewButton_Action(int) {
    class App* app = App();
    if (!app)
        return;
    const QString url = ServerActions::AdminScreenURL(app->AdminCGI, app->BlogID,
                                                      PreferencesPanel()->currentIndex());
    // An empty address means there is no screen to open, and nothing happens.
    if (!url.isEmpty())
        app->OpenURL(this, QUrl(url)); // says so when no browser opens it
}

// ---------------------------------------------------------------------------
// Upload-path rules

void Preferences::Pathsbox_DoubleClick() {
    const int row = SelectedRule();
    if (row < 0)
        return;
    // Hands over the row and its three cells, so AddPath knows which rule is being edited.
    AddPath(row, RuleCell(row, 0), RuleCell(row, 1), RuleCell(row, 2));
}

// The timer would enable the button at its next tick; doing it here makes the click take effect at
// once.
bool Preferences::Pathsbox_CellClick(int, int, int, int) {
    EditButton()->setEnabled(true);
    return false;
}

void Preferences::EditButton_Action() {
    Pathsbox_DoubleClick();
}

void Preferences::AddButton_Action() {
    // Row -1 stands for no existing rule, and the editor starts with three empty cells.
    AddPath(-1, QString(), QString(), QString());
}

void Preferences::DeleteButton_Action() {
    const int row = SelectedRule();
    // Nothing selected, or the default rule: nothing to remove, nothing asked.
    if (row <= 0)
        return;
    if (Ask(this, AppTexts::kConfirmDelete(), true, QStringLiteral("Caution")) !=
        QLatin1String("OK"))
        return;
    Pathsbox()->removeRow(row);
    ChangeSettings();
}

// Runs at each tick of the timer that AppPreferencesToolbar_Action starts on the paths panel, and
// fits both buttons to the present selection, however it came about.
void Preferences::SelCheck_Action() {
    const int row = SelectedRule();
    if (row >= 0) {
        EditButton()->setEnabled(true);
        // The default rule is recognised here by the "*" in its second cell, whereas
        // DeleteButton_Action goes by row 0. The two agree only while that rule stays in the first
        // row.
        DeleteButton()->setEnabled(RuleCell(row, 1) != QLatin1String("*"));
    } else {
        EditButton()->setEnabled(false);
        DeleteButton()->setEnabled(false);
    }
    EditButton()->update();
    DeleteButton()->update();
}

// ---------------------------------------------------------------------------
// The upload engine (queued uploads, drop box, capture) is not part of the
// settings themselves.

namespace {

// A missing picture leaves the present icon in place instead of setting an empty one.
void DrawIcon(const QPixmap& picture) {
    if (!picture.isNull())
        QGuiApplication::setWindowIcon(QIcon(picture));
}

// Asks the system for the keys held right now. The modifiers Qt remembers from its last input
// event can be out of date during a drag from another program.
bool ShiftHeld() {
    return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
}

// Settings hold their switches as text. "True" and "TRUE" count as on; an empty text or "1" does
// not.
bool IsTrueText(const QString& text) {
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

} // namespace

// Puts the arguments into one request and leaves queueing and running to the engine. Without an
// engine nothing is started and neither callback is called.
void Preferences::UploadItems(const QStringList& files, QWidget* editor, const QString& blogID,
                              const QString& linkText, QWidget* imageManager,
                              std::function<void()> finished,
                              std::function<QString(const QStringList&, const QString&)> uploaded) {
    UploadRequest request;
    request.Files = files;
    request.Editor = editor;
    // Taken over at this moment: EndUpload sets the member back to false for the next upload.
    request.CreateEntry = CreateEntry;
    request.BlogID = blogID;
    request.LinkText = linkText;
    request.ImageManager = imageManager;
    request.Finished = std::move(finished);
    request.Uploaded = std::move(uploaded);
    if (UploadEngine* engine = UploadEngine::Instance())
        engine->UploadItems(request);
}

// Brings the window back to its idle look and ends the run's state for the folder. It is also
// called when files are refused before a run starts, so it must cope with a display that was never
// shown.
void Preferences::EndUpload(const QString& folder, const QString& /*blogID*/) {
    UploadEngine::EndRunState(folder);
    UploadStatusLabel()->setVisible(false);
    UploadStatusLabel()->setText(AppTexts::kLabelUploadingDefault());
    CaptureStatusLabel()->setText(AppTexts::kLabelUploadingDefault());
    CaptureStatusLabel()->setVisible(false);
    UploadProgressWheel()->setVisible(false);
    UploadProgressWheel()->repaint();
    UploadProgress()->setVisible(false);
    // The bar is already hidden when its range and value go back to zero, so the reset is not
    // seen.
    UploadProgress()->setMaximum(0);
    UploadProgress()->setValue(0);
    // Existing() may give null, when no separate progress window has been made; one is not created
    // just to be ended.
    if (UploadProgressWindow* apart = UploadProgressWindow::Existing())
        apart->End();
    CreateEntry = false;
    // The upload icon stays a little longer: the timer fires once, and AppResetIcon_Action then
    // puts the normal one back.
    AppResetIcon()->setSingleShot(true);
    AppResetIcon()->start();
}

void Preferences::ShowUploadProgress() {
    UploadProgress()->setVisible(true);
    UploadProgressWheel()->setVisible(true);
    // repaint() draws at once instead of waiting for the event loop, so the display appears even
    // if work follows directly.
    UploadProgressWheel()->repaint();
    DropBoxRectangle()->repaint();
    UploadStatusLabel()->setVisible(true);
}

// Tells whether the user can see the upload display in this window. UploadDroppedItems_Action
// opens the separate progress window when it is not so. Without an application object only the
// window's own state counts.
bool Preferences::DropBoxInView() const {
    // Another window in front may cover the drop box: then it is out of sight.
    const class App* app = App();
    return isVisible() && !isMinimized() && PreferencesPanel()->currentIndex() == kPanelUpload &&
           (!app || app->FrontVisibleWindow() == this);
}

// The labels are set even while hidden, because Event_Close copies the status from here into the
// separate window.
void Preferences::ShowUploadStatus(const QString& text) {
    UploadStatusLabel()->setText(text);
    CaptureStatusLabel()->setText(text);
    if (UploadProgressWindow* apart = UploadProgressWindow::Existing())
        apart->SetStatus(text);
}

void Preferences::ShowUploadMaximum(int maximum) {
    // Kept up even when a separate window shows the run, as Event_Close reads maximum and value
    // back from this bar.
    UploadProgress()->setMaximum(maximum);
    if (UploadProgressWindow* apart = UploadProgressWindow::Existing())
        apart->SetProgressMaximum(maximum);
}

void Preferences::ShowUploadValue(int value) {
    UploadProgress()->setValue(value);
    if (UploadProgressWindow* apart = UploadProgressWindow::Existing())
        apart->SetProgressValue(value);
}

// A drag over the box gives a border of 12 and a light blue fill, otherwise 8 and white. Refresh
// comes last, once both values are set.
void Preferences::SetDropBoxLook(bool highlighted) {
    RoundRectangle* box = DropBoxRectangle();
    box->BorderWidth = highlighted ? 12 : 8;
    box->FillColor = highlighted ? QColor(175, 214, 255) : QColor(255, 255, 255);
    box->Refresh();
}

// Checks the paths and lists them in files, all or nothing. With a picture, a folder and another
// picture, the first is added, the folder brings the message, and the list is emptied again and
// false returned. Whether a file exists is not checked here.
bool Preferences::CollectFiles(const QStringList& paths, QStringList& files) {
    files.clear();
    for (const QString& path : paths) {
        const QFileInfo item(path);
        // A link is tested by its target and listed as itself.
        const QFileInfo resolved = item.isSymLink() ? QFileInfo(item.symLinkTarget()) : item;
        // A link to a folder is refused like the folder itself. EndUpload takes down any progress
        // display the caller has already put up and clears CreateEntry.
        if (resolved.isDir()) {
            ShowError(this, AppTexts::kErrorIsDirectry());
            EndUpload(QString(), QStringLiteral("0"));
            files.clear();
            return false;
        }
        files.append(path);
    }
    return true;
}

void Preferences::DropBoxRectangle_Open() {
    // Qt delivers no drops to a widget until it has been told to accept them.
    DropBoxRectangle()->setAcceptDrops(true);
}

void Preferences::DropBoxRectangle_DropObject(const QMimeData* item, int) {
    // The drag may have come from another program's window, so this one is brought to the front
    // before anything is shown.
    raise();
    activateWindow();
    SetDropBoxLook(false);
    // Local files only; later items that are no file are passed over.
    const QList<QUrl> urls = item ? item->urls() : QList<QUrl>();
    // The first item decides: a web address followed by a file is refused as a whole, while a file
    // followed by a web address uploads the file alone.
    if (urls.isEmpty() || !urls.first().isLocalFile()) {
        ShowError(this, AppTexts::kErrorMessage());
        return;
    }
    DrawIcon(Vorn0());
    SetDropBoxLook(false);
    DropBoxRectangle()->repaint();
    // The display goes up before the paths are checked; if CollectFiles then refuses a folder, it
    // takes the display down again.
    ShowUploadProgress();
    class App* app = App();
    // A new entry is made only when the setting is on and Shift is held at the drop. The flag
    // stays set until EndUpload clears it.
    if (app && IsTrueText(app->UploadWithEntry) && ShiftHeld())
        CreateEntry = true;
    QStringList paths;
    for (const QUrl& url : urls)
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    QStringList files;
    if (!CollectFiles(paths, files))
        return;
    UploadRequest request;
    request.Files = files;
    request.CreateEntry = CreateEntry;
    // A drop that waits for a running run shows its progress when it starts.
    request.Started = [self = QPointer<Preferences>(this)] {
        if (self)
            self->ShowUploadProgress();
    };
    if (UploadEngine* engine = UploadEngine::Instance())
        engine->UploadItems(request);
}

bool Preferences::DropBoxRectangle_DragEnter(const QMimeData*, int) {
    SetDropBoxLook(true);
    return false;
}

void Preferences::DropBoxRectangle_DragExit(const QMimeData*, int) {
    SetDropBoxLook(false);
}

// The pointer may leave without a drag exit being reported, so the plain look is set here too;
// setting it twice does no harm.
void Preferences::DropBoxRectangle_MouseExit() {
    SetDropBoxLook(false);
}

void Preferences::UploadDroppedItems_Action() {
    // The queue is copied and emptied before anything else. Items added while CollectFiles has a
    // message open then wait for the next call and are neither lost nor sent twice.
    const QList<QFileInfo> queued = DroppedItems;
    DroppedItems.clear();
    QStringList paths;
    for (const QFileInfo& item : queued)
        paths.append(item.filePath());
    QStringList files;
    if (!CollectFiles(paths, files))
        return;
    UploadRequest request;
    request.Files = files;
    request.CreateEntry = CreateEntry;
    // Both callbacks can run after the window has been destroyed, so they hold a guarded pointer
    // and test it first.
    QPointer<Preferences> self(this);
    request.Started = [self] {
        if (!self)
            return;
        self->ShowUploadProgress();
        // Handed over while the drop box is out of sight: the run shows
        // itself all the same.
        if (!self->DropBoxInView()) {
            UploadProgressWindow::Shared()->Begin();
        }
    };
    request.Finished = [self] {
        if (self)
            self->EndUpload(QString(), QStringLiteral("0"));
    };
    if (UploadEngine* engine = UploadEngine::Instance())
        engine->UploadItems(request);
}

void Preferences::AppResetIcon_Action() {
    // Ends what EndUpload began by starting the timer.
    DrawIcon(VornBox());
}

// ---------------------------------------------------------------------------
// Timers, menus and window events

void Preferences::SaveWindowSettings_Action() {
    SetWindowPrefs();
}

// The handlers are registered for this window and hold a plain pointer to it, so they must not be
// called once it is gone.
void Preferences::AddMenuHandlers() {
    class App* app = App();
    if (!app)
        return;
    app->AddMenuHandler(this, QStringLiteral("FileClose"), [this] { return _FileClose_Action(); });
    app->AddMenuHandler(this, QStringLiteral("PanelsHide"),
                        [this] { return _PanelsHide_Action(); });
    app->AddMenuHandler(this, QStringLiteral("PanelsShow"),
                        [this] { return _PanelsShow_Action(); });
    app->SetEnableMenuItemsHandler(this, [this] { Event_EnableMenuItems(); });
}

void Preferences::Event_Open() {
    ReadPreferences();
    InitPanel();
}

// Does the clean-up before a close and returns false, so this window does not stop it. The working
// folder is deleted only if no upload is running and either the application is quitting or no
// window needs it. With an editor open, an ordinary close keeps the folder and a quit removes it.
bool Preferences::Event_CancelClose(bool appQuitting) {
    UploadEngine* engine = UploadEngine::Instance();
    // A run goes on while the window closes: a quit stops it once every
    // window has closed and what waits on a server has ended (App's close
    // event), so a quit that a later window refuses stops nothing.
    // Open editors keep their previews there, and an image sheet its capture
    // and prepared files: only quitting removes the folder then.
    if ((!engine || !engine->Running()) && (appQuitting || !WorkingFolderInUse()))
        SettingsStore::DeleteTmp(SettingsStore::WorkingDirPath());
    SetWindowPrefs();
    return false;
}

// Without an application object the roles cannot be asked, and the folder counts as free.
bool Preferences::WorkingFolderInUse() {
    const class App* app = App();
    if (!app)
        return false;
    // Hidden top-level windows are in this list too, so a hidden editor also keeps the folder. The
    // image sheet is recognised by its class name, which needs no header of its own.
    for (const QWidget* window : QApplication::topLevelWidgets())
        if (app->RoleOf(window) == WindowRole::Editor || window->inherits("ImageViewer"))
            return true;
    return false;
}

void Preferences::Event_Close() {
    class App* app = App();
    // Cleared so that the next Event_Activate prepares the panel afresh.
    if (app)
        app->PanelVisible = false;
    // A run under way goes on after the window: its display moves apart.
    UploadEngine* engine = UploadEngine::Instance();
    // During a quit no separate window is opened, since it would appear just as all others are
    // closing.
    if (engine && engine->Running() && !(app && app->Quitting)) {
        UploadProgressWindow* apart = UploadProgressWindow::Shared();
        // A separate window already on show has received every update through the ShowUpload
        // methods. A new one starts from the status, maximum and value this window last displayed.
        if (!apart->isVisible()) {
            const QString status = UploadStatusLabel()->text();
            apart->Begin();
            apart->SetStatus(status);
            apart->SetProgressMaximum(UploadProgress()->maximum());
            apart->SetProgressValue(UploadProgress()->value());
        }
    }
    SetWindowPrefs();
    // On a quit the stored state is left alone, so it still tells whether the window was open when
    // the application ended.
    if (app && !app->Quitting)
        app->WritePanelPrefs(false);
}

void Preferences::Event_Minimize() {
    // A minimized window counts as closed for the stored state; Event_Activate sets it back.
    if (class App* app = App()) {
        app->PanelVisible = false;
        app->WritePanelPrefs(false);
    }
}

void Preferences::Event_Activate() {
    class App* app = App();
    if (!app)
        return;
    app->ActiveWindow = this;
    // InitPanel runs only when the window comes back from being closed or minimized, not each time
    // the user switches to it. The flag must therefore be set after this test.
    if (!app->PanelVisible)
        InitPanel();
    app->WritePanelPrefs(true);
    app->PanelVisible = true;
}

// Just one of the two items is enabled, according to ToolBarVisible. While the window is hidden,
// the items are left as they are.
void Preferences::Event_EnableMenuItems() {
    if (!isVisible())
        return;
    if (MenuItem* show = PanelsShow())
        show->SetEnabled(!ToolBarVisible);
    if (MenuItem* hide = PanelsHide())
        hide->SetEnabled(ToolBarVisible);
}

bool Preferences::_FileClose_Action() {
    close();
    return true;
}

bool Preferences::_PanelsHide_Action() {
    AppPreferencesToolbar()->hide();
    // The flag is what Event_EnableMenuItems reads, so it must change together with the toolbar
    // here and in _PanelsShow_Action.
    ToolBarVisible = false;
    return true;
}

bool Preferences::_PanelsShow_Action() {
    AppPreferencesToolbar()->show();
    ToolBarVisible = true;
    return true;
}
