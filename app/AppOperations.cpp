// The operations App offers every window that are not its own story: the
// shared client, the message box, texts and reports, and what it passes on to
// the settings store and to the window libraries' entry points.
#include "app/App.h"

#include "app/AppSettingsHost.h"
#include "app/MenuBar.h"
#include "app/Notifications.h"
#include "dataapi/DataApiClient.h"
#include "settings/Cipher.h"
#include "settings/RecentItems.h"
#include "settings/SettingsStore.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

#include <cerrno>

// ---- Shared operations ----

void App::InitAPI() {
    // With the user name, password or CGI path empty, no client is made and DataAPI keeps whatever
    // it held. That is why RenewAPI clears it before calling here.
    if (Username.isEmpty() || Password.isEmpty() || CGIPath.isEmpty())
        return;
    auto client = std::make_shared<DataApiClient>();
    client->UserName = Username;
    client->Password = Password;
    client->CGIPath = CGIPath;
    client->DataAPIScript = DataAPIScript;
    client->AuthRemember = true;
    client->ClientID = QStringLiteral("VORN");
    client->APIVersion = APIVersion;
    // The client is handed over only once all its fields are set, so nobody who reads DataAPI gets
    // a half-filled one.
    DataAPI.set(std::move(client));
}

void App::RenewAPI() {
    // The old client goes first because InitAPI may return early: with incomplete settings DataAPI
    // then stays empty instead of keeping the former account. The asset manager is told last, when
    // the shared client has already been replaced.
    DataAPI.set(nullptr);
    InitAPI();
    if (EntryPoints.RenewAssetManagerClient)
        EntryPoints.RenewAssetManagerClient();
}

QDateTime App::CurrentTime() {
    // ::App() is a function that shares its name with the class, hence the class keyword before
    // the type. Without an application object, or without a clock in its TestHooks, the system
    // clock answers.
    if (class App* app = ::App(); app && app->TestHooks.Clock)
        return app->TestHooks.Clock();
    return QDateTime::currentDateTime();
}

qint32 App::GetEpoc() {
    // Takes the time from CurrentTime, so a clock set in TestHooks moves this value too.
    return static_cast<qint32>(CurrentTime().toSecsSinceEpoch());
}

QString App::MessageBox(QWidget* parent, const QString& message, bool withCancel,
                        const QString& explanation, const QString& actionCaption,
                        const QString& cancelCaption, const QString& alternateCaption,
                        const QString& icon) {
    // The request is needed twice: to ask, and to turn the pressed button back into its caption.
    // Callers compare the result with the caption they passed; MessageBoxButton spares them that
    // by returning the button itself.
    const MsgBoxRequest request =
        MsgBox::Request(parent, message, withCancel, explanation, actionCaption, cancelCaption,
                        alternateCaption, icon);
    return MsgBox::CaptionOf(request, AskMsgBox(request));
}

MsgBoxButton App::MessageBoxButton(QWidget* parent, const QString& message, bool withCancel,
                                   const QString& explanation, const QString& actionCaption,
                                   const QString& cancelCaption, const QString& alternateCaption,
                                   const QString& icon) {
    return AskMsgBox(MsgBox::Request(parent, message, withCancel, explanation, actionCaption,
                                     cancelCaption, alternateCaption, icon));
}

// Both MessageBox and MessageBoxButton end here, so a prompt seam answers for either of them and
// no box is shown.
MsgBoxButton App::AskMsgBox(const MsgBoxRequest& request) {
    // The seam names the pressed button by its caption.
    if (TestHooks.PromptSeam)
        return MsgBox::ButtonCaptioned(request, TestHooks.PromptSeam(request));
    return MsgBox::Show(request);
}

bool App::OtherServer(const QString& endpoint, const QString& current) {
    // An empty endpoint names no server and so never counts as another one. Case is ignored, but
    // any other difference in the text, such as a trailing slash, makes it another server.
    return !endpoint.isEmpty() && endpoint.compare(current, Qt::CaseInsensitive) != 0;
}

QString App::Translate(const QString& text, const QString& value1, const QString& value2,
                       const QString& value3, const QString& value4) {
    QString result = text;
    const QString* values[] = {&value1, &value2, &value3, &value4};
    // Round i looks for the placeholder numbered i + 1 and replaces its first occurrence only:
    // "Copy [_1] to [_2]" with "a" and "b" becomes "Copy a to b". A text without the placeholder
    // is left as it is, and an empty value takes the placeholder out.
    for (int i = 0; i < 4; ++i) {
        const QString placeholder = QStringLiteral("[_%1]").arg(i + 1);
        const qsizetype at = result.indexOf(placeholder);
        if (at >= 0)
            result.replace(at, placeholder.size(), *values[i]);
    }
    return result;
}

void App::CreateMessage(const QString& title, const QString& text, const QString& icon) {
    // Without a notification center the message is dropped silently; a caller that must be heard
    // needs a message box.
    if (!NotificationCenter)
        return;
    NotificationCenter->DeliverNotification(title, text, icon);
}

bool App::OpenURL(QWidget* parent, const QUrl& url) {
    if (QDesktopServices::openUrl(url))
        return true;
    // A local file is shown as a path in the platform's notation, anything else as a display URL,
    // which Qt gives without its password.
    const QString shown =
        url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : url.toDisplayString();
    MessageBox(parent, Translate(kErrorCannotOpen(), shown), false, kErrorNoLauncher(),
               QStringLiteral("OK"), QString(), QString(), QStringLiteral("Caution"));
    return false;
}

void App::ReportCompletion(QWidget* parent, const QString& title, const QString& text,
                           bool boxWithoutNotifications, bool caution) {
    // Exactly one way is taken. With IsMavericks set it is a notification and never a box,
    // whatever boxWithoutNotifications says; otherwise a box comes only when the caller asked for
    // one, and else nothing is said. In the box the title becomes the message and the text its
    // explanation.
    if (IsMavericks)
        CreateMessage(title, text, caution ? QStringLiteral("dialog-warning") : QString());
    else if (boxWithoutNotifications)
        MessageBox(parent, title, false, text, QStringLiteral("OK"), QString(), QString(),
                   caution ? QStringLiteral("Caution") : QStringLiteral("Note"));
}

// ---- The settings store's operations ----

void App::ReadPreferences() {
    // The host lives on the stack for this one call, so the store must not keep a reference to it
    // afterwards.
    AppSettingsHost host(*this);
    SettingsStore::ReadPreferences(*this, host);
}

void App::SetRecentItemMenu() {
    MenuItem* recent = FileOpenRecent();
    if (!recent)
        return;
    // The menu is rebuilt from nothing each time, so repeated calls do not double its entries.
    recent->RemoveAll();
    const QList<SettingsStore::RecentItem> entries = SettingsStore::RecentItemEntries();
    for (const SettingsStore::RecentItem& entry : entries) {
        auto* item = new RecentMenuItem();
        item->SetText(MenuCaptionOf(entry.Caption));
        item->RecentItem = entry.LinkPath;
        item->TargetPath = entry.TargetPath;
        recent->Append(item);
    }
    // An empty history hides the whole submenu, and returning here keeps the separator and the
    // clear command from standing in it alone.
    if (entries.isEmpty()) {
        recent->SetVisible(false);
        return;
    }
    recent->SetVisible(true);
    recent->Append(new MenuItem(QString(), QStringLiteral("-")));
    auto* clear = new RecentMenuItem();
    clear->SetText(kMenuClearHistory());
    // The clear command is the same type as the entries and carries no paths; this flag is what
    // tells it apart from a document.
    clear->ClearHistory = true;
    recent->Append(clear);
}

void App::SetRecentItem(const QString& documentPath) {
    // The store must take the document first, since the menu is then rebuilt from what the store
    // lists.
    SettingsStore::SetRecentItem(documentPath);
    SetRecentItemMenu();
}

QString App::GetPreferencesFile(const QString& name) const {
    return SettingsStore::GetPreferencesFile(name);
}
QString App::GetWorkingDir() const {
    return SettingsStore::GetWorkingDir();
}
QString App::ReadFromFile(const QString& path) const {
    return SettingsStore::ReadFromFile(path);
}
void App::WriteToFile(const QString& path, const QString& text, bool binary) {
    // Unlike WriteStateFile, this lets a SettingsError pass through to the caller, who has to
    // catch and report it.
    SettingsStore::WriteToFile(path, text, binary);
}

// Turns the store's exception into a return value for writes the user did not ask for. A failure
// is reported once for each folder and error number until a write to that folder succeeds.
bool App::WriteStateFile(const QString& path, const QString& text) {
    try {
        SettingsStore::WriteToFile(path, text);
        // The folder takes writes again: a later failure there is news.
        if (!mWriteFailuresSaid.isEmpty()) {
            // The line feed ends the folder's part of the key, so a success in /a/b clears "/a/b"
            // with any error number but leaves the keys of /a/bc alone. ReportWriteFailure must
            // build its keys in the same form.
            const QString folder = QFileInfo(path).absolutePath() + u'\n';
            mWriteFailuresSaid.removeIf([&](const QString& key) { return key.startsWith(folder); });
        }
        return true;
    } catch (const SettingsStore::SettingsError& error) {
        ReportWriteFailure(nullptr, error, true);
        return false;
    }
}

void App::ReportWriteFailure(QWidget* parent, const SettingsStore::SettingsError& error,
                             bool once) {
    // The key is the folder, a line feed and the error number. Two files failing in one folder for
    // the same reason therefore count as one failure, while a different reason there is reported
    // anew.
    const QString key = QFileInfo(error.Path).absolutePath() + u'\n' + QString::number(error.Error);
    if (once && mWriteFailuresSaid.contains(key))
        return;
    // The key is recorded for reports without once as well, so a failure already shown on the
    // user's own command also silences later repeats from WriteStateFile.
    mWriteFailuresSaid.insert(key);
    // Without a parent the box goes over the active window, but only a visible one; over a hidden
    // window it is given no parent at all.
    if (!parent) {
        parent = ActiveWindow.data();
        if (parent && !parent->isVisible())
            parent = nullptr;
    }
    const QString file = error.Path.isEmpty() ? QString() : QDir::toNativeSeparators(error.Path);
    const MsgBoxRequest request = MsgBox::Request(
        parent, Translate(error.IsFolder ? kErrorMakingFolder() : kErrorWritingFile(), file), false,
        WriteFailureReason(error), QStringLiteral("OK"), QString(), QString(),
        QStringLiteral("Caution"));
    // Said once, of a step the writer did not ask for (a preview, a window's
    // place): it holds nothing, so a Quit pressed while it is up still quits.
    // Said during the quit itself, it waits to be read before the end.
    if (once && !Quitting && !TestHooks.PromptSeam)
        MsgBox::ShowWithoutWaiting(request);
    else
        AskMsgBox(request);
}

QString App::WriteFailureReason(const SettingsStore::SettingsError& error) {
    // Full disk and exhausted quota share one reason, as do the two permission errors. Any other
    // number falls back to the store's own reason, and to the exception's text when that is empty,
    // so the box has an explanation wherever either exists.
    switch (error.Error) {
    case ENOSPC:
    case EDQUOT:
        return kReasonNoSpace();
    case EACCES:
    case EPERM:
        return kReasonNoPermission();
    case EROFS:
        return kReasonReadOnly();
    case ENOTDIR:
        return kReasonNotAFolder();
    default:
        return error.Reason.isEmpty() ? QString::fromStdString(error.what()) : error.Reason;
    }
}
void App::DeleteTmp(const QString& path) {
    SettingsStore::DeleteTmp(path);
}
QString App::GetTemporaryItem(bool asFolder, const QString& extension) {
    return SettingsStore::GetTemporaryItem(asFolder, extension);
}
QString App::GetOGImageBasename(const QString& endpoint, int blogID) const {
    return SettingsStore::GetOGImageBasename(endpoint, blogID);
}

QWidget* App::NewEntry(bool forDocument) {
    // Gives null while no library has filled the entry point, so callers must check the result.
    return CallEntryPoint<QWidget*>(EntryPoints.NewEntry, forDocument);
}

QStringList App::GetTitleBody(const QString& text, bool withBody) const {
    return CallEntryPoint<QStringList>(EntryPoints.GetTitleBody, text, withBody);
}

namespace {
// A converter's entry point, or a failure while it is not filled.
ConversionResult Convert(const std::function<ConversionResult(const ConversionSource&)>& converter,
                         const ConversionSource& source) {
    // CallEntryPoint would give a failed result with an empty Error here; this one carries a
    // message that can be shown to the user.
    if (converter)
        return converter(source);
    ConversionResult missing;
    missing.Error = QStringLiteral("No converter is available.");
    return missing;
}
} // namespace

ConversionResult App::MarkdownToHTML(const ConversionSource& source) const {
    return Convert(EntryPoints.MarkdownToHTML, source);
}
ConversionResult App::HTMLToMarkdownText(const ConversionSource& source) const {
    return Convert(EntryPoints.HTMLToMarkdown, source);
}
ConversionResult App::ConvertBreaks(const ConversionSource& source) const {
    return Convert(EntryPoints.ConvertBreaks, source);
}
QStringList App::GetTemplate() const {
    return CallEntryPoint<QStringList>(EntryPoints.GetTemplate);
}
QString App::EscapeMarkdown(const QString& text) const {
    return CallEntryPoint<QString>(EntryPoints.EscapeMarkdown, text);
}
QString App::UnEscapeMarkdown(const QString& text) const {
    return CallEntryPoint<QString>(EntryPoints.UnEscapeMarkdown, text);
}
QString App::EncodeHTML(const QString& text) const {
    return CallEntryPoint<QString>(EntryPoints.EncodeHTML, text);
}
QString App::RegExMBS_ReplaceAll(const QString& text, const QString& pattern,
                                 const QString& replacement) const {
    return CallEntryPoint<QString>(EntryPoints.RegExMBS_ReplaceAll, text, pattern, replacement);
}
QString App::GetUploadPath(const QString& fileName) const {
    return CallEntryPoint<QString>(EntryPoints.GetUploadPath, fileName);
}
bool App::IsImage(const QString& fileName) const {
    // While the entry point is not filled the answer is false, so every file then passes for
    // something other than an image.
    return CallEntryPoint<bool>(EntryPoints.IsImage, fileName);
}
QString App::IsConvertTo(const QString& fileName) const {
    return CallEntryPoint<QString>(EntryPoints.IsConvertTo, fileName);
}
QString App::GetBasename(const QString& fileName) const {
    return CallEntryPoint<QString>(EntryPoints.GetBasename, fileName);
}
QString App::GetExtension(const QString& fileName) const {
    // The folders are cut off first so that a dot in one of them does not count: "/a.b/c" has no
    // extension. Only the part after the last dot is returned, in lower case and without the dot:
    // "Photo.JPG" gives "jpg" and "a.tar.gz" gives "gz".
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}
QStringList App::GetImageSize(const QString& file) const {
    return CallEntryPoint<QStringList>(EntryPoints.GetImageSize, file);
}
QString App::GetImageTag(const QString& url, const QString& alt, const QString& file) const {
    return CallEntryPoint<QString>(EntryPoints.GetImageTag, url, alt, file);
}
QString App::GetLinkTag(const QString& url, const QString& text, const QString& file, bool withSize,
                        const QString& title) const {
    return CallEntryPoint<QString>(EntryPoints.GetLinkTag, url, text, file, withSize, title);
}
QString App::GetCaptureItem() const {
    return CallEntryPoint<QString>(EntryPoints.GetCaptureItem);
}
void App::GetCapture(QWidget* window, CaptureDone done) const {
    if (EntryPoints.GetCapture) {
        EntryPoints.GetCapture(window, std::move(done));
        return;
    }
    // Without a capture entry point the callback still gets its one call, with an empty text. The
    // zero timer delays it to the event loop, because callers rely on it not running inside this
    // call; with this as context it is dropped if App is destroyed first.
    if (done)
        QTimer::singleShot(0, this, [done = std::move(done)] { done(QString()); });
}
QString App::ConvertToThumbnail(const QString& source, int width, int height, const QString& target,
                                bool square) const {
    return CallEntryPoint<QString>(EntryPoints.ConvertToThumbnail, source, width, height, target,
                                   square);
}

QString App::EncryptPassword(const QString& password) {
    return SettingsStore::EncryptPassword(*this, password);
}
QString App::DecryptPassword(const QString& stored) {
    return SettingsStore::DecryptPassword(*this, stored);
}
