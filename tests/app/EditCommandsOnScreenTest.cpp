// The Edit menu's commands with the keyboard focus on each kind of control of
// every window, on a real X server with a window manager (under xvfb-run with
// openbox), where the windows are active and their menu shortcuts live: each
// command, chosen from the menu and typed as its key, acts on the focused
// control as the control itself would or does nothing, and never comes back
// through the shortcuts as the same command without end. Select All in a list
// selects every row of the page.

#include "app/AboutWindow.h"
#include "app/App.h"
#include "assets/AssetManagerWindow.h"
#include "assets/AssetPreviewPanel.h"
#include "assets/Register.h"
#include "dialogs/Register.h"
#include "editor/EditEntry.h"
#include "editor/FindWindow.h"
#include "editor/Register.h"
#include "entrylist/EntryListWindow.h"
#include "entrylist/QuickLookWindow.h"
#include "entrylist/Register.h"
#include "imagesheet/Register.h"
#include "preferences/Preferences.h"
#include "preferences/Register.h"
#include "settings/AppSettings.h"
#include "tests/entrylist/ListFixture.h"
#include "tests/entrylist/OnScreenFixture.h"
#include "tests/support/StandInServer.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPictures.h"
#include "uploads/Register.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QProcess>
#include <QSet>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

#include <gtest/gtest.h>

namespace {

const AppTestSupport::AtStart kRegister([] {
    RegisterPreferencesWindow();
    RegisterEditorWindow();
    RegisterUploadPipeline();
    RegisterImageSheet();
    RegisterEntryListWindow();
    RegisterAssetManagerWindow();
    RegisterDialogsLibrary();
});

struct Command {
    const char* Name;
    QKeySequence::StandardKey Key;
};
const Command kCommands[] = {
    {"EditUndo", QKeySequence::Undo},
    {"EditRedo", QKeySequence::Redo},
    {"EditCut", QKeySequence::Cut},
    {"EditCopy", QKeySequence::Copy},
    {"EditPaste", QKeySequence::Paste},
    {"EditClear", QKeySequence::Delete},
    {"EditSelectAll", QKeySequence::SelectAll},
};

// Whether the control belongs to the window (or the sheet inside one) and not
// to a window that it opened.
bool Within(const QWidget* window, const QWidget* control) {
    return control && control->window() == window->window() &&
           (control == window || window->isAncestorOf(control));
}

// One control of each kind in the window (its own widgets, not those of the
// windows it opens), the window itself among them.
QList<QWidget*> OneOfEachKind(QWidget* window) {
    QList<QWidget*> controls{window};
    QSet<QByteArray> kinds;
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (!Within(window, child) || !child->isVisible() || !child->isEnabled() ||
            child->focusPolicy() == Qt::NoFocus || child->focusProxy())
            continue;
        if (!kinds.contains(child->metaObject()->className())) {
            kinds.insert(child->metaObject()->className());
            controls << child;
        }
    }
    return controls;
}

// The rows of a list that lets the user select several; -1 for any other control.
int RowsOf(QWidget* control) {
    auto* view = qobject_cast<QAbstractItemView*>(control);
    if (!view || !view->model() || !view->selectionModel() ||
        (view->selectionMode() != QAbstractItemView::ExtendedSelection &&
         view->selectionMode() != QAbstractItemView::MultiSelection))
        return -1;
    return view->model()->rowCount(view->rootIndex());
}

int SelectedRowsOf(QWidget* control) {
    auto* view = qobject_cast<QAbstractItemView*>(control);
    QSet<int> rows;
    for (const QModelIndex& index : view->selectionModel()->selectedIndexes())
        rows.insert(index.row());
    return static_cast<int>(rows.size());
}

class EditCommandsOnScreen : public OnScreenTest {
protected:
    StandInServer server;
    int site = 0;
    QTemporaryDir folder;
    QString picture;

    void SetUp() override {
        OnScreenTest::SetUp();
        if (IsSkipped())
            return;
        server.AddUser("melody", "secret");
        site = server.AddSite("My Blog");
        for (int i = 1; i <= 3; ++i)
            server.AddEntry(site, {{"title", QStringLiteral("Entry %1").arg(i)},
                                   {"body", "Text."},
                                   {"status", "Publish"},
                                   {"date", "2014-05-05T09:03:00+09:00"}});
        const QByteArray png = TestPictures::Png(64, 48);
        server.AddAssets(site, 3, QStringLiteral("photo"), QStringLiteral("png"), png);
        picture = TestFiles::Write(folder.filePath(QStringLiteral("photo.png")), png);
        AppTestSupport::ConnectTo(*app, server, "melody", "secret");
        app->DataAPI.set(nullptr);
        app->BlogID = QString::number(site);
        app->BlogName = QStringLiteral("My Blog");
        app->BlogURL = server.Origin() + QStringLiteral("/site%1/").arg(site);
        app->CurrentSetting = QJsonObject{{"Endpoint", app->Endpoint}};
        QString entryTemplate = AppSettings::DefaultEntryTemplate();
        app->EntryTemplate = entryTemplate.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    }

    void TearDown() override {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible())
                window->hide();
        DropEditors();
        delete QuickLookWindow::Existing();
        delete AssetPreviewWindow::Existing();
        delete EntryListWindow::Existing();
        delete AssetManagerWindow::Existing();
        QTest::qWait(0);
    }

    // Brings the window to the front, with its menu bar's shortcuts live; a
    // sheet that the window manager does not focus at the program's request is
    // activated as a click on it would.
    static bool Activate(QWidget* window) {
        QWidget* top = window->window();
        top->show();
        top->raise();
        top->activateWindow();
        if (QTest::qWaitFor([&] { return QApplication::activeWindow() == top; }, 3000))
            return true;
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                           QString::number(top->winId())});
        return QTest::qWaitFor([&] { return QApplication::activeWindow() == top; }, 20000);
    }

    // Every command, from the menu and by its key, with the focus on each kind
    // of control of the window; a list's Select All selects all its rows.
    void RunEveryCommand(QWidget* window, const QString& name) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Activate(window)) << "never active";
        for (QWidget* control : OneOfEachKind(window)) {
            SCOPED_TRACE(control->metaObject()->className());
            for (const Command& command : kCommands) {
                SCOPED_TRACE(command.Name);
                for (const bool byKey : {false, true}) {
                    if (!window->isVisible())
                        return; // a command closed it: nothing more to try there
                    ASSERT_TRUE(Activate(window)) << "never active again";
                    control->setFocus(Qt::OtherFocusReason);
                    QWidget* focus = QApplication::focusWidget();
                    if (!Within(window, focus))
                        break; // it takes no focus
                    const int rows = RowsOf(focus);
                    if (rows > 0)
                        qobject_cast<QAbstractItemView*>(focus)->clearSelection();
                    if (byKey)
                        QTest::keySequence(focus, QKeySequence(command.Key));
                    else
                        app->DispatchMenuCommand(QString::fromLatin1(command.Name));
                    QTest::qWait(0);
                    if (rows > 0 && command.Key == QKeySequence::SelectAll && window->isVisible()) {
                        EXPECT_EQ(SelectedRowsOf(focus), rows)
                            << (byKey ? "by key" : "from the menu");
                    }
                }
            }
        }
    }

    // A window that runs its own event loop while open: the commands run on it
    // from within, then it is closed.
    void RunEveryCommandOnModal(const std::function<void()>& open, const QString& name) {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            QWidget* modal = nullptr;
            (void)QTest::qWaitFor(
                [&] { return (modal = QApplication::activeModalWidget()) != nullptr; }, 20000);
            ran = modal != nullptr;
            if (modal) {
                RunEveryCommand(modal, name);
                modal->close();
            }
        });
        open();
        EXPECT_TRUE(ran) << name.toStdString() << " never opened";
    }

    EditEntry* NewEditor() {
        QWidget* window = app->EntryPoints.NewEntry(false);
        auto* editor = qobject_cast<EditEntry*>(window);
        EXPECT_NE(editor, nullptr);
        return editor;
    }

    // The list with the page of entries loaded, one row selected.
    EntryListWindow* ListWithRows() { return OpenLoadedListOf(site); }
};

TEST_F(EditCommandsOnScreen, TheEntryListAndItsQuickLook) {
    EntryListWindow* list = ListWithRows();
    ASSERT_EQ(list->ItemListbox()->topLevelItemCount(), 3);
    RunEveryCommand(list, QStringLiteral("entry list"));
    list->ItemListbox()->clearSelection();
    list->ItemListbox()->topLevelItem(0)->setSelected(true);
    list->ShowQuickLook();
    RunEveryCommand(QuickLookWindow::Existing(), QStringLiteral("Quick Look"));
}

TEST_F(EditCommandsOnScreen, TheAssetManagerAndItsPreview) {
    app->_PanelsListImages_Action();
    AssetManagerWindow* manager = AssetManagerWindow::Existing();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !manager->InThread; }, 20000));
    WaitForReplies();
    RunEveryCommand(manager, QStringLiteral("asset manager"));
    AssetPreviewWindow* preview = AssetPreviewWindow::Instance();
    preview->ShowFile(picture);
    RunEveryCommand(preview, QStringLiteral("asset preview"));
}

TEST_F(EditCommandsOnScreen, EveryPanelOfTheSettingsWindow) {
    Preferences* settings = Preferences::Instance();
    ASSERT_NE(settings, nullptr);
    for (int panel = 0; panel < settings->PreferencesPanel()->count(); ++panel) {
        settings->PreferencesPanel()->setCurrentIndex(panel);
        RunEveryCommand(settings, QStringLiteral("settings panel %1").arg(panel));
    }
    settings->close();
}

TEST_F(EditCommandsOnScreen, AnEditorAndTheWindowsItOpens) {
    EditEntry* editor = NewEditor();
    ASSERT_NE(editor, nullptr);
    RunEveryCommand(editor, QStringLiteral("editor"));
    editor->_EditFind_Action();
    RunEveryCommand(FindWindow::Existing(), QStringLiteral("find window"));
    if (FindWindow* find = FindWindow::Existing())
        find->close();
    ASSERT_TRUE(Activate(editor));
    RunEveryCommandOnModal([&] { editor->_FileMetadata_Action(); },
                           QStringLiteral("metadata sheet"));
    for (const auto& [name, open] :
         std::initializer_list<std::pair<const char*, std::function<void()>>>{
             {"link dialog", [&] { editor->_MarkdownLink_Action(); }},
             {"table editor", [&] { editor->_MarkdownTableEditor_Action(); }},
             {"image sheet", [&] { app->EntryPoints.ShowImageSheet(editor, picture, false); }}}) {
        ASSERT_TRUE(Activate(editor));
        open();
        QWidget* sheet = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (sheet = QApplication::activeModalWidget()) != nullptr; }, 20000))
            << name;
        RunEveryCommand(sheet, QString::fromLatin1(name));
        if (sheet->isVisible())
            sheet->close();
        QTest::qWait(0);
    }
}

TEST_F(EditCommandsOnScreen, TheAboutWindow) {
    RunEveryCommand(AboutWindow::Instance(), QStringLiteral("about window"));
    AboutWindow::Instance()->close();
}

} // namespace
