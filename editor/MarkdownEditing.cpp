/*
 * Carries out the text editing of an entry editor's body and more areas: Markdown commands, find
 * and replace, undo, printing and dropped files. Most commands read a TextState of the focused
 * area, let EditCommands compute a TextEdit from it, and give that to ApplyEdit, which changes the
 * text inside one undo action. The areas report typing, caret moves, keys, clicks and focus back
 * through callbacks; GotFocus sets mFocused, the area commands act on. Each area has its own undo
 * history. Dialogs, beeps and uploads go through EditorServices, preview and progress through the
 * window hooks, and either may be unset.
 */
#include "editor/MarkdownEditing.h"

#include "app/App.h"
#include "editor/EditorServices.h"
#include "editor/FindWindow.h"
#include "editor/MarkdownTextArea.h"
#include "editor/TextPrinting.h"
#include "texts/Pictures.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QKeyEvent>
#include <QPrinter>
#include <QTextBlock>
#include <QTextLayout>

#include <chrono>

using namespace EditCommands;

namespace {

// Maps an editor window to its editing object without owning either. The constructor adds the
// entry, the destructor takes it out, and For reads it, which is how the find window gets from the
// active document to its text areas.
QHash<const QWidget*, MarkdownEditing*>& Registry() {
    static QHash<const QWidget*, MarkdownEditing*> registry;
    return registry;
}

// A steady clock never jumps when the system time is set, so the distance between two clicks stays
// true.
double SteadyMilliseconds() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

// The editor window is the QObject parent and so deletes this object with itself. The body counts
// as focused from the start, so commands have a target before either area has received focus.
MarkdownEditing::MarkdownEditing(QWidget* editor, MarkdownTextArea* body, MarkdownTextArea* more,
                                 WindowHooks hooks)
    : QObject(editor), mEditor(editor), mBody(body), mMore(more), mFocused(body),
      mHooks(std::move(hooks)) {
    Clock = SteadyMilliseconds;
    Registry().insert(editor, this);
    // Single shot and restarted by each text change, so TypingPaused runs once, kTypingPauseMs
    // after the last change.
    mTypingPause.setSingleShot(true);
    mTypingPause.setInterval(kTypingPauseMs);
    connect(&mTypingPause, &QTimer::timeout, this, &MarkdownEditing::TypingPaused);
    for (MarkdownTextArea* area : {mBody, mMore}) {
        connect(area, &QPlainTextEdit::textChanged, this, [this, area] { TextChange(area); });
        connect(area, &QPlainTextEdit::cursorPositionChanged, this,
                [this, area] { SelChange(area); });
        area->KeyDown = [this, area](QKeyEvent* event) { return KeyDown(area, event); };
        area->MouseDown = [this, area] { return MouseDown(area); };
        area->GotFocus = [this, area] { GotFocus(area); };
        area->UndoRequested = [this] { _EditUndo_Action(); };
        area->RedoRequested = [this] { _EditRedo_Action(); };
        area->DropObject = [this](const QList<FileDrop::DroppedItem>& items) { DropObject(items); };
        // ApplyEdit works on the focused area, while start and length are positions in this one. A
        // request from the other area is dropped, since it would change the wrong text.
        area->ReplaceWord = [this, area](int start, int length, const QString& text) {
            if (area != mFocused)
                return;
            ApplyEdit(Replacement(start, length, text));
        };
    }
}

// Entries are matched by value, not by editor: if a second editing object was registered for the
// same window, destroying the first leaves the second's entry in place. erase returns the next
// entry, so the loop advances only when nothing was removed.
MarkdownEditing::~MarkdownEditing() {
    for (auto it = Registry().begin(); it != Registry().end();) {
        if (it.value() == this)
            it = Registry().erase(it);
        else
            ++it;
    }
}

MarkdownEditing* MarkdownEditing::For(const QWidget* editor) {
    return Registry().value(editor, nullptr);
}

QString MarkdownEditing::EditField() const {
    return mFocused == mMore ? QStringLiteral("MoreArea") : QStringLiteral("BodyArea");
}

void MarkdownEditing::AddMenuHandlers(QWidget* window) {
    class App* app = App();
    if (!app)
        return;
    // Two ways to register: bind passes the handler's own result on to the menu, while command
    // wraps a handler without a result and reports it as handled. Undo, redo and paste as table
    // need bind because they can return false.
    const auto bind = [&](const char* name, std::function<bool()> handler) {
        app->AddMenuHandler(window, QString::fromLatin1(name), std::move(handler));
    };
    const auto command = [&](const char* name, std::function<void()> run) {
        bind(name, [run] {
            run();
            return true;
        });
    };
    // level is captured by value, so each of the handlers MarkdownHeadingH1 to MarkdownHeadingH6
    // keeps its own number.
    for (int level = 1; level <= 6; ++level)
        app->AddMenuHandler(window, QStringLiteral("MarkdownHeadingH%1").arg(level),
                            std::function<bool()>([this, level] {
                                InsertHeading(level);
                                return true;
                            }));
    command("MarkdownStrong", [this] { MarkdownSelection(QStringLiteral("__")); });
    command("MarkdownUnorderedList", [this] { InsertList(QStringLiteral("* ")); });
    command("MarkdownOrderedList", [this] { InsertList(QStringLiteral("1. ")); });
    command("MarkdownCode", [this] { InsertCode(); });
    command("MarkdownEscape", [this] { TextEscape(true); });
    command("MarkdownUnescape", [this] { TextEscape(false); });
    command("MarkdownBlockquote", [this] { InsertBlockQuote(); });
    command("MarkdownStrikethrough",
            [this] { MarkdownSelection(QStringLiteral("<del>"), QStringLiteral("</del>")); });
    command("MarkdownInlineCode", [this] { MarkdownSelection(QStringLiteral("`")); });
    command("MarkdownComment",
            [this] { MarkdownSelection(QStringLiteral("<!--"), QStringLiteral("-->")); });
    command("MarkdownLink", [this] { InsertLink(); });
    command("MarkdownImage", [this] { InsertImage(); });
    command("MarkdownCapture", [this] { InsertCapture(); });
    command("MarkdownURLEncode", [this] { ConvertSelection(URLEncode); });
    bind("MarkdownHTMLEncode", [this] { return _MarkdownHTMLEncode_Action(); });
    command("MarkdownLowercase", [this] { ConvertSelection(Lowercase); });
    command("MarkdownUppercase", [this] { ConvertSelection(Uppercase); });
    command("MarkdownTitlecase", [this] { ConvertSelection(Titlecase); });
    bind("MarkdownSelectColor", [this] { return _MarkdownSelectColor_Action(); });
    bind("MarkdownTableEditor", [this] { return _MarkdownTableEditor_Action(); });
    bind("EditPasteAsTable", [this] { return _EditPasteAsTable_Action(); });
    bind("EditFind", [this] { return _EditFind_Action(); });
    bind("EditFindNext", [this] { return _EditFindNext_Action(); });
    bind("EditUndo", [this] { return _EditUndo_Action(); });
    bind("EditRedo", [this] { return _EditRedo_Action(); });
    bind("FilePageSetup", [this] { return _FilePageSetup_Action(); });
    bind("FilePrint", [this] { return _FilePrint_Action(); });
}

// ---- State and edits ----

TextState MarkdownEditing::State(const QPlainTextEdit* area) {
    // The selection is normalised: with the anchor at 8 and the caret at 3, the state says start
    // 3, length 5. Which end held the caret is lost.
    const QTextCursor c = area->textCursor();
    return {area->toPlainText(), c.selectionStart(), c.selectionEnd() - c.selectionStart()};
}

UndoHistory& MarkdownEditing::HistoryOf(const QPlainTextEdit* area) {
    return area == mMore ? mHistoryMore : mHistory;
}

// Selects a range, clamped to the text. characterCount includes the closing paragraph separator,
// hence the 1 taken off: "abc" counts 4, so end is 3, and start 2 with length 5 selects from 2 to
// 3. The caret ends up at the far end of the range.
void MarkdownEditing::Select(QPlainTextEdit* area, int start, int length) {
    QTextCursor c(area->document());
    const int end = area->document()->characterCount() - 1;
    c.setPosition(std::clamp(start, 0, end));
    c.setPosition(std::clamp(start + length, 0, end), QTextCursor::KeepAnchor);
    area->setTextCursor(c);
}

// The common path of the commands. EditorAction must come before Replace, because it records the
// text and selection as they were; EndAction comes after Select, so the change and caret signals
// raised in between reach the history while the action is still open. An edit without Changes
// leaves text, selection and history alone.
void MarkdownEditing::ApplyEdit(const TextEdit& edit) {
    if (!edit.Changes || !mFocused)
        return;
    if (edit.Snapshot)
        EditorAction();
    Replace(mFocused, edit);
    Select(mFocused, edit.SelStart, edit.SelLength);
    EndAction();
}

// insertText replaces what the cursor has selected: Length 0 is a pure insertion, an empty Insert
// a deletion. Start and Length must lie within the current text, since nothing is clamped here.
// The area's selection is not set; callers that need one call Select afterwards.
void MarkdownEditing::Replace(QPlainTextEdit* area, const TextEdit& edit) {
    QTextCursor c(area->document());
    c.setPosition(edit.Start);
    c.setPosition(edit.Start + edit.Length, QTextCursor::KeepAnchor);
    c.insertText(edit.Insert);
}

UndoHistory::Snapshot MarkdownEditing::SnapshotOf(const QPlainTextEdit* area) {
    const TextState t = State(area);
    return {t.Text, t.SelStart, t.SelLength};
}

void MarkdownEditing::Beep() {
    if (const auto& beep = EditorServices::Get().Beep)
        beep();
}

// ---- Undo ----

void MarkdownEditing::EditorAction() {
    HistoryOf(mFocused).EditorAction(SnapshotOf(mFocused));
}

void MarkdownEditing::EndAction() {
    HistoryOf(mFocused).EndAction();
}

// One timer serves both areas, so a pause is reported to both histories, whichever was typed in.
void MarkdownEditing::TypingPaused() {
    mHistory.Pause();
    mHistoryMore.Pause();
}

// Calls Replace and Select directly rather than ApplyEdit, which could record a new action in the
// history while that history is being undone or redone.
void MarkdownEditing::Restore(const UndoHistory::Snapshot& snapshot) {
    // Only the part that differs is replaced: one text change, and the view
    // keeps its place.
    Replace(mFocused, ChangeBetween(mFocused->toPlainText(), snapshot.Text));
    Select(mFocused, snapshot.Start, snapshot.Length);
}

// The history gets the present state along with the callback that puts a snapshot back, and its
// answer is passed on as the menu handler's result. Only the focused area is undone; the other
// keeps its own steps.
bool MarkdownEditing::_EditUndo_Action() {
    return HistoryOf(mFocused).Undo(SnapshotOf(mFocused),
                                    [this](const UndoHistory::Snapshot& s) { Restore(s); });
}

bool MarkdownEditing::_EditRedo_Action() {
    return HistoryOf(mFocused).Redo(SnapshotOf(mFocused),
                                    [this](const UndoHistory::Snapshot& s) { Restore(s); });
}

void MarkdownEditing::StartHistoryAfresh(MarkdownTextArea* area) {
    HistoryOf(area).StartAfresh(SnapshotOf(area));
}

// ---- Commands ----

void MarkdownEditing::InsertHeading(int level) {
    ApplyEdit(EditCommands::InsertHeading(State(mFocused), level));
}

void MarkdownEditing::InsertList(const QString& marker) {
    ApplyEdit(EditCommands::InsertList(State(mFocused), marker));
}

// Puts markup at the end of the body or over the selection of the focused area. Appending also
// makes the body the focused area for the commands that follow. With 10 characters in the body the
// edit starts at 10, replaces nothing and inserts two line breaks before the markup; an empty body
// gets those line breaks too. ApplyEdit is not used, because no selection is to be set afterwards.
void MarkdownEditing::InsertUploadMarkup(const QString& markup, bool appendToBody) {
    if (appendToBody)
        mFocused = mBody;
    if (!mFocused)
        return;
    EditorAction();
    const TextState state = State(mFocused);
    TextEdit edit;
    edit.Changes = true;
    if (appendToBody) {
        edit.Start = static_cast<int>(state.Text.size());
        edit.Insert = QStringLiteral("\n\n") + markup;
    } else {
        edit.Start = state.SelStart;
        edit.Length = state.SelLength;
        edit.Insert = markup;
    }
    Replace(mFocused, edit);
    EndAction();
}

void MarkdownEditing::InsertCode() {
    ApplyEdit(EditCommands::InsertCode(State(mFocused)));
}

void MarkdownEditing::InsertBlockQuote() {
    ApplyEdit(EditCommands::InsertBlockQuote(State(mFocused)));
}

void MarkdownEditing::TextEscape(bool escape) {
    class App* app = App();
    if (!app)
        return;
    const auto& convert =
        escape ? app->EntryPoints.EscapeMarkdown : app->EntryPoints.UnEscapeMarkdown;
    if (!convert)
        return; // no escaping available yet: nothing to do
    ApplyEdit(EditCommands::TextEscape(State(mFocused), convert));
}

void MarkdownEditing::MarkdownSelection(const QString& prefix, const QString& suffix) {
    ApplyEdit(EditCommands::MarkdownSelection(State(mFocused), prefix, suffix));
}

void MarkdownEditing::HardBreak() {
    ApplyEdit(EditCommands::HardBreak(State(mFocused)));
}

void MarkdownEditing::ConvertSelection(const TextConversion& convert) {
    ApplyEdit(EditCommands::ConvertSelection(State(mFocused), convert));
}

// Counts as handled even when no encoder is set; the text then stays as it is.
bool MarkdownEditing::_MarkdownHTMLEncode_Action() {
    class App* app = App();
    if (app && app->EntryPoints.EncodeHTML)
        ConvertSelection(app->EntryPoints.EncodeHTML);
    return true;
}

// Changes no text itself: it fills a request, with the selected text as the label, and opens the
// dialog on the editor.
void MarkdownEditing::InsertLink() {
    const auto& show = EditorServices::Get().ShowLinkDialog;
    if (!show)
        return;
    EditorServices::LinkDialogRequest request;
    request.Kind = MarkupKind::Link;
    request.Label = State(mFocused).SelText();
    request.LinkTextCue = true;
    // The dialog uploads through the current settings, which are then not this
    // editor's server: its Upload says so.
    if (mHooks.Endpoint) {
        if (const auto endpoint = mHooks.Endpoint();
            endpoint && App() && App::OtherServer(*endpoint, App()->Endpoint))
            request.OtherServer = *endpoint;
    }
    show(mEditor, request);
}

void MarkdownEditing::InsertImage(const QString& file) {
    // The last argument tells the sheet whether the hook already returns a non-empty OGImageCF;
    // without the hook it is false.
    if (const auto& show = EditorServices::Get().ShowImageSheet)
        show(mEditor, file, mHooks.OGImageCF && !mHooks.OGImageCF().isEmpty());
}

void MarkdownEditing::InsertCapture(std::function<void()> then) {
    class App* app = App();
    if (!app || !app->EntryPoints.GetCapture)
        return;
    // The capture ends later, from the event loop; the editor may be gone by then.
    QPointer<QWidget> editor = mEditor;
    QPointer<QObject> self = this;
    app->GetCapture(mEditor, [this, editor, self, then = std::move(then)](const QString& file) {
        // Tested before any member is touched: this is captured as a plain pointer, and only self
        // shows whether it still exists.
        if (!self || !editor)
            return;
        editor->showNormal();
        editor->raise();
        editor->activateWindow();
        if (!file.isEmpty())
            InsertImage(file);
        // Runs after a capture without a file as well, but not when the editor has gone.
        if (then)
            then();
    });
}

// The last colour is kept in the application, so the editors share it as the chooser's starting
// point. Cancelling leaves both the text and that colour unchanged. The chosen colour replaces the
// selection as hex text.
bool MarkdownEditing::_MarkdownSelectColor_Action() {
    class App* app = App();
    const auto& choose = EditorServices::Get().ChooseColor;
    if (!app || !choose)
        return true;
    const auto chosen = choose(mEditor, app->LastSelectColor);
    if (!chosen)
        return true;
    app->LastSelectColor = *chosen;
    ApplyEdit(ReplaceSelection(State(mFocused), ColorToHex(*chosen)));
    return true;
}

bool MarkdownEditing::_MarkdownTableEditor_Action() {
    if (const auto& show = EditorServices::Get().ShowTableEditor)
        show(mEditor, std::nullopt);
    return true;
}

bool MarkdownEditing::_EditPasteAsTable_Action() {
    // A clipboard that does not parse as a table returns false, so the menu command counts as not
    // handled. Once a table was parsed the result is true, even with no table editor to show it.
    const auto table = ParseTable(QGuiApplication::clipboard()->text());
    if (!table)
        return false;
    if (const auto& show = EditorServices::Get().ShowTableEditor)
        show(mEditor, table);
    return true;
}

// ---- Toolbar ----

void MarkdownEditing::ActionsControls_Action(int itemIndex) {
    // The index is the position of the button in the toolbar, so the cases must keep the order of
    // its items. An unknown index does nothing.
    switch (itemIndex) {
    case 0:
        MarkdownSelection(QStringLiteral("__"));
        break;
    case 1:
        InsertLink();
        break;
    case 2:
        InsertImage();
        break;
    case 3:
        // The preview is refreshed from the callback, because InsertCapture returns before the
        // capture has ended.
        InsertCapture([this] {
            if (mHooks.SetPreview)
                mHooks.SetPreview();
        });
        break;
    case 4:
        HardBreak();
        break;
    case 5:
        InsertCode();
        break;
    case 6:
        // Asks for the keys held at this moment instead of those of the last event handled. Plain
        // click escapes, Shift-click unescapes.
        TextEscape(!(QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier));
        break;
    case 7:
        InsertBlockQuote();
        break;
    default:
        break;
    }
}

void MarkdownEditing::HeadingBevelButton_Action(int row) {
    if (row == 0)
        EditorAction(); // the title row: a snapshot and nothing else
    else if (row >= 1 && row <= 6)
        InsertHeading(row);
}

// Row 0, the title row, inserts nothing, so the list is read one lower: row 1 gives "* " and row 4
// gives "1. ".
void MarkdownEditing::ListBevelButton_Action(int row) {
    static const QStringList kRows = {QStringLiteral("* "), QStringLiteral("- "),
                                      QStringLiteral("+ "), QStringLiteral("1. ")};
    if (row >= 1 && row <= kRows.size())
        InsertList(kRows.at(row - 1));
}

// Rows 1 to 3 wrap the selection in the same markers as the strikethrough, inline code and comment
// menu commands; other rows, the title row 0 included, do nothing.
void MarkdownEditing::OtherListBevelButton_Action(int row) {
    switch (row) {
    case 1:
        MarkdownSelection(QStringLiteral("<del>"), QStringLiteral("</del>"));
        break;
    case 2:
        MarkdownSelection(QStringLiteral("`"));
        break;
    case 3:
        MarkdownSelection(QStringLiteral("<!--"), QStringLiteral("-->"));
        break;
    default:
        break;
    }
}

// ---- Find and replace ----

void MarkdownEditing::ShowLineOf(int position) {
    const QTextBlock block = mFocused->document()->findBlock(position);
    int line = block.firstLineNumber();
    // A block that has not been laid out has no lines to ask; its first line is used then.
    if (const QTextLayout* layout = block.layout(); layout && layout->lineCount() > 0)
        line += layout->lineForTextPosition(position - block.position()).lineNumber();
    mFocused->SetScrollPosition(line);
}

// A miss beeps and leaves selection and scroll position as they were. The texts match in length,
// so the find text's size is also the length of the selection.
bool MarkdownEditing::SearchForward(const QString& find) {
    const auto at = FindForward(State(mFocused), find);
    if (!at) {
        Beep();
        return false;
    }
    Select(mFocused, *at, int(find.size()));
    ShowLineOf(*at);
    return true;
}

void MarkdownEditing::ReplaceAndFind(const QString& find, const QString& replace) {
    // Three outcomes: nothing to replace beeps and changes nothing; a replacement with a further
    // match scrolls to that match; a replacement without one keeps the change and beeps.
    const ReplaceAndFindResult result =
        EditCommands::ReplaceAndFind(State(mFocused), find, replace);
    if (!result.Replacement.Changes) {
        Beep();
        return;
    }
    // Must run before ShowLineOf, whose position refers to the text after the replacement.
    ApplyEdit(result.Replacement);
    if (result.Found)
        ShowLineOf(result.Replacement.SelStart);
    else
        Beep();
}

// The whole new text is computed first and then reduced to the one stretch that differs, so the
// area sees a single change instead of one for each match.
void MarkdownEditing::ReplaceAll(const QString& find, const QString& replace) {
    const QString text = mFocused->toPlainText();
    const auto replaced = EditCommands::ReplaceAll(text, find, replace);
    if (!replaced) {
        Beep();
        return;
    }
    ApplyEdit(ChangeBetween(text, *replaced));
}

bool MarkdownEditing::_EditFind_Action() {
    FindWindow::Instance();
    return true;
}

// Searches with the application's find text, so it also works after the find window was closed. A
// miss only beeps; the command still counts as handled.
bool MarkdownEditing::_EditFindNext_Action() {
    if (class App* app = App())
        SearchForward(app->FindString);
    return true;
}

// ---- Page setup and print ----

namespace {

// Takes the first setup that can be decoded, the editor's own before the application's, and falls
// back to the layout of a default printer.
QPageLayout StartingSetup(const QString& editorSetup, const QString& appSetup) {
    for (const QString& text : {editorSetup, appSetup})
        if (const auto layout = TextPrinting::DecodePageSetup(text))
            return *layout;
    return QPrinter().pageLayout();
}

} // namespace

bool MarkdownEditing::_FilePageSetup_Action() {
    class App* app = App();
    const auto& dialog = EditorServices::Get().PageSetupDialog;
    if (!app || !dialog)
        return true;
    QPageLayout layout = StartingSetup(PageSetupSettings, app->PageSetupSettings);
    // A confirmed setup is stored for this editor and for the application, where editors without
    // one of their own start from it. Cancelling changes neither.
    if (dialog(mEditor, layout)) {
        PageSetupSettings = TextPrinting::EncodePageSetup(layout);
        app->PageSetupSettings = PageSetupSettings;
    }
    return true;
}

bool MarkdownEditing::_FilePrint_Action() {
    class App* app = App();
    const EditorServices::Services& services = EditorServices::Get();
    if (!app || !services.PrintDialog)
        return true;
    // Printing needs a confirmed setup: the first print of an editor without one asks for it here.
    // If it is still empty afterwards, the user gets a beep and no print dialog.
    if (PageSetupSettings.isEmpty())
        _FilePageSetup_Action();
    if (PageSetupSettings.isEmpty()) {
        Beep();
        return true;
    }
    QPrinter printer;
    // The dialog starts from the confirmed setup, so its paper and orientation stay.
    printer.setPageLayout(StartingSetup(PageSetupSettings, app->PageSetupSettings));
    if (!services.PrintDialog(mEditor, printer))
        return true;
    // Prints the focused area only, as plain text in that area's font.
    const TextPrinting::PrintResult result =
        TextPrinting::PrintPlainText(printer, mFocused->toPlainText(), mFocused->font());
    if (!result.Started && services.ShowError)
        services.ShowError(mEditor, App::kErrorPrinterStart());
    return true;
}

// ---- Text-area events ----

void MarkdownEditing::TextChange(MarkdownTextArea* area) {
    // Runs for typed text and for changes made by Replace alike. The history is taken by area, not
    // by focus, since text can also change in the area that is not focused. The preview comes
    // last, after the history and AfterTextChange.
    if (mHooks.ClearReload)
        mHooks.ClearReload();
    HistoryOf(area).TextChanged(SnapshotOf(area));
    mTypingPause.start();
    if (mHooks.AfterTextChange)
        mHooks.AfterTextChange();
    if (mHooks.SetPreview)
        mHooks.SetPreview();
}

// Takes over only Shift with Return or the keypad's Enter; for other keys it returns false after
// clearing the reload. The area is made the focused one first, because ApplyEdit acts on that and
// the edit was computed from this area's text.
bool MarkdownEditing::KeyDown(MarkdownTextArea* area, QKeyEvent* event) {
    if (mHooks.ClearReload)
        mHooks.ClearReload();
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!isReturn || !(event->modifiers() & Qt::ShiftModifier))
        return false;
    mFocused = area;
    EditCommands::TextEdit edit = ShiftReturn(State(area));
    ApplyEdit(edit);
    return true;
}

bool MarkdownEditing::MouseDown(MarkdownTextArea* area) {
    const double now = Clock();
    const auto& show = EditorServices::Get().ShowLinkDialog;
    // A second click soon after the first opens the link dialog, filled from the markup found at
    // the caret and with that markup selected. Without a dialog or markup there, it is recorded
    // like a single click.
    if (IsDoubleClick(now, LastClick) && show) {
        if (const auto found = LookupMarkup(State(area))) {
            Select(area, found->SelStart, found->SelLength);
            EditorServices::LinkDialogRequest request;
            request.Kind = found->Kind;
            request.Label = found->Label;
            request.URL = found->URL;
            request.HideUpload = true;
            request.ImageLayout = found->Kind == MarkupKind::Image;
            show(mEditor, request);
            return true;
        }
    }
    // Not reached when the dialog was opened, so LastClick then still holds the time of the
    // earlier click.
    LastClick = Clock();
    return false;
}

// From here on commands, undo and printing act on this area. BeforeFocusPreview must run before
// the preview is set.
void MarkdownEditing::GotFocus(MarkdownTextArea* area) {
    mFocused = area;
    if (mHooks.BeforeFocusPreview)
        mHooks.BeforeFocusPreview();
    if (mHooks.SetPreview)
        mHooks.SetPreview();
}

void MarkdownEditing::SelChange(MarkdownTextArea* area) {
    const QTextCursor cursor = area->textCursor();
    // Told before the early returns below, so the history learns of caret moves that do not scroll
    // the preview.
    HistoryOf(area).CaretMoved(cursor.selectionStart(),
                               cursor.selectionEnd() - cursor.selectionStart(),
                               area->document()->characterCount() - 1);
    // Keeps a caret signal raised while the preview is being scrolled from starting another
    // scroll.
    if (mInScrolling)
        return;
    const int sel = cursor.selectionStart();
    // Each area remembers its own last position. Only the start is compared, so extending a
    // selection at its end does not scroll the preview.
    int& memory = area == mMore ? mLastSelStartMore : mLastSelStart;
    if (sel == memory)
        return;
    // The last rendering's second, truncated: the caret is followed at once.
    const qint32 limit = mHooks.LastPreviewTime ? mHooks.LastPreviewTime() : 0;
    // An equal second passes: with limit 100, time 99 returns and time 100 goes on. The remembered
    // position is not updated on return, so a later signal at the same position can still scroll.
    if (App::GetEpoc() < limit)
        return;
    mInScrolling = true;
    const int n = area->document()->characterCount() - 1;
    if (mHooks.ScrollPreview)
        mHooks.ScrollPreview(CaretFollow(sel, n));
    memory = sel;
    if (mHooks.SetLastPreviewTime)
        mHooks.SetLastPreviewTime(App::GetEpoc());
    mInScrolling = false;
}

void MarkdownEditing::DropObject(const QList<FileDrop::DroppedItem>& items) {
    const EditorServices::Services& services = EditorServices::Get();
    // The checks run before any upload state is touched: a drop without a file, or one for another
    // server, ends with a message and starts nothing.
    const FileDrop::DropPlan plan = FileDrop::PlanDrop(items);
    if (plan.Outcome == FileDrop::DropOutcome::NoFile) {
        if (services.ShowError)
            services.ShowError(mEditor, App::kErrorMessage());
        return;
    }
    // An editor of another server than the current settings' takes no file.
    const QString endpoint = mHooks.Endpoint ? mHooks.Endpoint().value_or(QString()) : QString();
    if (App::OtherServer(endpoint, App() ? App()->Endpoint : QString())) {
        if (services.ShowError)
            services.ShowError(mEditor, App::Translate(App::kErrorImageOtherServer(), endpoint));
        return;
    }
    const QPixmap tile = Vorn0();
    if (!tile.isNull())
        QGuiApplication::setWindowIcon(QIcon(tile));
    if (services.BeginUpload)
        services.BeginUpload();
    if (plan.Outcome == FileDrop::DropOutcome::Directory) {
        if (services.ShowError)
            services.ShowError(mEditor, App::kErrorIsDirectry());
        // BeginUpload has already run for a folder, so this path closes it itself before leaving.
        if (services.EndUpload)
            services.EndUpload();
        return;
    }
    // The editor may close while the upload waits for the server: nothing more
    // is done to it then.
    QPointer<MarkdownEditing> self(this);
    QPointer<QWidget> editor(mEditor);
    if (mHooks.ShowProgressWheel)
        mHooks.ShowProgressWheel(true);
    // repaint draws at once instead of waiting for the event loop, so the wheel is visible before
    // the upload begins.
    if (editor)
        editor->repaint();
    // The run goes on while the editor stays in use; the wheel turns until it
    // ends, however it ends.
    const auto ended = [self, editor] {
        // This can run long after DropObject has returned, so it reaches the object and its window
        // only through the guarded pointers.
        if (!self || !editor)
            return;
        if (self->mHooks.ShowProgressWheel)
            self->mHooks.ShowProgressWheel(false);
        if (self->mHooks.SetPreview)
            self->mHooks.SetPreview();
        editor->repaint();
    };
    // The blog's number goes along as text, "0" when there is no hook for it. With no uploader
    // set, ended is called directly, so the wheel does not keep turning.
    if (services.UploadItems)
        services.UploadItems(plan.Files, editor,
                             QString::number(mHooks.BlogID ? mHooks.BlogID() : 0), ended);
    else
        ended();
}
