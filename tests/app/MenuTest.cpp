#include "tests/app/AppFixture.h"

#include "app/AboutWindow.h"
#include "settings/RecentItems.h"
#include "tests/support/UrlCatcher.h"
#include "tests/support/Waits.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSet>
#include <QTextEdit>
#include <QUrl>

namespace {

using MenuTest = AppTest;

TEST_F(MenuTest, BarHoldsSixMenusAndUniqueNames) {
    const QList<MenuItem*>& menus = app->MenuBar()->Menus();
    QStringList names;
    for (MenuItem* menu : menus)
        names.append(menu->Name);
    EXPECT_EQ(names, (QStringList{"FileMenu", "EditMenu", "MarkdownMenu", "Panels", "WIndowMenu",
                                  "HelpMenu"}));
    EXPECT_EQ(WindowMenu()->Count(), 0);

    // Every name differs from every other, also ignoring case, apart from the
    // property-window set.
    QSet<QString> seen;
    int count = 0;
    for (MenuItem* item : app->MenuBar()->AllItems()) {
        ++count;
        EXPECT_FALSE(seen.contains(item->Name.toLower())) << item->Name.toStdString();
        seen.insert(item->Name.toLower());
    }
    // 100 items, and three separators around the items that Linux desktops
    // show in the File and Help menus rather than in an application menu.
    EXPECT_EQ(count, 103);
    // Accessors find items ignoring case, and nothing for a missing member.
    EXPECT_EQ(MenuItemNamed(QStringLiteral("aboutme")), MenuItemNamed(QStringLiteral("AboutMe")));
    EXPECT_NE(MenuWindowPropertiesItem(0), nullptr);
    EXPECT_EQ(MenuWindowPropertiesItem(7), nullptr);
}

TEST_F(MenuTest, ShortcutsMapToLinuxKeysWithoutClashes) {
    const struct {
        const char* item;
        const char* keys;
    } cases[] = {
        {"FileQuit", "Ctrl+Q"},
        {"EditUndo", "Ctrl+Z"},
        {"EditRedo", "Ctrl+Shift+Z"},
        {"FileCloseAll", "Ctrl+Alt+W"},
        {"PanelsShow", "Ctrl++"},
        {"PanelsHide", "Ctrl+-"},
        {"MarkdownUnorderedList", "Ctrl+U"},
        {"MarkdownInlineCode", "Ctrl+`"},
        // Moved off what desktops and text fields take.
        {"FileDeployEntry", "Ctrl+Alt+S"},
        {"MarkdownHEadingH3", "Ctrl+Alt+H"},
        {"MarkdownStrikethrough", "Ctrl+Shift+Backspace"},
        {"MarkdownOrderedList", "Ctrl+Alt+U"},
        {"FileQuickLook", "Ctrl+Shift+Y"},
    };
    for (const auto& c : cases) {
        MenuItem* item = MenuItemNamed(QString::fromLatin1(c.item));
        ASSERT_NE(item, nullptr) << c.item;
        EXPECT_EQ(item->Shortcut(), QKeySequence(QString::fromLatin1(c.keys))) << c.item;
    }
    QHash<QKeySequence, QString> owners;
    for (MenuItem* item : app->MenuBar()->AllItems()) {
        const QKeySequence keys = item->Shortcut();
        if (keys.isEmpty())
            continue;
        EXPECT_FALSE(keys[0].keyboardModifiers() & Qt::MetaModifier) << item->Name.toStdString();
        EXPECT_NE(keys, QKeySequence(QStringLiteral("Ctrl+Backspace")));
        EXPECT_FALSE(owners.contains(keys))
            << item->Name.toStdString() << " and " << owners.value(keys).toStdString();
        owners.insert(keys, item->Name);
    }
}

// A text field that has the focus takes its own keys first; only the standard
// editing commands may share them (the field then does the same thing).
TEST_F(MenuTest, TextFieldsTakeNoMenuShortcutButTheEditingOnes) {
    const QStringList editing{"EditUndo", "EditRedo",  "EditCut",
                              "EditCopy", "EditPaste", "EditSelectAll"};
    QLineEdit line;
    QTextEdit text;
    QPlainTextEdit plain;
    QWidget* fields[] = {&line, &text, &plain};
    for (MenuItem* item : app->MenuBar()->AllItems()) {
        const QKeySequence keys = item->Shortcut();
        if (keys.isEmpty() || editing.contains(item->Name))
            continue;
        for (QWidget* field : fields) {
            QKeyEvent override(QEvent::ShortcutOverride, keys[0].key(),
                               keys[0].keyboardModifiers());
            override.ignore();
            QApplication::sendEvent(field, &override);
            EXPECT_FALSE(override.isAccepted())
                << item->Name.toStdString() << " " << keys.toString().toStdString() << " in "
                << field->metaObject()->className();
        }
    }
}

TEST_F(MenuTest, WindowsBuildTheirBarFromTheSharedItems) {
    QWidget* window = MakeWindow();
    QMenuBar* bar = app->BuildMenuBar(window);
    // The items are the shared actions: one state for every window.
    auto* file = bar->findChild<QMenu*>(QStringLiteral("FileMenu"));
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->actions().contains(FileSave()->Action()));
    // Members added later show in every built menu. An empty Window menu
    // would open nothing: its title is off until it lists an editor.
    QMenu* windowMenu = bar->findChild<QMenu*>(QStringLiteral("WIndowMenu"));
    ASSERT_NE(windowMenu, nullptr);
    EXPECT_TRUE(windowMenu->actions().isEmpty());
    EXPECT_FALSE(windowMenu->menuAction()->isEnabled());
    QAction* windowTitle = bar->actions().at(3);
    EXPECT_EQ(windowTitle->menu(), windowMenu);
    EXPECT_FALSE(windowTitle->isEnabled());
    app->EnableMenuItems();
    EXPECT_FALSE(windowTitle->isEnabled());
    StandInWindow* editor = MakeWindow(QStringLiteral("Entry"));
    app->AddWindowMenuItem(editor);
    ASSERT_EQ(windowMenu->actions().size(), 1);
    EXPECT_EQ(windowMenu->actions().first()->text(), QStringLiteral("Entry"));
    EXPECT_TRUE(windowTitle->isEnabled());
    delete editor;
    EXPECT_TRUE(windowMenu->actions().isEmpty());
    EXPECT_FALSE(windowTitle->isEnabled());
}

// Each window's bar carries the menus of its kind: the Markdown menu and the
// entry's items only an editor's, Quick Look only the list windows'. What a
// bar leaves out is out of reach of its window's keys too.
TEST_F(MenuTest, EachWindowsBarCarriesTheMenusOfItsKind) {
    const QStringList editorOnly = {"MarkdownMenu",     "MarkdownStrong",
                                    "FileStatus",       "FileStatusDraft",
                                    "FileMetaData",     "FileCalendar",
                                    "FileViewPage",     "FileEditEntry",
                                    "FilePageSetUp",    "FilePrint",
                                    "EditPasteAsTable", "ColumnSeparator",
                                    "PanelsShowBody",   "PanelsToggleBodyExtended"};
    const QStringList listOnly = {"FileQuickLook", "QLSeparator"};
    const QStringList everywhere = {"FileSave",       "FileDeployEntry", "EditUndo",
                                    "PanelsMinimize", "WIndowMenu",      "AboutMe"};
    const struct {
        WindowRole role;
        bool editor, list;
    } cases[] = {{WindowRole::Editor, true, false},
                 {WindowRole::EntryList, false, true},
                 {WindowRole::AssetManager, false, true},
                 {WindowRole::Preferences, false, false},
                 {WindowRole::Other, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.role));
        StandInWindow* window = MakeWindow();
        app->SetWindowRole(window, c.role);
        app->BuildMenuBar(window);
        const QStringList carried = BarItems(window, false);
        for (const QString& name : editorOnly)
            EXPECT_EQ(carried.contains(name), c.editor) << name.toStdString();
        for (const QString& name : listOnly)
            EXPECT_EQ(carried.contains(name), c.list) << name.toStdString();
        for (const QString& name : everywhere)
            EXPECT_TRUE(carried.contains(name)) << name.toStdString();

        // Metadata's keys reach the window's handler only where the bar has it.
        int runs = 0;
        app->AddMenuHandler(window, QStringLiteral("FileMetaData"), [&runs] {
            ++runs;
            return true;
        });
        Activate(window);
        QTest::keyClick(window, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(runs, c.editor ? 1 : 0);
        delete window;
    }
}

// A command that no one in front handles is offered disabled, so it does not
// look as if it worked; the window's own, the application's, the focused
// field's editing commands and the Window menu's rows are offered.
TEST_F(MenuTest, OnlyCommandsThatReachAHandlerAreOffered) {
    StandInWindow* window = MakeWindow();
    app->BuildMenuBar(window);
    Activate(window);
    app->EnableMenuItems();
    EXPECT_FALSE(MenuItemNamed(QStringLiteral("FileSaveAs"))->Enabled());
    EXPECT_FALSE(MenuItemNamed(QStringLiteral("EditFind"))->Enabled());
    EXPECT_TRUE(MenuItemNamed(QStringLiteral("AboutME"))->Enabled());
    EXPECT_TRUE(MenuItemNamed(QStringLiteral("EditCopy"))->Enabled());
    EXPECT_TRUE(MenuItemNamed(QStringLiteral("EditMenu"))->Enabled());

    // Bound under another letter case than the item's name.
    app->AddMenuHandler(window, QStringLiteral("FILESAVEAS"), [] { return true; });
    StandInWindow* editor = MakeWindow(QStringLiteral("Entry"));
    app->AddWindowMenuItem(editor);
    Activate(window);
    app->EnableMenuItems();
    EXPECT_TRUE(MenuItemNamed(QStringLiteral("FileSaveAs"))->Enabled());
    EXPECT_FALSE(MenuItemNamed(QStringLiteral("EditFind"))->Enabled());
    ASSERT_EQ(WindowMenu()->Count(), 1);
    EXPECT_TRUE(WindowMenu()->Item(0)->Enabled());
    delete editor;
}

// Bindings made by the tests on the application are kept for the run, so they
// count into a counter that outlives each test.
int& AppPreviewCount() {
    static int count = 0;
    return count;
}

TEST_F(MenuTest, CommandGoesToTheActiveWindowThenTheApplication) {
    static bool bound = false;
    if (!bound) {
        app->AddMenuHandler(nullptr, QStringLiteral("FilePreview"), [] {
            ++AppPreviewCount();
            return true;
        });
        bound = true;
    }
    AppPreviewCount() = 0;
    StandInWindow* window = MakeWindow();
    int windowCount = 0;
    bool windowHandles = true;
    // Bound under another letter case than the item's name.
    app->AddMenuHandler(window, QStringLiteral("FILEPREVIEW"), [&] {
        ++windowCount;
        return windowHandles;
    });
    Activate(window);
    MenuItemNamed(QStringLiteral("FilePreview"))->Event_Action();
    EXPECT_EQ(windowCount, 1);
    EXPECT_EQ(AppPreviewCount(), 0);

    windowHandles = false; // declined: the application answers
    MenuItemNamed(QStringLiteral("FilePreview"))->Event_Action();
    EXPECT_EQ(windowCount, 2);
    EXPECT_EQ(AppPreviewCount(), 1);

    StandInWindow* other = MakeWindow(); // active, without a binding
    Activate(other);
    MenuItemNamed(QStringLiteral("FilePreview"))->Event_Action();
    EXPECT_EQ(windowCount, 2);
    EXPECT_EQ(AppPreviewCount(), 2);
}

TEST_F(MenuTest, AboutItemReachesTheApplicationBoundUnderAnotherCase) {
    delete AboutWindow::Existing();
    MenuItemNamed(QStringLiteral("AboutMe"))->Action()->trigger(); // bound as "AboutME"
    ASSERT_NE(AboutWindow::Existing(), nullptr);
    EXPECT_TRUE(AboutWindow::Existing()->isVisible());
    delete AboutWindow::Existing();
}

TEST_F(MenuTest, StandardEditingCommandsActOnTheFocusedTextField) {
    QWidget* window = MakeWindow();
    auto* field = new QLineEdit(QStringLiteral("hello"), window);
    Activate(window);
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == field; }))
        << "the text field never took the focus";

    EXPECT_TRUE(app->DispatchMenuCommand(QStringLiteral("EditSelectAll")));
    EXPECT_EQ(field->selectedText(), QStringLiteral("hello"));
    EXPECT_TRUE(app->DispatchMenuCommand(QStringLiteral("EditCut")));
    EXPECT_EQ(field->text(), QString());
    EXPECT_TRUE(app->DispatchMenuCommand(QStringLiteral("EditPaste")));
    EXPECT_EQ(field->text(), QStringLiteral("hello"));
    field->setSelection(0, 2);
    EXPECT_TRUE(app->DispatchMenuCommand(QStringLiteral("EditClear")));
    EXPECT_EQ(field->text(), QStringLiteral("llo"));
    // Undo and Redo from the menu act as their keys do in the field.
    EXPECT_TRUE(app->DispatchMenuCommand(QStringLiteral("EditUndo")));
    EXPECT_EQ(field->text(), QStringLiteral("hello"));
    EXPECT_TRUE(app->DispatchMenuCommand(QStringLiteral("EditRedo")));
    EXPECT_EQ(field->text(), QStringLiteral("llo"));
    // A name nobody answers is not handled.
    EXPECT_FALSE(app->DispatchMenuCommand(QStringLiteral("MarkdownStrong")));
}

namespace {
// A control that answers the Select All key by choosing the menu command
// again, as a control whose own key handling goes back to the menus does; it
// stops by itself after a few rounds.
class EchoingControl : public QWidget {
public:
    using QWidget::QWidget;
    int Keys = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (!event->matches(QKeySequence::SelectAll))
            return QWidget::keyPressEvent(event);
        if (++Keys < 5)
            App()->DispatchMenuCommand(QStringLiteral("EditSelectAll"));
        event->accept();
    }
};
} // namespace

// An Edit command that comes back while it runs is not run again inside
// itself: the control gets the command's key once.
TEST_F(MenuTest, AnEditCommandThatComesBackWhileItRunsRunsOnce) {
    QWidget* window = MakeWindow();
    auto* control = new EchoingControl(window);
    control->setFocusPolicy(Qt::StrongFocus);
    Activate(window);
    control->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == control; }))
        << "the control never took the focus";

    EXPECT_TRUE(app->DispatchMenuCommand(QStringLiteral("EditSelectAll")));
    EXPECT_EQ(control->Keys, 1);
}

TEST_F(MenuTest, DisabledItemDoesNothingThroughItsShortcut) {
    StandInWindow* window = MakeWindow();
    app->BuildMenuBar(window);
    int saves = 0;
    app->AddMenuHandler(window, QStringLiteral("FileSave"), [&] {
        ++saves;
        return true;
    });
    Activate(window);

    // No editor active: the enabling that runs before the shortcut disables Save.
    FileSave()->SetEnabled(true);
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saves, 0);
    EXPECT_FALSE(FileSave()->Enabled());

    // An editor with unsaved changes: the same enabling turns it on in time.
    app->IsInEditEntry = true;
    app->IsActiveEditorSaveChanged = true;
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saves, 1);
}

TEST_F(MenuTest, EnablingFollowsTheWindowsAndTheEditorState) {
    StandInWindow* a = MakeWindow();
    StandInWindow* b = MakeWindow();
    b->show();
    a->show();
    a->hide(); // front window hidden, a later one visible
    app->Event_EnableMenuItems();
    EXPECT_TRUE(FileCloseAll()->Enabled());
    EXPECT_FALSE(PanelsMinimize()->Enabled());
    b->hide();
    b->show(); // shown again: in front
    app->Event_EnableMenuItems();
    EXPECT_TRUE(PanelsMinimize()->Enabled());
    b->hide(); // only hidden windows
    app->Event_EnableMenuItems();
    EXPECT_FALSE(FileCloseAll()->Enabled());
    EXPECT_FALSE(PanelsMinimize()->Enabled());

    const struct {
        bool inEditor, changed, deployBefore;
        bool save, deploy;
    } states[] = {
        {true, true, false, true, false}, // deploy left as the editor set it
        {true, true, true, true, true},     {true, false, true, false, true},
        {true, false, false, false, false}, {false, true, true, false, false},
    };
    for (const auto& s : states) {
        app->IsInEditEntry = s.inEditor;
        app->IsActiveEditorSaveChanged = s.changed;
        FileDeployEntry()->SetEnabled(s.deployBefore);
        app->Event_EnableMenuItems();
        EXPECT_EQ(FileSave()->Enabled(), s.save);
        EXPECT_EQ(FileDeployEntry()->Enabled(), s.deploy);
    }

    app->BlogID = QStringLiteral("1");
    app->Endpoint = QStringLiteral("http://127.0.0.1/mt-data-api.cgi");
    app->Username = QStringLiteral("melody");
    app->Password = QStringLiteral("secret");
    app->Event_EnableMenuItems();
    EXPECT_TRUE(PanelsListEntries()->Visible());
    EXPECT_TRUE(PanelsListEntries()->Enabled());
    EXPECT_TRUE(PanelsListImages()->Enabled());
    app->Password.clear();
    app->Event_EnableMenuItems();
    EXPECT_FALSE(PanelsListEntries()->Visible());
    EXPECT_FALSE(PanelsListEntries()->Enabled());
    EXPECT_TRUE(PanelsListImages()->Visible());
    EXPECT_FALSE(PanelsListImages()->Enabled());
}

TEST_F(MenuTest, PropertyWindowMembersShowTheSeparatorAndRunTheWatcher) {
    QList<bool> watcher;
    app->EntryPoints.SetWatcherTimer = [&](bool repeating) { watcher.append(repeating); };
    StandInWindow* props = MakeWindow(QStringLiteral("Properties of a.png"));
    auto* member = new MenuWindowProperties();
    EXPECT_EQ(member->Index, 1);
    member->SetText(props->windowTitle());
    member->Tag = QString::number(App::WindowHandle(props));
    app->Event_EnableMenuItems();
    EXPECT_TRUE(PropSeparator()->Visible());
    EXPECT_EQ(watcher.last(), true);

    // The member brings its window forward; a member of a gone window does nothing.
    EXPECT_TRUE(app->_MenuWindowProperties_Action(1));
    EXPECT_TRUE(props->isVisible());
    EXPECT_TRUE(app->_MenuWindowProperties_Action(9));

    Panels()->Remove(member);
    app->Event_EnableMenuItems();
    EXPECT_FALSE(PropSeparator()->Visible());
    EXPECT_EQ(watcher.last(), false);
}

// Window menu: stand-in editors whose body is their object name.
class WindowMenuTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        app->EntryPoints.EditorBodyText = [](QWidget* editor) { return editor->objectName(); };
        app->EntryPoints.GetTitleBody = [](const QString& text, bool) {
            QString title = text.section(QLatin1Char('\n'), 0, 0);
            while (title.startsWith(QLatin1Char('#')))
                title.remove(0, 1);
            return QStringList{title.trimmed()};
        };
    }
    StandInWindow* Editor(const QString& body) {
        StandInWindow* editor = MakeWindow(QStringLiteral("Untitled"));
        editor->setObjectName(body);
        app->AddWindowMenuItem(editor);
        return editor;
    }
    QStringList Captions() const {
        QStringList captions;
        for (int i = 0; i < WindowMenu()->Count(); ++i)
            captions.append(WindowMenu()->Item(i)->Text() +
                            (WindowMenu()->Item(i)->Checked() ? QStringLiteral(" *") : QString()));
        return captions;
    }
};

// A menu takes a single "&" for the mark of the next letter's key and shows
// the caption without it (QAction::iconText is what it shows).
TEST_F(WindowMenuTest, TitlesWithAnAmpersandKeepItInTheMenus) {
    const QTemporaryDir scratch;
    const QString document = scratch.filePath(QStringLiteral("Q&A.md"));
    WriteBytes(document, "# Q&A");
    app->SetRecentItem(document);
    ASSERT_GE(FileOpenRecent()->Count(), 1);
    EXPECT_EQ(FileOpenRecent()->Item(0)->Action()->iconText(), QStringLiteral("Q&A"));

    StandInWindow* editor = MakeWindow(QStringLiteral("Q&A[*]"));
    app->AddWindowMenuItem(editor); // listed by its window's title
    ASSERT_EQ(WindowMenu()->Count(), 1);
    EXPECT_EQ(WindowMenu()->Item(0)->Action()->iconText(), QStringLiteral("Q&A"));
    editor->setObjectName(QStringLiteral("# Tom & Jerry")); // then by its entry's title
    app->Event_EnableMenuItems();
    EXPECT_EQ(WindowMenu()->Item(0)->Action()->iconText(), QStringLiteral("Tom & Jerry"));
    SettingsStore::ClearRecentItems();
}

TEST_F(WindowMenuTest, ListsEditorsByTitleAndChecksTheActiveOne) {
    StandInWindow* first = Editor(QStringLiteral("## First entry\nmore text"));
    StandInWindow* second = Editor(QStringLiteral("Second"));
    app->ActiveWin = second;
    app->Event_EnableMenuItems();
    EXPECT_EQ(Captions(), (QStringList{"First entry", "Second *"}));
    EXPECT_EQ(app->ActiveWin, second);

    // The active editor goes: the first listed one takes its place.
    delete second;
    app->Event_EnableMenuItems();
    EXPECT_EQ(Captions(), (QStringList{"First entry *"}));
    EXPECT_EQ(app->ActiveWin, first);
}

TEST_F(WindowMenuTest, ActiveDocFallsBackToTheFirstListedEditor) {
    EXPECT_EQ(app->GetActiveDoc(), nullptr);
    StandInWindow* unlisted = MakeWindow(); // an editor made by the upload hand-off
    app->ActiveWin = unlisted;
    EXPECT_EQ(app->GetActiveDoc(), nullptr);
    EXPECT_EQ(app->ActiveWin, unlisted);

    StandInWindow* older = Editor(QStringLiteral("Older"));
    Editor(QStringLiteral("Newer"));
    EXPECT_EQ(app->GetActiveDoc(), older);
    EXPECT_EQ(app->ActiveWin, older);
    EXPECT_TRUE(WindowMenu()->Item(0)->Checked());
}

TEST_F(WindowMenuTest, CloseThisWindowRemovesOnlyTheListedEditor) {
    StandInWindow* listed = Editor(QStringLiteral("Listed"));
    StandInWindow* unlisted = MakeWindow();
    unlisted->show();
    app->CloseThisWindow(unlisted);
    EXPECT_EQ(WindowMenu()->Count(), 1);
    EXPECT_TRUE(unlisted->isVisible());

    listed->show();
    app->CloseThisWindow(listed);
    EXPECT_EQ(WindowMenu()->Count(), 0);
    EXPECT_EQ(listed->Closes, 1);
}

TEST_F(WindowMenuTest, ChoosingAnItemShowsItsEditor) {
    StandInWindow* editor = Editor(QStringLiteral("Entry"));
    ASSERT_FALSE(editor->isVisible());
    WindowMenu()->Item(0)->Action()->trigger();
    EXPECT_TRUE(editor->isVisible());
}

// Until the window libraries fill their entry points, their commands do
// nothing visible and never crash.
TEST_F(MenuTest, CommandsWithoutTheirWindowsDoNothingVisible) {
    UrlCatcher browser;
    const char* commands[] = {"AppPreferences",    "PanelsPreferences", "PanelsMinimize",
                              "FileNew",           "FileOpen",          "PanelsListEntries",
                              "PanelsListImages",  "FileCloseAll",      "PanelsBringAlltoFront",
                              "HelpMarkdownSyntax"};
    for (const char* command : commands) {
        EXPECT_TRUE(app->DispatchMenuCommand(QString::fromLatin1(command))) << command;
        for (QWidget* window : QApplication::topLevelWidgets())
            EXPECT_FALSE(window->isVisible())
                << command << " showed " << window->metaObject()->className();
    }
    EXPECT_TRUE(app->DispatchMenuCommand(QStringLiteral("MenuWindowProperties"), 3));
    // The syntax page goes to the browser, and only that.
    EXPECT_EQ(
        browser.Opened,
        QList<QUrl>{QUrl(QStringLiteral("https://daringfireball.net/projects/markdown/syntax"))});
}

struct ListEntriesCase {
    const char* blogID;
    int expectedBlogID;
};

void PrintTo(const ListEntriesCase& c, std::ostream* os) {
    *os << '"' << c.blogID << '"';
}

class ListEntries : public AppTest, public ::testing::WithParamInterface<ListEntriesCase> {};

TEST_P(ListEntries, OpensTheListFromTheSettingsOnceThenBringsItForward) {
    QList<EntryListRequest> requests;
    int shown = 0;
    app->EntryPoints.OpenEntryList = [&](const EntryListRequest& request) {
        requests.append(request);
        return true;
    };
    app->EntryPoints.ShowEntryList = [&] { ++shown; };
    app->BlogID = QString::fromLatin1(GetParam().blogID);
    app->BlogName = QStringLiteral("My Blog");
    app->Endpoint = QStringLiteral("http://127.0.0.1/mt/mt-data-api.cgi");
    app->ListWindowRef = 0;

    EXPECT_TRUE(app->_PanelsListEntries_Action());
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].Title, QStringLiteral("List Entries - My Blog"));
    EXPECT_EQ(requests[0].BlogID, GetParam().expectedBlogID);
    EXPECT_EQ(requests[0].BlogName, QStringLiteral("My Blog"));
    EXPECT_EQ(requests[0].EndPoint, app->Endpoint);
    EXPECT_EQ(shown, 0);

    // Once the list has been activated it is only brought forward.
    app->ListWindowRef = 1;
    EXPECT_TRUE(app->_PanelsListEntries_Action());
    EXPECT_EQ(requests.size(), 1);
    EXPECT_EQ(shown, 1);
    app->ListWindowRef = 0;
}

INSTANTIATE_TEST_SUITE_P(BlogIDs, ListEntries,
                         ::testing::Values(ListEntriesCase{"12", 12}, ListEntriesCase{"7th", 7},
                                           ListEntriesCase{"blog", 0}, ListEntriesCase{"", 0},
                                           ListEntriesCase{"-3", -3},
                                           ListEntriesCase{"99999999999", 2147483647},
                                           ListEntriesCase{"1e400", 0}));

// The manager names the blog it reads, which it keeps from its opening: the
// command leaves its title to it (a blog id saved since names another blog).
TEST_F(MenuTest, ListImagesLeavesTheAssetManagerItsOwnTitle) {
    StandInWindow* manager = MakeWindow(QStringLiteral("List Images - First"));
    int shown = 0;
    app->EntryPoints.AssetManager = [&]() -> QWidget* {
        ++shown;
        return manager;
    };
    app->BlogName = QStringLiteral("Second");
    EXPECT_TRUE(app->_PanelsListImages_Action());
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(manager->windowTitle(), QStringLiteral("List Images - First"));
}

TEST_F(MenuTest, CloseAllLeavesHiddenServiceWindowsAlone) {
    StandInWindow* refusing = MakeWindow();
    refusing->RefuseClose = true;
    refusing->show();
    StandInWindow* visible = MakeWindow();
    visible->show();
    StandInWindow* watcher = MakeWindow();
    app->SetWindowRole(watcher, WindowRole::Service);
    watcher->show();
    watcher->hide();
    StandInWindow* hiddenSettings = MakeWindow(); // holds queued uploads
    app->SetWindowRole(hiddenSettings, WindowRole::Preferences);

    EXPECT_TRUE(app->_FileCloseAll_Action());
    EXPECT_TRUE(refusing->isVisible()); // refused, and the walk went on
    EXPECT_EQ(visible->Closes, 1);
    EXPECT_EQ(watcher->Closes, 0);
    EXPECT_EQ(hiddenSettings->Closes, 0);
}

TEST_F(MenuTest, MinimizeTakesTheFrontmostEditorOnly) {
    StandInWindow* back = MakeWindow();
    app->SetWindowRole(back, WindowRole::Editor);
    back->show();
    StandInWindow* front = MakeWindow();
    app->SetWindowRole(front, WindowRole::Editor);
    front->show();
    StandInWindow* settings = MakeWindow();
    app->SetWindowRole(settings, WindowRole::Preferences);
    settings->show();

    EXPECT_TRUE(app->_PanelsMinimize_Action());
    EXPECT_TRUE(front->isMinimized());
    EXPECT_FALSE(back->isMinimized());
    EXPECT_FALSE(settings->isMinimized());
}

TEST_F(MenuTest, CloseAppPropsClosesThePropertyWindows) {
    StandInWindow* props = MakeWindow();
    props->show();
    app->PropertiesWindows.insert(QStringLiteral("12"), App::WindowHandle(props));
    app->PropertiesWindows.insert(QStringLiteral("13"), 424242); // a window long gone
    app->CloseAppProps();
    EXPECT_EQ(props->Closes, 1);
    EXPECT_FALSE(app->InPropsClosing);
    EXPECT_TRUE(app->PropertiesWindows.isEmpty());
}

// Where no browser is set (the test platform has none), the help links say
// so instead of doing nothing.
TEST_F(MenuTest, HelpLinksSayWhenNoBrowserOpensThem) {
    const QString page = QStringLiteral("https://daringfireball.net/projects/markdown/syntax");
    {
        UrlCatcher browser;
        EXPECT_TRUE(app->DispatchMenuCommand(QStringLiteral("HelpMarkdownSyntax")));
        EXPECT_EQ(browser.OpenedTexts(), QStringList{page});
        EXPECT_TRUE(prompts.isEmpty());
    }
    EXPECT_TRUE(app->DispatchMenuCommand(QStringLiteral("HelpMarkdownSyntax")));
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].Message, page + QStringLiteral(" could not be opened."));

    // The About window's link, given an address, goes the same way.
    AboutWindow* about = AboutWindow::Instance();
    QLabel* link = about->AboutURL();
    link->setText(QStringLiteral("https://vorn.test/"));
    about->AboutURL_MouseDown(link, 3, 3);
    ASSERT_EQ(prompts.size(), 2);
    EXPECT_EQ(prompts[1].Message, QStringLiteral("https://vorn.test/ could not be opened."));
    EXPECT_EQ(prompts[1].Parent, about);
    about->close();
}

TEST_F(MenuTest, RecentDocumentsAreListedOpenedAndCleared) {
    const QTemporaryDir scratch; // another run of the suites may be under way beside this one
    const QString document = scratch.filePath(QStringLiteral("vorn-recent-entry.md"));
    WriteBytes(document, "# Entry");
    QStringList opened;
    app->EntryPoints.OpenDocument = [&](const QString& path) { opened.append(path); };

    app->SetRecentItemMenu();
    EXPECT_FALSE(FileOpenRecent()->Visible());
    app->SetRecentItem(document);
    ASSERT_EQ(FileOpenRecent()->Count(), 3);
    EXPECT_TRUE(FileOpenRecent()->Visible());
    EXPECT_EQ(FileOpenRecent()->Item(0)->Text(), QStringLiteral("vorn-recent-entry"));
    EXPECT_TRUE(FileOpenRecent()->Item(1)->IsSeparator());
    EXPECT_EQ(FileOpenRecent()->Item(2)->Text(), QStringLiteral("Clear Menu"));

    FileOpenRecent()->Item(0)->Event_Action();
    EXPECT_EQ(opened, QStringList{QFileInfo(document).canonicalFilePath()});

    // A row whose link went after the menu was built does nothing.
    auto* row = qobject_cast<RecentMenuItem*>(FileOpenRecent()->Item(0));
    ASSERT_NE(row, nullptr);
    QFile::remove(row->RecentItem);
    row->Event_Action();
    EXPECT_EQ(opened.size(), 1);

    FileOpenRecent()->Item(2)->Event_Action();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(FileOpenRecent()->Visible());
    EXPECT_EQ(FileOpenRecent()->Count(), 0);
    EXPECT_TRUE(QDir(SettingsStore::RecentItemsFolder()).isEmpty());
    QFile::remove(document);
}

} // namespace
