/*
 * Drives the editor's text areas with key, mouse, menu and drop events and checks the text, caret
 * and selection that result. Put loads a text in which | marks the caret and braces mark the
 * selection, and Show gives the area back in the same notation. Dialogs, uploads and captures are
 * replaced by lambdas in EditorServices and app->EntryPoints that record their calls. Tests that
 * need other hooks set them before MakeEditor builds the editor that is to use them, and tests
 * that fill app->EntryPoints reset it at their end.
 */
#include "EditingFixture.h"

#include "editor/FindWindow.h"
#include "editor/SpellHighlighter.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QUrl>

namespace {

// ---- Menu shortcuts with a text area focused ----

struct ShortcutCase {
    // It also becomes the last part of the test's name, so it has to be unique among the cases and
    // made of letters, digits and underscores.
    const char* item; // the menu item whose shortcut is typed
    // Both texts use the notation of Put and Show: "a|b" is the caret between a and b, "{c}" is a
    // selected c.
    const char* before;
    const char* after;
};

// GoogleTest finds this function by the type of its argument, so it has to stay in the namespace
// of ShortcutCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const ShortcutCase& c, std::ostream* os) {
    *os << c.item;
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test beside the one EditingTest already has.
class ShortcutTest : public EditingTest, public ::testing::WithParamInterface<ShortcutCase> {};

// Line commands put their marker at the start of the line and leave the caret right behind it, so
// "a|b" becomes "# |ab". Wrapping commands keep the selection around text and markers together,
// and with nothing selected the caret ends up between the markers.
INSTANTIATE_TEST_SUITE_P(TextArea, ShortcutTest,
                         ::testing::Values(ShortcutCase{"MarkdownHEadingH1", "a|b", "# |ab"},
                                           ShortcutCase{"MarkdownHEadingH2", "a|b", "## |ab"},
                                           ShortcutCase{"MarkdownHEadingH3", "a|b", "### |ab"},
                                           ShortcutCase{"MarkdownStrong", "x {w} y", "x {__w__} y"},
                                           ShortcutCase{"MarkdownBlockquote", "a|", "> |a"},
                                           ShortcutCase{"MarkdownUnorderedList", "a|", "* |a"},
                                           ShortcutCase{"MarkdownOrderedList", "a|", "1. |a"},
                                           ShortcutCase{"MarkdownCode", "a|", "    |a"},
                                           ShortcutCase{"MarkdownEscape", "{a*b}", "{a\\*b}"},
                                           ShortcutCase{"MarkdownUnescape", "{a\\*b}", "{a*b}"},
                                           ShortcutCase{"MarkdownStrikethrough", "{x}",
                                                        "{<del>x</del>}"},
                                           ShortcutCase{"MarkdownInlineCode", "|", "`|`"},
                                           ShortcutCase{"MarkdownComment", "{c}", "{<!--c-->}"},
                                           ShortcutCase{"EditFindNext", "|a b", "a {b}"}),
                         [](const auto& info) { return std::string(info.param.item); });

TEST_P(ShortcutTest, ReachesTheCommand) {
    // The two functions handle the star alone, so the expected texts of the escape rows depend on
    // these lambdas and not on the full Markdown rules.
    app->EntryPoints.EscapeMarkdown = [](QString t) { return t.replace("*", "\\*"); };
    app->EntryPoints.UnEscapeMarkdown = [](QString t) { return t.replace("\\*", "*"); };
    // The capital letter is on purpose: the EditFindNext row goes from "|a b" to "a {b}", which
    // shows that the search ignores case.
    app->FindString = QStringLiteral("B");
    Put(body, QString::fromUtf8(GetParam().before));
    MenuItem* item = MenuItemNamed(QString::fromUtf8(GetParam().item));
    ASSERT_NE(item, nullptr);
    // An empty shortcut would type nothing, and the fault would show only as an unchanged text in
    // the comparison below.
    ASSERT_FALSE(item->Shortcut().isEmpty());
    QTest::keySequence(body, item->Shortcut());
    EXPECT_EQ(Show(body), QString::fromUtf8(GetParam().after));
    // The entry points belong to app and not to the editor, so they are put back before another
    // test uses them.
    app->EntryPoints = AppEntryPoints();
}

// None of these commands changes the text, so each is recognised by the counter its service
// raises, and the final Show confirms that "x|" is untouched.
TEST_F(EditingTest, ShortcutsOfTheDialogCommandsReachTheirServices) {
    int tables = 0, captures = 0, pageSetups = 0;
    std::optional<EditCommands::PastedTable> pasted;
    EditorServices::Get().ShowTableEditor = [&](QWidget*,
                                                const std::optional<EditCommands::PastedTable>& t) {
        ++tables;
        pasted = t;
    };
    // Calls done at once with an empty path, the result of a capture that gave no file, so the
    // command is over before the key event returns.
    app->EntryPoints.GetCapture = [&](QWidget*, CaptureDone done) {
        ++captures;
        done(QString());
    };
    // Returning false means the dialog was cancelled. FilePrint asks for the page setup too, which
    // is why the counter reaches 2 below.
    EditorServices::Get().PageSetupDialog = [&](QWidget*, QPageLayout&) {
        ++pageSetups;
        return false;
    };
    // Answers as cancelled as well, so even if the command got this far nothing would reach a
    // printer.
    EditorServices::Get().PrintDialog = [](QWidget*, QPrinter&) { return false; };
    // The two items are shown for the length of this test and hidden again at its end.
    FilePageSetUp()->SetVisible(true);
    FilePrint()->SetVisible(true);
    Put(body, "x|");

    const auto type = [&](const char* name) {
        QTest::keySequence(body, MenuItemNamed(name)->Shortcut());
    };
    type("MarkdownTableEditor");
    EXPECT_EQ(tables, 1);
    EXPECT_FALSE(pasted);
    // One tab separates two cells, hence the two columns expected below. The plain table command
    // before it passes no table at all.
    QGuiApplication::clipboard()->setText("a\tb");
    type("EditPasteAsTable");
    EXPECT_EQ(tables, 2);
    ASSERT_TRUE(pasted);
    EXPECT_EQ(pasted->ColumnCount, 2);
    type("MarkDownCapture");
    EXPECT_EQ(captures, 1);
    type("FilePageSetUp");
    EXPECT_EQ(pageSetups, 1);
    type("FilePrint"); // the page setup is cancelled: a beep, nothing printed
    EXPECT_EQ(pageSetups, 2);
    EXPECT_EQ(beeps, 1);
    type("EditFind");
    // Existing() gives null while there is no window, and the next line uses the pointer.
    ASSERT_NE(FindWindow::Existing(), nullptr);
    FindWindow::Existing()->close();
    EXPECT_EQ(Show(body), "x|");
    FilePageSetUp()->SetVisible(false);
    FilePrint()->SetVisible(false);
    app->EntryPoints = AppEntryPoints();
}

// ---- Undo and redo from the keyboard ----

TEST_F(EditingTest, UndoAndRedoKeysUseTheEditorsHistory) {
    Put(body, "start |");
    // Makes "start " the oldest state, so that undo stops there and does not return to what the
    // area held before Put.
    editing->StartHistoryAfresh(body);
    // Five key events arrive, but they are joined into one step: a single Ctrl+Z takes away the
    // whole word.
    QTest::keyClicks(body, "typed");
    EXPECT_EQ(body->toPlainText(), "start typed");
    QTest::keyClick(body, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(body->toPlainText(), "start ");
    QTest::keyClick(body, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(body->toPlainText(), "start typed");
    // Undoes once more so that Ctrl+Y has a step to redo. It has to do the same as Ctrl+Shift+Z
    // above.
    QTest::keyClick(body, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(body, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(body->toPlainText(), "start typed");
    // Qt's own history stays off.
    EXPECT_FALSE(body->isUndoRedoEnabled());
}

TEST_F(EditingTest, ContextMenuUndoAndRedoUseTheEditorsHistory) {
    Put(body, "start |");
    editing->StartHistoryAfresh(body);
    QTest::keyClicks(body, "typed");
    // The lambda returns nothing because the ASSERT macros leave their function with a plain
    // return. A failed one therefore ends choose and not the whole test.
    const auto choose = [&](const QString& objectName) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                body->viewport()->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(body->viewport(), &event);
        QMenu* menu = nullptr;
        // The menu is awaited while events are processed. The condition also stores the pointer it
        // finds, so menu is set once the wait succeeds.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr;
        })) << "the context menu never popped up";
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions())
            if (action->objectName() == objectName)
                chosen = action;
        ASSERT_NE(chosen, nullptr) << objectName.toStdString();
        EXPECT_TRUE(chosen->isEnabled());
        chosen->trigger();
        // trigger() runs the action without closing the popup. Left open, the first menu would be
        // found again by the second call of choose.
        menu->close();
    };
    choose("edit-undo");
    EXPECT_EQ(body->toPlainText(), "start ");
    choose("edit-redo");
    EXPECT_EQ(body->toPlainText(), "start typed");
}

TEST_F(EditingTest, UndoActsOnTheFocusedAreaOnly) {
    Put(body, "body|");
    editing->StartHistoryAfresh(body);
    // With nothing selected both markers go in at the caret, so "body|" becomes "body____". That
    // gives the body area one step to undo.
    editing->MarkdownSelection("__");
    more->setFocus();
    // The focus may arrive only after further events, and undo picks its area by the focus.
    // Without the wait it could still act on the body.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editing->FocusedTextArea() == more; }))
        << "the extended area never took the focus";
    EXPECT_EQ(editing->EditField(), "MoreArea");
    // The false result says that nothing was undone. The step of the body area has to survive this
    // call, since the undo further down takes it back.
    EXPECT_FALSE(editing->_EditUndo_Action()); // the extended text has no history yet
    EXPECT_EQ(body->toPlainText(), "body____");
    body->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editing->FocusedTextArea() == body; }))
        << "the body area never took the focus";
    EXPECT_TRUE(editing->_EditUndo_Action());
    EXPECT_EQ(body->toPlainText(), "body");
}

// ---- The done-when road: strong, list, continuation, undo, find, colour ----

TEST_F(EditingTest, ANewcomersRoad) {
    Put(body, "make {word} strong");
    editing->EditorAction();
    QTest::keySequence(body, MenuItemNamed("MarkdownStrong")->Shortcut());
    EXPECT_EQ(Show(body), "make {__word__} strong");

    Put(body, "{one\ntwo\nthree}");
    // All three selected lines get the marker, and the selection shrinks to a caret at the end.
    // The next key therefore continues the last item and does not replace the list.
    QTest::keySequence(body, MenuItemNamed("MarkdownUnorderedList")->Shortcut());
    EXPECT_EQ(Show(body), "* one\n* two\n* three|");
    // Shift+Return starts the new line with the marker of the line it leaves, so typing "four"
    // gives "* four". A plain Return adds no marker, as a later test shows.
    QTest::keyClick(body, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(body, "four");
    EXPECT_EQ(body->toPlainText(), "* one\n* two\n* three\n* four");
    EXPECT_FALSE(body->toPlainText().contains(QChar(0x2028)));

    // The typing, the continuation and the list are one step each.
    QTest::keyClick(body, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(body->toPlainText(), "* one\n* two\n* three\n* ");
    QTest::keyClick(body, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(body->toPlainText(), "* one\n* two\n* three");
    QTest::keyClick(body, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(body->toPlainText(), "one\ntwo\nthree");
    // Three redos answer the three undos. Both redo shortcuts are mixed to show that they walk the
    // same history.
    QTest::keyClick(body, Qt::Key_Y, Qt::ControlModifier);
    QTest::keyClick(body, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(body, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(body->toPlainText(), "* one\n* two\n* three\n* four");

    // The find text is in lower case and matches "cat" and "Cat" alike, and both become "dog"
    // exactly as typed in the replace field.
    Put(body, "|a cat and a Cat");
    FindWindow* find = FindWindow::Instance();
    find->FindField()->setText("cat");
    find->ReplaceField()->setText("dog");
    find->ReplaceAllButton()->click();
    EXPECT_EQ(body->toPlainText(), "a dog and a dog");
    find->close();

    // The red, green and blue values 255, 128 and 15 are FF, 80 and 0F in hexadecimal. The 15
    // shows that a small value keeps its leading zero, so the text has six digits.
    EditorServices::Get().ChooseColor = [](QWidget*, const QColor& start) {
        EXPECT_EQ(start, QColor(0, 0, 0));
        return std::optional<QColor>(QColor(255, 128, 15));
    };
    // The code goes in at the caret, before the semicolon, and the caret ends up behind it.
    Put(body, "color: |;");
    editing->_MarkdownSelectColor_Action();
    EXPECT_EQ(Show(body), "color: #FF800F|;");
    EXPECT_EQ(app->LastSelectColor, QColor(255, 128, 15));
}

TEST_F(EditingTest, PlainReturnIsTheTextAreasOwn) {
    Put(body, "- item|");
    QTest::keyClick(body, Qt::Key_Return);
    EXPECT_EQ(body->toPlainText(), "- item\n");
}

TEST_F(EditingTest, CancelledColourChangesNothing) {
    EditorServices::Get().ChooseColor = [](QWidget*, const QColor&) {
        return std::optional<QColor>();
    };
    Put(body, "a|");
    // The count is compared as well as the text, because a snapshot taken before the dialog would
    // leave an undo step that changes nothing.
    const int before = editing->History().Count();
    editing->_MarkdownSelectColor_Action();
    EXPECT_EQ(Show(body), "a|");
    EXPECT_EQ(editing->History().Count(), before);
}

TEST_F(EditingTest, PasteAsTableWithoutTextIsNotHandled) {
    int shown = 0;
    EditorServices::Get().ShowTableEditor =
        [&](QWidget*, const std::optional<EditCommands::PastedTable>&) { ++shown; };
    // The clipboard is shared by the whole program, and another test may have left text on it.
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(editing->_EditPasteAsTable_Action());
    EXPECT_EQ(shown, 0);
}

// ---- The double-click lookup ----

TEST_F(EditingTest, DoubleClickOnLinkOpensTheDialog) {
    std::optional<EditorServices::LinkDialogRequest> opened;
    EditorServices::Get().ShowLinkDialog =
        [&](QWidget*, const EditorServices::LinkDialogRequest& r) { opened = r; };
    // Time is in milliseconds and moves only when the test adds to it, since the clock reads now
    // by reference. That lets a press fall exactly on either side of the limit.
    double now = 10000;
    editing->Clock = [&] { return now; };
    Put(body, "see [li|nk](http://x) end");
    EXPECT_FALSE(editing->MouseDown(body)); // the first press
    now += 399;
    EXPECT_TRUE(editing->MouseDown(body)); // the second, within 400 ms
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->Kind, EditCommands::MarkupKind::Link);
    EXPECT_EQ(opened->Label, "link");
    EXPECT_EQ(opened->URL, std::optional<QString>("http://x"));
    EXPECT_TRUE(opened->HideUpload);
    // The caret stood inside the label. The lookup widens the selection to the entire markup,
    // address included.
    EXPECT_EQ(Show(body), "see {[link](http://x)} end");

    // Slower than 400 ms is no double-click.
    opened.reset();
    Put(body, "![a|lt](i.png)");
    // A long pause makes the next press the first of a new pair. The press 400 ms after it is just
    // too late, since the limit itself does not count, but it becomes a first press in turn: the
    // one 100 ms later completes the double-click.
    now += 1000;
    EXPECT_FALSE(editing->MouseDown(body));
    now += 400;
    EXPECT_FALSE(editing->MouseDown(body));
    EXPECT_FALSE(opened);
    now += 100;
    EXPECT_TRUE(editing->MouseDown(body));
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->ImageLayout);
}

TEST_F(EditingTest, RealDoubleClickCountsTheSecondPress) {
    int opened = 0;
    EditorServices::Get().ShowLinkDialog = [&](QWidget*, const EditorServices::LinkDialogRequest&) {
        ++opened;
    };
    Put(body, "see [link](http://x) end");
    QTextCursor c(body->document());
    // Position 6 lies between the l and the i of "link", inside the label. cursorRect is measured
    // in the viewport, so the mouse events go to the viewport too.
    c.setPosition(6);
    const QPoint at = body->cursorRect(c).center();
    // What a double-click delivers: a press, a release, then the second
    // press as a double-click event.
    QTest::mousePress(body->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(body->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(body->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(opened, 1);
    // The text area would by itself select one word on a double-click. The whole markup has to be
    // selected once the event is over.
    EXPECT_EQ(body->textCursor().selectedText(), "[link](http://x)");
}

// ---- Link, image and capture commands ----

TEST_F(EditingTest, InsertLinkTakesTheSelectionAndNamesAnotherServer) {
    std::optional<EditorServices::LinkDialogRequest> opened;
    EditorServices::Get().ShowLinkDialog =
        [&](QWidget*, const EditorServices::LinkDialogRequest& r) { opened = r; };
    app->Endpoint = "https://a.example/mt-data-api.cgi";
    // The selected text becomes the label. There is no address to pass on, so URL stays empty and
    // the dialog is asked for its cue.
    Put(body, "a {text} b");
    editing->InsertLink();
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->Label, "text");
    EXPECT_FALSE(opened->URL);
    EXPECT_TRUE(opened->LinkTextCue);
    EXPECT_FALSE(opened->HideUpload);
    EXPECT_TRUE(opened->OtherServer.isEmpty()); // no settings object: the current server

    delete editor.data();
    // This endpoint differs from app->Endpoint, so the request names it in OtherServer. The one
    // set further down differs only in letter case and counts as the current server.
    hooks.Endpoint = [] { return std::optional<QString>("https://B.example/mt-data-api.cgi"); };
    MakeEditor();
    editing->InsertLink();
    EXPECT_FALSE(opened->HideUpload); // Upload stays and says why it uploads nothing
    EXPECT_EQ(opened->OtherServer, "https://B.example/mt-data-api.cgi");
    hooks.Endpoint = [] { return std::optional<QString>("HTTPS://A.example/mt-data-api.cgi"); };
    delete editor.data();
    MakeEditor();
    editing->InsertLink();
    EXPECT_FALSE(opened->HideUpload);
    EXPECT_TRUE(opened->OtherServer.isEmpty());
    // The endpoint was set on app, which outlives the editors made here.
    app->Endpoint.clear();
}

TEST_F(EditingTest, ImageSheetLeavesOutOgImageWithoutTheField) {
    QList<bool> withOG;
    EditorServices::Get().ShowImageSheet = [&](QWidget*, const QString&, bool og) { withOG << og; };
    editing->InsertImage();
    delete editor.data();
    // The first editor had no name for this field and got false. The new one has a name and gets
    // true.
    hooks.OGImageCF = [] { return QStringLiteral("og_image"); };
    MakeEditor();
    // Segment 2 of the toolbar leads to the same sheet as InsertImage, so one list records both
    // calls.
    editing->ActionsControls_Action(2);
    EXPECT_EQ(withOG, (QList<bool>{false, true}));
}

TEST_F(EditingTest, CaptureContinuesWhenItEndsWithTheSheetOnlyForAFile) {
    QStringList sheets;
    EditorServices::Get().ShowImageSheet = [&](QWidget*, const QString& file, bool) {
        sheets << file;
    };
    // Holds the callback of a running capture, so the test decides when the capture ends and what
    // file it gives.
    CaptureDone pending;
    app->EntryPoints.GetCapture = [&](QWidget*, CaptureDone done) { pending = std::move(done); };
    previews = 0;
    editing->ActionsControls_Action(3);
    // Nothing happens until the capture ends.
    EXPECT_TRUE(sheets.isEmpty());
    EXPECT_EQ(previews, 0);
    ASSERT_TRUE(pending);
    // std::exchange empties pending before the callback runs. The next ASSERT_TRUE(pending)
    // therefore proves that a new capture has started. An empty path opens no sheet, but the
    // preview is still refreshed.
    std::exchange(pending, nullptr)(QString());
    EXPECT_TRUE(sheets.isEmpty());
    EXPECT_GE(previews, 1);

    editing->ActionsControls_Action(3);
    ASSERT_TRUE(pending);
    std::exchange(pending, nullptr)(QStringLiteral("/tmp/shot.png"));
    EXPECT_EQ(sheets, QStringList{QStringLiteral("/tmp/shot.png")});

    // An editor closed while its capture runs is left alone.
    editing->ActionsControls_Action(3);
    ASSERT_TRUE(pending);
    delete editor.data();
    // The callback outlives its editor. Called now it must do nothing, so the count of sheets
    // stays at 1.
    std::exchange(pending, nullptr)(QStringLiteral("/tmp/late.png"));
    EXPECT_EQ(sheets.size(), 1);
    app->EntryPoints = AppEntryPoints();
}

TEST_F(EditingTest, ToolbarEscapeAndMenuRows) {
    app->EntryPoints.EscapeMarkdown = [](QString t) { return t.replace("*", "\\*"); };
    Put(body, "a|*b");
    const int before = editing->History().Count();
    editing->ActionsControls_Action(6); // no selection: nothing at all
    EXPECT_EQ(editing->History().Count(), before);
    Put(body, "{a*b}");
    editing->ActionsControls_Action(6);
    EXPECT_EQ(Show(body), "{a\\*b}");

    Put(body, "x|");
    // Counts the snapshots before the title rows are chosen. The heading menu adds one for its
    // title row, the list menu adds none.
    const int snapshots = editing->History().Count();
    editing->HeadingBevelButton_Action(0); // the title row: one snapshot, no change
    EXPECT_EQ(editing->History().Count(), snapshots + 1);
    EXPECT_EQ(Show(body), "x|");
    editing->ListBevelButton_Action(0);
    EXPECT_EQ(editing->History().Count(), snapshots + 1);
    // The row number is the heading level, so row 3 gives three number signs.
    editing->HeadingBevelButton_Action(3);
    EXPECT_EQ(Show(body), "### |x");
    Put(body, "{a\nb\nc}");
    // Each selected line gets "1." and not a rising number. The caret ends behind the last line,
    // where the next command puts its pair of backticks.
    editing->ListBevelButton_Action(4);
    EXPECT_EQ(Show(body), "1. a\n1. b\n1. c|");
    editing->OtherListBevelButton_Action(2);
    EXPECT_EQ(Show(body), "1. a\n1. b\n1. c`|`");
    // Two spaces and a line break go in before the selected w. With the space already behind the
    // a, that makes three spaces at the end of the line, and the selection shrinks to a caret
    // before the w.
    Put(body, "a {w}");
    editing->ActionsControls_Action(4);
    EXPECT_EQ(Show(body), "a   \n|w");
    app->EntryPoints = AppEntryPoints();
}

// ---- File drops ----

class DropTest : public EditingTest {
protected:
    // The folder and everything File() puts in it are deleted with the fixture, so each test
    // starts with an empty one.
    QTemporaryDir dir;
    // One entry for each call of UploadItems, holding the files of that call. Its size is the
    // number of uploads, not of files.
    QList<QStringList> uploads;
    int ends = 0;
    int begins = 0;
    // The values passed to ShowProgressWheel in their order, so a wheel that is shown and hidden
    // again reads true, false.
    QList<bool> wheel;

    // The hooks are filled in before the base SetUp, so the editor it makes has them from the
    // start. The blog id is a number in the hook and reaches the upload as text, which the
    // expectation on "7" checks.
    void SetUp() override {
        hooks.ShowProgressWheel = [this](bool shown) { wheel << shown; };
        hooks.BlogID = [] { return 7; };
        EditingTest::SetUp();
        EditorServices::Get().UploadItems = [this](const QStringList& files, QWidget*,
                                                   const QString& blogID,
                                                   const std::function<void()>& ended) {
            EXPECT_EQ(blogID, "7");
            uploads << files;
            // Ends the upload within the call, so a test can check the results as soon as Drop
            // returns.
            ended();
        };
        EditorServices::Get().EndUpload = [this] { ++ends; };
        EditorServices::Get().BeginUpload = [this] { ++begins; };
    }
    // Creates an empty file in dir and returns its path. The QFile closes it on leaving the
    // function.
    QString File(const QString& name) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return path;
    }
    // Plays a whole drop: the enter event first, which has to be accepted before Qt would deliver
    // a drop, then the drop itself. Both go to the viewport, where the mouse would be.
    void Drop(const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        // A text edit would normally insert text that comes with a drop, so this string would show
        // up if the files were not handled first.
        data.setText(QStringLiteral("should never be inserted"));
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(body->viewport(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(body->viewport(), &drop);
    }
};

TEST_F(DropTest, FilesAreUploadedAndNeverInsertedAsText) {
    Put(body, "text|");
    // The focus is put in the other area on purpose: a drop on the body has to work without it.
    more->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editing->FocusedTextArea() == more; }))
        << "the extended area never took the focus";
    const QString a = File("a.png"), b = File("b.txt"), c = File("c.pdf");
    // A later item that is no file is passed over.
    Drop({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b), QUrl("https://example.test/x"),
          QUrl::fromLocalFile(c)});
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(uploads.at(0), (QStringList{a, b, c}));
    EXPECT_EQ(body->toPlainText(), "text");
    // The wheel is shown once and hidden once, and BeginUpload runs once for the drop, not once
    // for each of its three files.
    EXPECT_EQ(wheel, (QList<bool>{true, false}));
    EXPECT_EQ(begins, 1);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(DropTest, AFolderStopsTheWholeDrop) {
    QDir(dir.path()).mkdir("folder");
    // A symbolic link to the folder. It has to be refused like the folder itself, so the check
    // must follow links.
    QFile::link(dir.filePath("folder"), dir.filePath("link"));
    for (const char* name : {"folder", "link"}) {
        errors.clear();
        // The good file comes first, which shows that the items are checked before any upload
        // starts.
        Drop({QUrl::fromLocalFile(File("a.png")), QUrl::fromLocalFile(dir.filePath(name))});
        EXPECT_TRUE(uploads.isEmpty());
        EXPECT_EQ(errors, QStringList{App::kErrorIsDirectry()});
    }
    // One EndUpload for each of the two refused drops. The wheel was never shown, so it is not
    // hidden either.
    EXPECT_EQ(ends, 2);
    EXPECT_TRUE(wheel.isEmpty());
}

TEST_F(DropTest, AFirstItemThatIsNoFileIsAnError) {
    // An address that is no file is passed over when it follows files, as above. In first place it
    // ends the drop with an error.
    Drop({QUrl("https://example.test/page")});
    EXPECT_EQ(errors, QStringList{App::kErrorMessage()});
    EXPECT_EQ(begins, 0);
    EXPECT_TRUE(uploads.isEmpty());
}

// A drop goes through the current settings: an editor opened with another
// server's settings refuses it as its image sheet does, instead of uploading
// to the other server's blog of its id.
TEST_F(DropTest, AnEditorOfAnotherServerTakesNoFile) {
    const QString saved = app->Endpoint;
    app->Endpoint = QStringLiteral("http://now.example/cgi-bin/mt/mt-data-api.cgi");
    const QString former = QStringLiteral("http://before.example/cgi-bin/mt/mt-data-api.cgi");
    struct Case {
        const char* Name;
        std::optional<QString> Endpoint;
        bool Uploaded;
    };
    // The second case differs from the current endpoint only in letter case and is accepted. The
    // third has no endpoint of its own and goes by the current settings.
    for (const Case& c : {Case{"another server", former, false},
                          Case{"the same server", app->Endpoint.toUpper(), true},
                          Case{"no settings of its own", std::nullopt, true}}) {
        delete editor.data();
        hooks.Endpoint = [&c] { return c.Endpoint; };
        MakeEditor();
        // The loop runs inside one test, so the records of the case before have to be emptied by
        // hand.
        uploads.clear();
        errors.clear();
        begins = 0;
        Drop({QUrl::fromLocalFile(File("a.png"))});
        EXPECT_EQ(uploads.size(), c.Uploaded ? 1 : 0) << c.Name;
        EXPECT_EQ(begins, c.Uploaded ? 1 : 0) << c.Name;
        EXPECT_EQ(errors, c.Uploaded
                              ? QStringList()
                              : QStringList{App::Translate(App::kErrorImageOtherServer(), former)})
            << c.Name;
    }
    app->Endpoint = saved;
}

TEST_F(DropTest, AnEditorClosedDuringTheUploadIsLeftAlone) {
    EditorServices::Get().UploadItems = [this](const QStringList&, QWidget*, const QString&,
                                               const std::function<void()>& ended) {
        // deleteLater() alone would wait for the event loop. Sending the posted DeferredDelete
        // events deletes the editor right here, in the middle of its own upload, and ended() then
        // runs without it.
        editor->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ended();
    };
    previews = 0;
    Drop({QUrl::fromLocalFile(File("a.png"))});
    EXPECT_TRUE(editor.isNull());
    // The wheel is not told to hide and the preview is not refreshed, since both belong to the
    // editor that is gone.
    EXPECT_EQ(wheel, QList<bool>{true});
    EXPECT_EQ(previews, 0);
}

// ---- The preview follows the caret ----

TEST_F(EditingTest, PreviewFollowsTheCaretAtTheEnds) {
    QList<EditCommands::PreviewScroll> scrolls;
    delete editor.data();
    hooks.ScrollPreview = [&](EditCommands::PreviewScroll s) { scrolls << s; };
    MakeEditor();
    // With 100 characters each position is also a percentage of the text: 50 asks for no scroll,
    // 71 for the bottom and 10 for the top.
    Put(body, QString(100, QChar('x')) + "|");
    // Put places the caret as well, which may have been recorded already.
    scrolls.clear();
    for (const int pos : {50, 71, 10, 10}) {
        QTextCursor c(body->document());
        c.setPosition(pos);
        body->setTextCursor(c);
    }
    // The unchanged caret does nothing.
    EXPECT_EQ(scrolls, (QList<EditCommands::PreviewScroll>{EditCommands::PreviewScroll::None,
                                                           EditCommands::PreviewScroll::Bottom,
                                                           EditCommands::PreviewScroll::Top}));
}

// ---- Find window ----

TEST_F(EditingTest, FindWindowFlow) {
    FindWindow* find = FindWindow::Instance();
    EXPECT_EQ(find->size(), QSize(420, 120));
    EXPECT_EQ(find->windowTitle(), "Find & Replace");
    EXPECT_TRUE(find->FindField()->text().isEmpty());
    EXPECT_FALSE(find->FindButton()->isEnabled());
    find->FindField()->setText("a");
    EXPECT_TRUE(find->FindButton()->isEnabled());
    find->FindField()->clear();
    EXPECT_TRUE(find->ReplaceAllButton()->isEnabled()); // stays enabled

    Put(body, "|Alpha beta ALPHA");
    find->FindField()->setText("alpha");
    find->FindButton()->click();
    EXPECT_EQ(Show(body), "{Alpha} beta ALPHA");
    find->FindButton()->click();
    EXPECT_EQ(Show(body), "Alpha beta {ALPHA}");
    // No match follows the last one and the search does not start again from the top: it beeps and
    // leaves the selection alone.
    find->FindButton()->click();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(Show(body), "Alpha beta {ALPHA}");

    // The selected "two" is not the find text. The button replaces whatever is selected and then
    // searches on from there, so the first "one" stays as it is.
    Put(body, "one {two} one");
    find->FindField()->setText("one");
    find->ReplaceField()->setText("1");
    find->ReplaceAndFindButton()->click();
    EXPECT_EQ(Show(body), "one 1 {one}");
    ASSERT_TRUE(editing->_EditUndo_Action());
    EXPECT_EQ(body->toPlainText(), "one two one");

    // The caret stands between the two words, so Replace All has to reach back before it. The new
    // text matches the find text when case is ignored, and yet each place is replaced only once.
    Put(body, "Cat |cat");
    find->FindField()->setText("cat");
    find->ReplaceField()->setText("CAT");
    find->ReplaceAllButton()->click();
    EXPECT_EQ(body->toPlainText(), "CAT CAT");
    find->FindField()->setText("");
    beeps = 0;
    find->ReplaceAllButton()->click(); // an empty find text: a beep, no loop
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(body->toPlainText(), "CAT CAT");

    // Reopened, it shows the last texts; Find Next works without it.
    find->FindField()->setText("cat");
    find->close();
    // The closed window is deleted by a posted event. Sending it now makes Existing() null, so the
    // search below has to take its text from somewhere other than the window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(FindWindow::Existing(), nullptr);
    Put(body, "|x cat");
    EXPECT_TRUE(editing->_EditFindNext_Action());
    EXPECT_EQ(Show(body), "x {cat}");
    find = FindWindow::Instance();
    EXPECT_EQ(find->FindField()->text(), "cat");
    EXPECT_EQ(find->ReplaceField()->text(), "CAT");
    EXPECT_TRUE(find->FindButton()->isEnabled());
    // Asking again gives the same window and not a second one.
    EXPECT_EQ(FindWindow::Instance(), find);

    // No editor: every button beeps.
    WindowMenu()->RemoveAll();
    beeps = 0;
    find->FindButton()->click();
    find->ReplaceAndFindButton()->click();
    find->ReplaceAllButton()->click();
    EXPECT_EQ(beeps, 3);
    find->close();
}

TEST_F(EditingTest, FindShowsTheFoundLine) {
    QString text;
    for (int i = 0; i < 300; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    Put(body, "|" + text + "needle");
    // The needle comes after 300 lines while the caret is at the top, so the position checked
    // below can only come from the search scrolling to it. The capitals show again that case is
    // ignored.
    ASSERT_TRUE(editing->SearchForward("NEEDLE"));
    EXPECT_GT(body->ScrollPosition(), 250);
}

// ---- Spelling ----

TEST_F(EditingTest, MisspelledWordsAreUnderlined) {
    if (SpellHighlighter::DictionaryFor("en_US").isEmpty())
        GTEST_SKIP() << "no en_US dictionary installed";
    // A language without a dictionary falls back to the English one.
    EXPECT_EQ(SpellHighlighter::DictionaryFor("xx_YY"), SpellHighlighter::DictionaryFor("en_US"));
    ASSERT_TRUE(body->Spelling()->Available());
    body->setPlainText("a speling mistake at http://exampel.test/wrongg");
    // Runs the whole check at once, so the formats can be read right after it.
    body->Spelling()->rehighlight();
    // The highlighter puts its underlines in the layout of a block and not in the text's own
    // formats. The text is one line, so the first block holds them all. The two misspelt words in
    // the address must not be among them.
    const QList<QTextLayout::FormatRange> formats =
        body->document()->firstBlock().layout()->formats();
    QStringList underlined;
    for (const auto& f : formats)
        if (f.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
            underlined << body->toPlainText().mid(f.start, f.length);
    EXPECT_EQ(underlined, QStringList{"speling"});
    EXPECT_TRUE(body->Spelling()->Suggestions("speling").contains("spelling"));
}

// Only words the dictionary's language can judge are checked: Japanese beside
// an English dictionary is not, even run together with English letters.
TEST_F(EditingTest, WordsOfAnotherWritingSystemAreNotChecked) {
    if (SpellHighlighter::DictionaryFor("en_US").isEmpty())
        GTEST_SKIP() << "no en_US dictionary installed";
    body->setPlainText(
        QString::fromUtf8("テスト 日本語の文章です。 Helo 日本語でwrold, Привет speling"));
    body->Spelling()->rehighlight();
    QStringList underlined;
    for (const auto& f : body->document()->firstBlock().layout()->formats())
        if (f.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
            underlined << body->toPlainText().mid(f.start, f.length);
    // The word "wrold" follows Japanese characters without a space and is still cut out and
    // checked alone. The Russian word is left unmarked like the Japanese ones.
    EXPECT_EQ(underlined, QStringList({"Helo", "wrold", "speling"}));
    EXPECT_FALSE(body->Spelling()->IsMisspelled(QString::fromUtf8("日本語")));
    EXPECT_TRUE(body->Spelling()->IsMisspelled("wrold"));
}

// Only prose is checked: tag names and attributes of inserted HTML, entities,
// code, link destinations and addresses are not words of the text.
TEST_F(EditingTest, MarkupCodeAndAddressesAreNotChecked) {
    if (SpellHighlighter::DictionaryFor("en_US").isEmpty())
        GTEST_SKIP() << "no en_US dictionary installed";
    // Nearly every kind of markup here holds a misspelling, such as strcpyy in inline code, mian
    // in the fenced block and pathh in the reference. Only words of the prose may be reported.
    body->setPlainText("<table class=\"tbl\"><tr><th>Nmae</th></tr>\n"
                       "<tr><td>x&nbsp;y</td></tr></table>\n"
                       "Use `strcpyy` with [a linkk text](http://exampel.test/wrongg \"Titel\").\n"
                       "```\n"
                       "int mian() { retrun 0; }\n"
                       "```\n"
                       "[ref]: https://exampel.test/pathh\n"
                       "Mail melodyy@exampel.test or <https://exampel.test/x>, speling.");
    body->Spelling()->rehighlight();
    QStringList underlined;
    // The start of a format counts from the beginning of its block, so the words are cut from the
    // text of that block and not from the whole document.
    for (QTextBlock block = body->document()->firstBlock(); block.isValid(); block = block.next())
        for (const auto& f : block.layout()->formats())
            if (f.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
                underlined << block.text().mid(f.start, f.length);
    // The title in quotes behind the link's address is prose and is checked, while the address
    // before it is not.
    EXPECT_EQ(underlined, QStringList({"Nmae", "linkk", "Titel", "speling"}));
}

} // namespace
