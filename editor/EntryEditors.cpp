#include "editor/EntryEditors.h"

#include "app/App.h"
#include "app/MenuBar.h"
#include "dataapi/DataApiClient.h"
#include "dataapi/MTWire.h"
#include "editor/Deploy.h"
#include "editor/EditEntry.h"
#include "editor/EditEntryWidgets.h"
#include "editor/MarkdownEditing.h"
#include "editor/MarkdownText.h"
#include "metadata/EntryDates.h"
#include "platform/DesktopScripts.h"
#include "platform/DetachedThreads.h"
#include "platform/WindowPlacement.h"
#include "texts/Pictures.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QLineEdit>
#include <QMap>
#include <QPair>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextCursor>
#include <QThread>
#include <QWebEngineView>

#include <algorithm>

namespace EntryEditors {

// NewEntry's editor, made and placed but not shown: the caller fills it and
// then shows it with Present. A document's editor renders nothing until its
// opener has filled it and calls SetPreview.
EditEntry* MakeEditor(bool forDocument);
// Shows a made editor once, in front, and lists it in the Window menu. An
// editor is shown once only: one shown, hidden and shown again before the
// window manager has framed it can stay unmapped for good.
void Present(EditEntry& editor);

namespace {

// Where an editor keeps the link its document named after the endpoint rule
// took its settings away.
constexpr const char* kDocumentLink = "VornDocumentLink";

Prompts DefaultPrompts() {
    Prompts prompts;
    prompts.ChooseFile = [](QWidget* parent) {
        return QFileDialog::getOpenFileName(parent, AppTexts::kFileOpen());
    };
    prompts.Beep = [] { QApplication::beep(); };
    return prompts;
}

// Shows a date the editor was given (not one the user set), in the blog's
// clock when this session knows it.
void ShowDate(EditEntry& editor, const QDateTime& date) {
    const std::optional<int> blog = KnownBlogOffset(editor);
    editor.ShowDateQuietly(blog ? date.toOffsetFromUtc(*blog) : date);
}

// The date fields sit in the toolbar row: they show only while it does.
void ShowDateFields(EditEntry& editor) {
    editor.YMDField()->setVisible(editor.ToolBarVisible);
    editor.HMSField()->setVisible(editor.ToolBarVisible);
}

void SetText(QPlainTextEdit* area, const QString& text) {
    area->setPlainText(text);
    QTextCursor cursor = area->textCursor();
    cursor.setPosition(0);
    area->setTextCursor(cursor);
}

// A loaded text starts its area's undo history afresh: one snapshot.
void StartBodyHistory(EditEntry& editor) {
    if (MarkdownEditing* editing = MarkdownEditing::For(&editor))
        editing->StartHistoryAfresh(editing->BodyArea());
}

void StartMoreHistory(EditEntry& editor) {
    if (MarkdownEditing* editing = MarkdownEditing::For(&editor))
        editing->StartHistoryAfresh(editing->MoreArea());
}

void ClearModified(EditEntry& editor) {
    editor.SaveChanges = false;
    editor.setWindowModified(false);
    if (class App* app = App())
        app->IsActiveEditorSaveChanged = false;
}

// The document becomes the editor's own: recent documents, title-bar file.
void RecordDocument(EditEntry& editor, const QString& path) {
    if (class App* app = App())
        app->SetRecentItem(path);
    editor.setWindowFilePath(path);
}

void ReportUnopened(const QString& path, const QString& reason) {
    class App* app = App();
    if (!app)
        return;
    QWidget* parent = app->ActiveWindow.data();
    if (parent && !parent->isVisible())
        parent = nullptr;
    app->MessageBox(parent, App::Translate(AppTexts::kErrorOpeningDocument(), path), false, reason,
                    QStringLiteral("OK"), QStringLiteral("Cancel"), QString(),
                    QStringLiteral("Caution"));
}

// The link a save writes until a deploy gives the editor another.
void KeepLink(EditEntry& editor, const EntryDocument::Link& link) {
    editor.setProperty(kDocumentLink, QJsonObject{{"endpoint", link.Endpoint},
                                                  {"blog_id", link.BlogID},
                                                  {"entry_id", link.EntryID},
                                                  {"is_online", link.IsOnline}});
}

// Shows the caution over the editor; whether the editor is still open after
// it (the writer can close it, or every window, while the box is up).
bool CautionKeepsOpen(EditEntry& editor, const QString& message) {
    QPointer<EditEntry> open(&editor);
    if (class App* app = App())
        app->MessageBox(&editor, message, false, QString(), QStringLiteral("OK"),
                        QStringLiteral("Cancel"), QString(), QStringLiteral("Caution"));
    return open && !open->Closed();
}

// What this session knows of a blog's clock.
struct BlogClock {
    enum class State { Asking, Known, NoneGiven };
    State Now = State::Asking;
    int Offset = 0; // when Known
};

using BlogClockKey = QPair<QString, int>;

QMap<BlogClockKey, BlogClock>& BlogClocks() {
    static QMap<BlogClockKey, BlogClock> clocks;
    return clocks;
}

// Counts the forgettings: an answer to a question asked before one is dropped.
int& ClockGeneration() {
    static int generation = 0;
    return generation;
}

BlogClockKey BlogKey(const EditEntry& editor) {
    return qMakePair(LinkOf(editor).Endpoint.value_or(QString()), int(editor.BlogID));
}

// The open editors of that blog, and `also` (an editor not listed yet).
QList<EditEntry*> EditorsOf(const BlogClockKey& key, EditEntry* also) {
    QList<EditEntry*> found;
    if (also && BlogKey(*also) == key)
        found.append(also);
    if (class App* app = App())
        for (QWidget* window : app->ListedEditors())
            if (auto* editor = qobject_cast<EditEntry*>(window))
                if (editor != also && BlogKey(*editor) == key)
                    found.append(editor);
    return found;
}

// The site's answer: its clock is known, or the server gives none (an older
// API version), or, after a failure, it is asked again the next time.
void TakeSiteReply(const BlogClockKey& key, const QJsonObject& site, EditEntry* also) {
    const std::optional<int> clock = MTWire::SiteClock(site);
    if (clock) {
        BlogClocks().insert(key, {BlogClock::State::Known, *clock});
        for (EditEntry* editor : EditorsOf(key, also))
            editor->TakeBlogClock(*clock);
        return;
    }
    if (site.contains(QLatin1String("id")))
        BlogClocks().insert(key, {BlogClock::State::NoneGiven, 0});
    else
        BlogClocks().remove(key);
    for (EditEntry* editor : EditorsOf(key, also))
        editor->ShowDateZone();
}

// Whether the editor can ask its server: it has an account and a blog.
std::shared_ptr<DataApiClient> SiteClient(EditEntry& editor) {
    if (editor.BlogID <= 0 || !editor.APISettings.isObject())
        return nullptr;
    editor.InitAPI();
    return editor.DataAPI;
}

const QString kSiteClockQuery = QStringLiteral("fields=id,timezone");

EntryDocument::Current CurrentSide() {
    EntryDocument::Current current;
    class App* app = App();
    if (!app)
        return current;
    // A new editor takes the application's settings object.
    const QJsonObject settings = app->CurrentSetting.toObject();
    if (app->CurrentSetting.isObject() && settings.contains(QLatin1String("Endpoint")))
        current.Endpoint = EntryDocument::ValueText(settings.value(QLatin1String("Endpoint")));
    current.AppBlogID = app->BlogID;
    current.AppOgImageCF = app->OgImageCF;
    current.Blogs = app->Blogs;
    current.OGImageBasename = [app](const QString& endpoint, int blogID) {
        return app->GetOGImageBasename(endpoint, blogID);
    };
    return current;
}

EditEntry* OpenMarkdownDocument(const QString& path, const QString& text) {
    EditEntry* editor = MakeEditor(true);
    if (!editor)
        return nullptr;
    SetText(editor->BodyArea(), text);
    StartBodyHistory(*editor);
    editor->SavedFile = path;
    SetPreview(*editor);
    ClearModified(*editor);
    Present(*editor);
    RecordDocument(*editor, path);
    ShowDateFields(*editor);
    LearnBlogClock(*editor);
    return editor;
}

// The frame a window manager draws around a window, as large as desktops draw
// it, for where the real one is not known yet.
constexpr QMargins kGuessedFrame(4, 30, 4, 4);

// A document's place and size, held to the screen it falls on: the window
// is shown whole where it fits, and its title bar is always in reach.
QRect PlaceOnScreen(EditEntry& editor, const EntryDocument::WindowState& state) {
    const QRect asked(state.Left, state.Top, qMax(1, state.Width), qMax(1, state.Height));
    const QRect available = WindowPlacement::AvailableAreaFor(asked);
    if (available.isEmpty())
        return asked;
    // What the window adds to its content: the menu bar, and the frame the
    // window manager puts around it (not known before it is shown).
    const QSize around = editor.size() - QSize(editor.ContentWidth(), editor.ContentHeight());
    const QMargins frame(kGuessedFrame.left(), kGuessedFrame.top() + qMax(0, around.height()),
                         kGuessedFrame.right() + qMax(0, around.width()), kGuessedFrame.bottom());
    return WindowPlacement::FittedWithin(asked, frame, available, editor.Content()->minimumSize());
}

void ApplyWindowState(EditEntry& editor, const EntryDocument::WindowState& state) {
    const QRect place = PlaceOnScreen(editor, state);
    editor.move(place.topLeft());
    editor.SetContentSize(place.width(), place.height());
    editor.LeftCol = state.ColL;
    editor.RightCol = state.ColR;
    editor.ViewerMode = state.ViewerMode;
    if (state.HasColH)
        editor.EditorUpperCol = state.ColH;
    if (editor.ViewerMode.compare(QLatin1String("HTML"), Qt::CaseInsensitive) == 0) {
        editor.HTMLViewButton()->SetSelected(0, true);
        editor.HTMLArea()->show();
        SetPreview(editor);
    }
    editor.TogglePanels(state.ToolBar);
    editor.SetWindowProp();
    editor.SetBodyHeight();
}

EditEntry* OpenEntryDocument(const QString& path, const EntryDocument::Plan& plan) {
    EditEntry* editor = MakeEditor(true);
    if (!editor)
        return nullptr;
    if (plan.MoreText)
        SetText(editor->MoreArea(), *plan.MoreText);
    if (plan.BodyText) {
        SetText(editor->BodyArea(), *plan.BodyText);
    } else if (plan.HasEntry) {
        QTextCursor cursor = editor->BodyArea()->textCursor();
        cursor.setPosition(0);
        editor->BodyArea()->setTextCursor(cursor);
    }
    ClearModified(*editor);
    StartBodyHistory(*editor);
    StartMoreHistory(*editor);
    editor->SavedFile = path;
    editor->EntryID = plan.EntryID;
    if (plan.HasEntry)
        editor->EntryJSON = plan.Entry;
    editor->BlogID = plan.BlogID;
    // An empty date stays empty.
    if (plan.Date && !plan.Date->isEmpty())
        ShowDate(*editor, DataApiClient::StrToDate(*plan.Date));
    if (plan.Status)
        ApplyStatus(*editor, *plan.Status);
    if (plan.MetadataSaved)
        editor->MetadataSaved = *plan.MetadataSaved;
    if (plan.OGImageURL)
        editor->OGImageURL = *plan.OGImageURL;
    if (plan.OGImageID)
        editor->OGImageID = *plan.OGImageID;
    editor->UnansweredCreates = Deploy::LostCreateFromJson(plan.LostCreate);
    if (plan.Window)
        ApplyWindowState(*editor, *plan.Window);
    editor->OGImageCF = plan.OGImageCF;
    if (plan.BlogName)
        editor->BlogName = *plan.BlogName;
    editor->IsOnline = plan.IsOnline;
    SetPreview(*editor);
    Present(*editor);
    RecordDocument(*editor, path);
    ClearModified(*editor);

    switch (plan.Rule) {
    case EntryDocument::EndpointRule::MovedOnline: {
        if (!CautionKeepsOpen(*editor, AppTexts::kMessageAPIChanged()))
            return nullptr;
        editor->APISettings = QJsonValue();
        editor->Uploadable = false;
        editor->SaveControls()->SetIcon(1, DeployIconInVisible());
        KeepLink(*editor, plan.Detached);
        BringForward(editor);
        editor->setWindowFilePath(path);
        break;
    }
    case EntryDocument::EndpointRule::MovedOffline:
        if (!CautionKeepsOpen(*editor, AppTexts::kMessageAPIChangedBut()))
            return nullptr;
        break;
    case EntryDocument::EndpointRule::None:
        // Without settings the editor knows no server of its own: its saves
        // keep the document's.
        if (plan.Kept)
            KeepLink(*editor, *plan.Kept);
        break;
    case EntryDocument::EndpointRule::Same:
        break;
    }
    ShowDateFields(*editor);
    LearnBlogClock(*editor);
    return editor;
}

// A new editor's frame origin: off the active editor's, cascading as desktops
// do, and on past the spots other editors already stand on (the window
// manager's activation of an editor opened a moment ago can arrive after a
// newer one was opened, and the next would land on that newer one); the
// first, and one after an editor at 0,0, at the screen's left + 10, top 50.
QPoint NewEditorPlace(class App& app, const EditEntry& editor) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QPoint first((screen ? screen->availableGeometry().left() : 0) + 10, 50);
    QWidget* active = app.GetActiveDoc();
    if (!active || (active->x() == 0 && active->y() == 0))
        return first;
    // The frame the window manager draws around the editor. Qt may not know it
    // (it reports none for a window whose native window was made again, as a
    // web view inside it makes it): then a frame as large as desktops draw, so
    // the last of a run still ends on the screen, title bar and border included.
    QSize frame = active->frameGeometry().size() - active->size();
    if (frame.width() <= 0 && frame.height() <= 0)
        frame = QSize(kGuessedFrame.left() + kGuessedFrame.right(),
                      kGuessedFrame.top() + kGuessedFrame.bottom());
    const QSize frameSize = editor.size() + frame;
    const QRect available = WindowPlacement::AvailableAreaFor(active->frameGeometry());
    if (available.isEmpty())
        return active->pos() + QPoint(20, 20);
    const QList<QWidget*> listed = app.ListedEditors();
    QWidget* previous = active;
    QPoint place;
    for (qsizetype step = 0; step <= listed.size(); ++step) {
        place = WindowPlacement::Cascaded(previous->frameGeometry(), frameSize, available, first);
        const auto there = std::find_if(listed.begin(), listed.end(),
                                        [&](QWidget* other) { return other->pos() == place; });
        if (there == listed.end())
            break;
        previous = *there;
    }
    return place;
}

} // namespace

Prompts& GetPrompts() {
    static Prompts prompts = DefaultPrompts();
    return prompts;
}

void ResetPrompts() {
    GetPrompts() = DefaultPrompts();
}

void SetPreview(EditEntry& editor) {
    editor.RendersHeld = false;
    editor.SetPreview();
}

void ApplyStatus(EditEntry& editor, const QString& status) {
    struct Row {
        const char* Word;
        QString Shown;
        QPixmap (*Picture)();
    };
    const Row rows[] = {{"Draft", AppTexts::kStatusDraft(), &DraftIcon},
                        {"Publish", AppTexts::kStatusPublish(), &PublishingIcon},
                        {"Future", AppTexts::kStatusFuture(), &FutureIcon}};
    for (int value = 0; value < 3; ++value) {
        const Row& row = rows[value];
        if (status.compare(QLatin1String(row.Word), Qt::CaseInsensitive) != 0)
            continue;
        editor.EntryStatus = QString::fromLatin1(row.Word);
        editor.StatusBevelButton()->setProperty("MenuValue", value);
        editor.StatusBevelButton()->setProperty("SelectedRowText", row.Shown);
        editor.StatusBevelButton()->SetIcon(row.Picture());
        editor.StatusOffButton()->SetIcon(0, row.Picture());
        return;
    }
    editor.EntryStatus = status;
}

EditEntry* NewEntry(bool forDocument) {
    EditEntry* editor = MakeEditor(forDocument);
    if (!editor)
        return nullptr;
    if (forDocument)
        SetPreview(*editor); // ends the hold: no opener fills this one
    Present(*editor);
    return editor;
}

EditEntry* MakeEditor(bool forDocument) {
    class App* app = App();
    if (!app)
        return nullptr;
    const QStringList pieces = MarkdownText::GetTemplate(app->EntryTemplate);

    auto* editor = new EditEntry();
    if (!forDocument) {
        // Now, in the blog's clock when this session has seen it.
        ShowDate(*editor, EntryDates::NowIn(editor->DateOffset()));
        editor->YMDField()->setVisible(true);
        editor->HMSField()->setVisible(true);
        LearnBlogClock(*editor);
    }
    editor->SetContentSize(app->EditorWidth, app->EditorHeight);
    editor->RightCol = app->EditorRightCol;
    editor->LeftCol = app->EditorLeftCol;
    editor->ToolBarVisible = app->EditorToolBarVisible;
    if (!editor->ToolBarVisible)
        editor->TogglePanels(false);
    editor->SetWindowProp();
    editor->EditorUpperCol = app->EditorUpperCol;
    editor->SetBodyHeight();
    editor->BlogName = app->BlogName;
    if (app->EditorViewMode.compare(QLatin1String("HTML"), Qt::CaseInsensitive) == 0) {
        editor->HTMLArea()->show();
        editor->HTMLArea()->update();
    }
    for (const char* status : {"Draft", "Publish", "Future"})
        if (app->DefaultStatus.compare(QLatin1String(status), Qt::CaseInsensitive) == 0)
            ApplyStatus(*editor, QString::fromLatin1(status));
    try {
        editor->TemporaryFolder = app->GetTemporaryItem(true);
    } catch (const SettingsStore::SettingsError&) {
        // A cache folder that cannot be written keeps no editor from opening:
        // its preview tries again and says why in the viewer.
    }
    editor->RendersHeld = forDocument;
    const QString inner = MarkdownText::NormalizeLineBreaks(pieces.at(1));
    editor->BodyArea()->setPlainText(inner);
    editor->HTMLHeader = pieces.at(0);
    editor->HTMLFooter = pieces.at(2);
    // The title follows the text; a held editor renders later.
    editor->SetPreview();

    const MarkdownText::Selection title = MarkdownText::TitleSelection(inner);
    QTextCursor cursor = editor->BodyArea()->textCursor();
    cursor.setPosition(title.Start);
    cursor.setPosition(title.Start + title.Length, QTextCursor::KeepAnchor);
    editor->BodyArea()->setTextCursor(cursor);

    ClearModified(*editor);
    StartBodyHistory(*editor);
    // Placed once it has its size, so a cascade knows how far it reaches.
    editor->move(NewEditorPlace(*app, *editor));
    return editor;
}

void Present(EditEntry& editor) {
    BringForward(&editor);
    class App* app = App();
    if (!app)
        return;
    // The editor in front is the active one: the next new editor steps off
    // it, also when several open before the window manager activates any.
    app->ActiveWin = &editor;
    MenuItem* item = app->AddWindowMenuItem(&editor);
    QString shown = editor.windowTitle();
    shown.remove(QStringLiteral("[*]"));
    item->SetText(MenuCaptionOf(shown));
}

EditEntry* OpenServerEntry(const ServerEntryFill& fill) {
    EditEntry* editor = MakeEditor(true);
    if (!editor)
        return nullptr;
    editor->EntryJSON = fill.Entry;
    SetText(editor->MoreArea(), fill.More);
    editor->BodyArea()->setPlainText(fill.BodyText);
    QTextCursor cursor = editor->BodyArea()->textCursor();
    cursor.setPosition(qBound(0, fill.TitleStart, int(fill.BodyText.size())));
    cursor.setPosition(qBound(0, fill.TitleStart + fill.TitleLength, int(fill.BodyText.size())),
                       QTextCursor::KeepAnchor);
    editor->BodyArea()->setTextCursor(cursor);
    StartBodyHistory(*editor);
    StartMoreHistory(*editor);
    editor->EntryID = fill.EntryID;
    ShowDate(*editor, DataApiClient::StrToDate(fill.Date));
    if (const std::optional<int> blog = Deploy::ClockOfServerDate(fill.Date))
        RememberBlogOffset(*editor, *blog);
    ApplyStatus(*editor, fill.Status);
    if (fill.OGImageID)
        editor->OGImageID = *fill.OGImageID;
    if (fill.OGImageURL)
        editor->OGImageURL = *fill.OGImageURL;
    editor->MetadataSaved = true;
    editor->IsOnline = true;
    editor->SetWindowProp();
    SetPreview(*editor);
    // Filling the texts and the date fields marked the entry as changed; it
    // is what the server holds.
    ClearModified(*editor);
    editor->SyncOnline = true;
    editor->SaveChangesOnline = false;
    Present(*editor);
    ShowDateFields(*editor);
    return editor;
}

EditorEntryLink LinkOf(const EditEntry& editor) {
    EditorEntryLink link;
    link.BlogID = editor.BlogID;
    link.EntryID = editor.EntryID;
    if (editor.APISettings.isObject()) {
        const QJsonObject settings = editor.APISettings.toObject();
        if (settings.contains(QLatin1String("Endpoint")))
            link.Endpoint = EntryDocument::ValueText(settings.value(QLatin1String("Endpoint")));
    }
    return link;
}

std::optional<int> KnownBlogOffset(const EditEntry& editor) {
    const auto found = BlogClocks().constFind(BlogKey(editor));
    if (found == BlogClocks().constEnd() || found->Now != BlogClock::State::Known)
        return std::nullopt;
    return found->Offset;
}

void RememberBlogOffset(EditEntry& editor, int offset) {
    const BlogClockKey key = BlogKey(editor);
    BlogClocks().insert(key, {BlogClock::State::Known, offset});
    for (EditEntry* other : EditorsOf(key, &editor))
        other->TakeBlogClock(offset);
}

void LearnBlogClock(EditEntry& editor) {
    const BlogClockKey key = BlogKey(editor);
    if (BlogClocks().contains(key))
        return;
    const std::shared_ptr<DataApiClient> client = SiteClient(editor);
    if (!client)
        return;
    BlogClocks().insert(key, {});
    const int blogID = editor.BlogID;
    const int generation = ClockGeneration();
    QThread* worker = QThread::create([client, blogID, key, generation] {
        QJsonObject site;
        try {
            site = client->GetBlog(blogID, kSiteClockQuery, true);
        } catch (...) {
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [key, site, generation] {
                if (generation == ClockGeneration())
                    TakeSiteReply(key, site, nullptr);
            },
            Qt::QueuedConnection);
    });
    DetachedThreads::Start(worker);
}

void ForgetBlogClocks() {
    BlogClocks().clear();
    ++ClockGeneration();
}

bool BlogClockToLearn(const EditEntry& editor) {
    if (editor.BlogID <= 0 || !editor.APISettings.isObject())
        return false;
    const auto found = BlogClocks().constFind(BlogKey(editor));
    return found == BlogClocks().constEnd() || found->Now == BlogClock::State::Asking;
}

QJsonObject AskBlogSite(DataApiClient& client, int blogID) {
    try {
        return client.GetBlog(blogID, kSiteClockQuery, true);
    } catch (...) {
        return {};
    }
}

void TakeBlogSite(EditEntry& editor, const QJsonObject& site) {
    TakeSiteReply(BlogKey(editor), site, &editor);
}

void TakeServerStatus(EditEntry& editor, const QString& status) {
    ApplyStatus(editor, status);
    if (editor.EntryJSON.isObject()) {
        QJsonObject entry = editor.EntryJSON.toObject();
        entry.insert(QStringLiteral("status"), editor.EntryStatus);
        editor.EntryJSON = entry;
    }
}

void ForgetServerEntry(EditEntry& editor) {
    editor.EntryID = 0;
    if (editor.EntryJSON.isObject()) {
        QJsonObject entry = editor.EntryJSON.toObject();
        entry.remove(QStringLiteral("id"));
        entry.remove(QStringLiteral("permalink"));
        editor.EntryJSON = entry;
    }
    editor.SyncOnline = false;
    editor.SaveChangesOnline = true;
}

EditEntry* FindOpen(const QString& path) {
    class App* app = App();
    if (!app)
        return nullptr;
    for (QWidget* window : app->ListedEditors()) {
        auto* editor = qobject_cast<EditEntry*>(window);
        if (editor && !editor->SavedFile.isEmpty() &&
            EntryDocument::SameDocument(path, editor->SavedFile))
            return editor;
    }
    return nullptr;
}

void OpenDocument(const QString& path) {
    if (EditEntry* open = FindOpen(path)) {
        BringForward(open);
        return;
    }
    OpenEntryFile(path);
}

bool FileOpen() {
    class App* app = App();
    if (!app)
        return true;
    const QString path = GetPrompts().ChooseFile(app->ActiveWindow.data());
    if (path.isEmpty())
        return true;
    if (EditEntry* open = FindOpen(path)) {
        BringForward(open);
        return true;
    }
    DataApiClient client;
    const QString name = QFileInfo(path).fileName();
    if (!EntryDocument::AcceptedForOpen(client.GetMimeType(name), app->GetExtension(name))) {
        GetPrompts().Beep();
        return true;
    }
    OpenEntryFile(path);
    return true;
}

EditEntry* OpenEntryFile(const QString& path) {
    QString text, error;
    if (!EntryDocument::ReadText(path, &text, &error)) {
        ReportUnopened(path, error);
        return nullptr;
    }
    if (!EntryDocument::IsEntryDocumentName(path))
        return OpenMarkdownDocument(path, text);
    EntryDocument::Document document;
    EntryDocument::Plan plan;
    if (!EntryDocument::Parse(text, &document, &error) ||
        !EntryDocument::MakePlan(document, CurrentSide(), &plan, &error)) {
        ReportUnopened(path, error);
        return nullptr;
    }
    return OpenEntryDocument(path, plan);
}

EntryDocument::Link SaveLink(const EditEntry& editor) {
    // The document's link while the editor keeps one: settings that appear
    // later do not make it another server's entry.
    const QJsonObject link = editor.property(kDocumentLink).toJsonObject();
    if (!link.isEmpty())
        return {link.value(QLatin1String("endpoint")).toString(),
                link.value(QLatin1String("blog_id")).toInt(),
                link.value(QLatin1String("entry_id")).toInt(),
                link.value(QLatin1String("is_online")).toBool()};
    const QJsonObject settings = editor.APISettings.toObject();
    return {EntryDocument::ValueText(settings.value(QLatin1String("Endpoint"))), editor.BlogID,
            editor.EntryID, editor.IsOnline};
}

void TakeDeployedLink(EditEntry& editor) {
    editor.setProperty(kDocumentLink, QVariant());
}

EntryDocument::SaveState SaveStateOf(const EditEntry& editor, const QString& date) {
    EntryDocument::SaveState state;
    state.Server = SaveLink(editor);
    state.MetadataSaved = editor.MetadataSaved;
    state.OGImageCF = editor.OGImageCF;
    state.OGImageURL = editor.OGImageURL;
    state.OGImageID = editor.OGImageID;
    if (editor.UnansweredCreates)
        state.LostCreate = Deploy::LostCreateToJson(*editor.UnansweredCreates);
    state.Window.Width = editor.ContentWidth();
    state.Window.Height = editor.ContentHeight();
    state.Window.Left = editor.x();
    state.Window.Top = editor.y();
    state.Window.ColL = editor.LeftCol;
    state.Window.ColR = editor.RightCol;
    state.Window.HasColH = true;
    state.Window.ColH = editor.EditorUpperCol;
    state.Window.ToolBar = editor.ToolBarVisible;
    state.Window.ViewerMode = editor.ViewerMode;
    state.Entry = editor.EntryJSON.toObject();
    state.Date = date;
    state.Body = editor.BodyArea()->toPlainText();
    state.More = editor.MoreArea()->toPlainText();
    return state;
}

} // namespace EntryEditors
