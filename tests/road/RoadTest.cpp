// The writer's whole road, walked once through VORN's own windows on a real X
// server with a window manager, against the real Movable Type server: first
// start and settings, a new entry typed as keys, its metadata, deploys, the
// document saved and opened again, the entry list, a picture inserted and its
// asset edited, and a quit with unsaved typing. Each step is one test, run in
// order in one process; each checks its effect on the server, on disk and on
// screen. A step that fails leaves a picture of the screen beside the log, and
// the steps after it are skipped: the road is broken there.
//
// The first start runs in a child process of this program (the same binary,
// told so by VORN_ROAD_ROLE), which quits as the user quits; this process is
// then VORN started again with the settings that child saved.

#include "app/App.h"
#include "app/MenuBar.h"
#include "assets/AssetManagerWindow.h"
#include "assets/AssetPropertiesWindow.h"
#include "assets/Register.h"
#include "capture/Register.h"
#include "dialogs/Register.h"
#include "editor/EditEntry.h"
#include "editor/EditEntryWidgets.h"
#include "editor/EntryEditors.h"
#include "editor/Register.h"
#include "entrylist/EntryListWindow.h"
#include "entrylist/Register.h"
#include "imagesheet/ImageSheet.h"
#include "imagesheet/Register.h"
#include "metadata/MetadataSheet.h"
#include "preferences/Preferences.h"
#include "preferences/Register.h"
#include "settings/FileHelpers.h"
#include "settings/SettingsStore.h"
#include "tests/realserver/RealServer.h"
#include "tests/road/RoadKit.h"
#include "tests/support/MachineZone.h"
#include "tests/support/Printers.h"
#include "tests/support/TestEnvironment.h"
#include "texts/AppTexts.h"
#include "uploads/Register.h"
#include "uploads/UploadEngine.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTabBar>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <memory>

#include <unistd.h>

using namespace RoadKit;

namespace {

const QString kUser = QStringLiteral("admin");
const QString kApiPassword = QStringLiteral("Passw0rd-vorn-api");
const QString kRole = QStringLiteral("VORN_ROAD_ROLE");
const QString kEndpointVariable = QStringLiteral("VORN_ROAD_ENDPOINT");

QString Endpoint() {
    return qEnvironmentVariable("VORN_ROAD_ENDPOINT");
}

QString ReadText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The step running now, for the screen picture of a failure.
QString& CurrentStep() {
    static QString step;
    return step;
}

// Takes the screen once per failing step.
class ScreenOnFailure : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& info) override {
        CurrentStep() = QString::fromLatin1(info.name());
        mTaken = false;
        std::cout << "road: ---- " << info.name() << std::endl;
    }
    void OnTestPartResult(const ::testing::TestPartResult& result) override {
        if (!result.failed() || mTaken || !qApp)
            return;
        mTaken = true;
        const QString path = SaveScreen(CurrentStep());
        std::cout << "road: the road broke at " << CurrentStep().toStdString()
                  << "; the screen is in " << (path.isEmpty() ? "(no picture)" : path.toStdString())
                  << std::endl;
    }
    bool mTaken = false;
};

void RegisterWindowLibraries() {
    RegisterPreferencesWindow();
    RegisterEditorWindow();
    RegisterUploadPipeline();
    RegisterImageSheet();
    RegisterCaptureLibrary();
    RegisterEntryListWindow();
    RegisterAssetManagerWindow();
    RegisterDialogsLibrary();
}

Preferences* SettingsWindow() {
    return Preferences::Existing();
}

void ClickToolbarButton(Preferences* window, const QString& name) {
    QAction* action = window->AppPreferencesToolbar()->Item(name);
    ASSERT_NE(action, nullptr) << name.toStdString();
    QWidget* button = window->AppPreferencesToolbar()->widgetForAction(action);
    ASSERT_NE(button, nullptr) << name.toStdString();
    Click(button);
    ASSERT_TRUE(WaitFor([&] { return window->CurrentPanel == name; })) << name.toStdString();
}

// Chooses the row of a combo box whose text starts with `text`, through its popup.
void ChooseRow(QComboBox* menu, const QString& text) {
    int row = -1;
    for (int i = 0; i < menu->count(); ++i)
        if (menu->itemText(i).startsWith(text))
            row = i;
    ASSERT_GE(row, 0) << "no row " << text.toStdString();
    Click(menu);
    QAbstractItemView* view = menu->view();
    ASSERT_TRUE(WaitShown(view->window()));
    // The popup takes no release that comes within a double-click time of its opening.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    const QRect cell = view->visualRect(view->model()->index(row, menu->modelColumn()));
    Click(view->viewport(), cell.center());
    ASSERT_TRUE(WaitFor([&] { return menu->currentIndex() == row && !view->isVisible(); }));
}

// The row of the entry list that shows this title, or null.
QTreeWidgetItem* RowTitled(EntryListWindow* list, const QString& title) {
    QTreeWidget* rows = list->ItemListbox();
    for (int i = 0; i < rows->topLevelItemCount(); ++i)
        if (rows->topLevelItem(i)->text(1) == title)
            return rows->topLevelItem(i);
    return nullptr;
}

// Opens the entry list from the front window and waits for the title's row.
EntryListWindow* OpenEntryList(const QString& title) {
    QWidget* front = ShownTopLevels().value(0);
    if (!front)
        return nullptr;
    front->activateWindow();
    Key(front, Qt::Key_0, Qt::ControlModifier);
    EntryListWindow* list = nullptr;
    if (!WaitFor([&] {
            list = EntryListWindow::Existing();
            return list && list->isVisible() && RowTitled(list, title);
        }))
        return nullptr;
    WaitShown(list);
    return list;
}

// The editor that shows the server entry, once it is on the screen.
EditEntry* EditorOfEntry(int entryID) {
    EditEntry* found = nullptr;
    WaitFor([&] {
        for (EditEntry* editor : Shown<EditEntry>())
            if (editor->EntryID == entryID)
                found = editor;
        return found != nullptr;
    });
    if (found)
        WaitShown(found);
    return found;
}

// Opens the title's row of the list with a double click.
EditEntry* OpenFromList(EntryListWindow* list, const QString& title, int entryID) {
    QTreeWidgetItem* row = RowTitled(list, title);
    if (!row)
        return nullptr;
    QTreeWidget* rows = list->ItemListbox();
    DoubleClick(rows->viewport(), rows->visualItemRect(row).center());
    return EditorOfEntry(entryID);
}

// Types the path into the file chooser's name field and presses Return.
void ChooseFile(QWidget* window, const QString& path) {
    auto* dialog = qobject_cast<QFileDialog*>(window);
    ASSERT_NE(dialog, nullptr);
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    Retype(name, path);
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return !dialog->isVisible(); }));
}

QWidget* ShownFileDialog() {
    return Shown<QFileDialog>().value(0);
}

// Chooses the item of the window's menu bar with the mouse: the menu's title,
// then the item.
void ChooseMenuItem(QMainWindow* window, const QString& menuTitle, const QString& itemText) {
    QMenuBar* bar = window->menuBar();
    ASSERT_NE(bar, nullptr);
    QAction* title = nullptr;
    for (QAction* action : bar->actions())
        if (action->text().remove(QLatin1Char('&')) == menuTitle)
            title = action;
    ASSERT_TRUE(title && title->menu()) << "no menu " << menuTitle;
    Click(bar, bar->actionGeometry(title).center());
    QMenu* menu = title->menu();
    ASSERT_TRUE(WaitShown(menu)) << "the menu " << menuTitle << " did not open";
    QAction* item = nullptr;
    for (QAction* action : menu->actions())
        if (action->text().remove(QLatin1Char('&')) == itemText)
            item = action;
    ASSERT_NE(item, nullptr) << "no item " << itemText << " in " << menuTitle;
    ASSERT_TRUE(WaitFor([&] { return item->isEnabled(); })) << itemText << " is off";
    Click(menu, menu->actionGeometry(item).center());
}

// Right-clicks the row (as the X server does) and chooses the menu item
// whose data is `word`.
void ChooseFromRowMenu(QTreeWidget* rows, QTreeWidgetItem* row, const QString& word) {
    Click(rows->viewport(), rows->visualItemRect(row).center());
    const bool driven =
        DriveWindow([&] { XClick(rows->viewport(), rows->visualItemRect(row).center(), 3); },
                    [] { return static_cast<QWidget*>(Shown<QMenu>().value(0)); },
                    [&](QWidget* window) {
                        auto* menu = static_cast<QMenu*>(window);
                        QAction* chosen = nullptr;
                        for (QAction* action : menu->actions())
                            if (action->data().toString().compare(word, Qt::CaseInsensitive) == 0)
                                chosen = action;
                        ASSERT_NE(chosen, nullptr) << "no " << word << " in the row's menu";
                        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                                          menu->actionGeometry(chosen).center());
                        ASSERT_TRUE(WaitFor([&] { return !menu->isVisible(); }));
                    });
    ASSERT_TRUE(driven) << "no menu on the row";
}

// The editor's text against the typed source: the title line may come back
// as a heading (an entry opened from the server gets its title line from the
// entry template); the body below it is the source as typed.
::testing::AssertionResult SameEntryText(const QString& shown, const QString& source) {
    const auto titleOf = [](const QString& text) {
        QString title = text.section(QLatin1Char('\n'), 0, 0);
        while (title.startsWith(QLatin1Char('#')))
            title.remove(0, 1);
        return title.trimmed();
    };
    if (titleOf(shown) != titleOf(source))
        return ::testing::AssertionFailure() << "the title line is \"" << titleOf(shown) << "\"";
    if (shown.section(QLatin1Char('\n'), 1) != source.section(QLatin1Char('\n'), 1))
        return ::testing::AssertionFailure() << "the body is\n" << shown << "\nnot\n" << source;
    return ::testing::AssertionSuccess();
}

} // namespace

// ============================================================ the first start

// Runs in the child: VORN's first start with empty folders.
TEST(FirstStart, SettingsTypedTestedChosenSavedThenQuit) {
    class App* app = App();
    BoxWatch boxes;
    QSignalSpy started(app, &App::StartupFinished);
    app->Start({});
    ASSERT_TRUE(started.wait(30000));

    // The settings window is the first window there is.
    Preferences* window = SettingsWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitShown(window));
    ClickToolbarButton(window, QStringLiteral("APIToolButton"));
    Retype(window->EndpointField(), Endpoint());
    Retype(window->UserNameField(), kUser);
    Retype(window->PasswordField(), kApiPassword);
    Retype(window->APIVersionField(), QStringLiteral("v4"));
    ASSERT_TRUE(window->SaveButton(0)->isEnabled());
    Click(window->SaveButton(0));
    ASSERT_TRUE(WaitFor([&] { return !window->SaveButton(0)->isEnabled(); }));
    EXPECT_EQ(app->Endpoint, Endpoint());
    EXPECT_EQ(app->Username, kUser);
    EXPECT_EQ(app->APIVersion, "v4");

    // The connection test signs in and says so.
    boxes.Answer(QStringLiteral("OK"));
    Click(window->AuthenticationButton());
    std::optional<SeenBox> box = boxes.Next();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->Text.startsWith("AccessToken : ")) << box->Text.toStdString();
    EXPECT_TRUE(box->Detail.startsWith("Signed in until")) << box->Detail.toStdString();

    // Load Blogs lists both sites; "First" is chosen and saved.
    ClickToolbarButton(window, QStringLiteral("BlogsToolButton"));
    Click(window->ListBlogsButton());
    QComboBox* blogs = window->BlogNameMenu();
    ASSERT_TRUE(WaitFor([&] { return blogs->count() == 2; }));
    EXPECT_TRUE(blogs->itemText(0).startsWith("First")) << blogs->itemText(0).toStdString();
    EXPECT_TRUE(blogs->itemText(1).startsWith("Second")) << blogs->itemText(1).toStdString();
    ChooseRow(blogs, QStringLiteral("First"));
    EXPECT_EQ(window->BlogIDField()->text(), "1");
    // The list's first row was already chosen: Save is there only for a change.
    if (window->SaveButton(1)->isEnabled()) {
        Click(window->SaveButton(1));
        ASSERT_TRUE(WaitFor([&] { return !window->SaveButton(1)->isEnabled(); }));
    }
    EXPECT_EQ(app->BlogID, "1");
    EXPECT_TRUE(boxes.TakeAll().isEmpty());

    // Quit, as the user quits: the settings window goes, the quit steps run.
    window->activateWindow();
    Key(window, Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(WaitFor([&] { return app->Quitting && !SettingsWindow(); }));
    EXPECT_TRUE(boxes.TakeAll().isEmpty());
}

// ================================================================ the road

namespace {

class App* TheApp() {
    return App();
}

// What one step leaves for the next.
struct Road {
    bool Broken = false;
    QPointer<EditEntry> Editor;
    QString Title;
    QString Source; // the body as typed, title line included
    int EntryID = 0;
    QString Document;
};
Road& TheRoad() {
    static Road road;
    return road;
}

// Each step of the road, in order; once one fails the rest are skipped.
class RoadStep : public ::testing::Test {
protected:
    class App* app = TheApp();
    Road& road = TheRoad();
    BoxWatch boxes;
    ServerLook server{RealServer::Origin(), kUser, kApiPassword};

    void SetUp() override {
        if (road.Broken)
            GTEST_SKIP() << "the road broke at an earlier step";
        ASSERT_EQ(RealServer::Start(), RealServer::State::Running)
            << RealServer::Reason().toStdString();
    }
    void TearDown() override {
        if (HasFailure())
            road.Broken = true;
    }

    // The entries of site First whose title is the road's title.
    QJsonArray EntriesTitled(const QString& title) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("search"), title);
        query.addQueryItem(QStringLiteral("searchFields"), QStringLiteral("title"));
        query.addQueryItem(QStringLiteral("status"), QString());
        query.addQueryItem(QStringLiteral("limit"), QStringLiteral("50"));
        // The stored texts, not what their format renders them to.
        query.addQueryItem(QStringLiteral("no_text_filter"), QStringLiteral("1"));
        const QJsonObject reply = server.Get(QStringLiteral("/sites/1/entries"), query);
        QJsonArray same;
        for (const QJsonValue& item : reply.value(QStringLiteral("items")).toArray())
            if (item.toObject().value(QStringLiteral("title")).toString() == title)
                same.append(item);
        return same;
    }

    // Ctrl+N in the front window: the new editor, once it is shown, and the
    // editors there were before it.
    void NewEditorByKeys(QPointer<EditEntry>* made, QList<EditEntry*>* before) {
        QWidget* front = ShownTopLevels().value(0);
        ASSERT_NE(front, nullptr);
        *before = Shown<EditEntry>();
        front->activateWindow();
        Key(front, Qt::Key_N, Qt::ControlModifier);
        ASSERT_TRUE(WaitFor([&] { return Shown<EditEntry>().size() == before->size() + 1; }));
        for (EditEntry* shown : Shown<EditEntry>())
            if (!before->contains(shown))
                *made = shown;
        ASSERT_TRUE(WaitShown(*made));
    }

    // Waits for the editor's deploy to be answered and its report pressed.
    void WaitForDeployReport() {
        boxes.Answer(QStringLiteral("OK"));
        std::optional<SeenBox> box = boxes.Next(90000);
        ASSERT_TRUE(box) << "no report of the deploy";
        ASSERT_EQ(box->Text, AppTexts::kMessageCompleteDeploy()) << box->Detail.toStdString();
    }
};

} // namespace

TEST_F(RoadStep, Step1_FirstStartSettingsThenStartAgain) {
    const QString settings = SettingsStore::PreferencesFolder();
    ASSERT_FALSE(QDir(settings).exists() && !QDir(settings).isEmpty())
        << "the first start needs empty folders";

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kRole, QStringLiteral("first-start"));
    environment.insert(kEndpointVariable,
                       RealServer::CGIPath() + QStringLiteral("mt-data-api.cgi"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(child.waitForStarted(10000));
    ASSERT_TRUE(WaitFor([&] { return child.state() == QProcess::NotRunning; }, 150000))
        << "the first start did not end";
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(child.exitCode(), 0) << "the first start failed (its output is above)";

    // On disk: the settings, the password not in the clear.
    const QString file =
        SettingsStore::GetPreferencesFile(QString::fromLatin1(SettingsStore::kMainFile));
    const QString stored = ReadText(file);
    ASSERT_FALSE(stored.isEmpty()) << file.toStdString();
    EXPECT_FALSE(stored.contains(kApiPassword)) << "the password is stored in the clear";
    const QJsonObject saved = QJsonDocument::fromJson(stored.toUtf8()).object();
    EXPECT_EQ(saved.value("Endpoint").toString(),
              RealServer::CGIPath() + QStringLiteral("mt-data-api.cgi"));
    EXPECT_EQ(saved.value("Username").toString(), kUser);
    EXPECT_EQ(saved.value("APIVersion").toString(), "v4");
    EXPECT_EQ(saved.value("BlogID").toVariant().toString(), "1");

    // Started again: the settings are there, and no question is asked.
    QSignalSpy started(app, &App::StartupFinished);
    app->Start({});
    ASSERT_TRUE(started.wait(30000));
    ASSERT_TRUE(WaitFor([&] { return !ShownTopLevels().isEmpty(); }));
    QTest::qWait(500); // a question would come with the first window
    for (const SeenBox& box : boxes.TakeAll())
        ADD_FAILURE() << "asked at the second start: " << box.Text.toStdString();
    EXPECT_EQ(app->Endpoint, RealServer::CGIPath() + QStringLiteral("mt-data-api.cgi"));
    EXPECT_EQ(app->Username, kUser);
    EXPECT_EQ(app->Password, kApiPassword);
    EXPECT_EQ(app->APIVersion, "v4");
    EXPECT_EQ(app->BlogID, "1");
    if (Preferences* window = SettingsWindow(); window && window->isVisible()) {
        EXPECT_EQ(window->EndpointField()->text(), app->Endpoint);
        EXPECT_EQ(window->UserNameField()->text(), kUser);
    }
}

TEST_F(RoadStep, Step2_NewEntryTypedWithItsLivePreview) {
    QWidget* front = ShownTopLevels().value(0);
    ASSERT_NE(front, nullptr);
    const QList<EditEntry*> before = Shown<EditEntry>();
    front->activateWindow();
    Key(front, Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(WaitFor([&] { return Shown<EditEntry>().size() == before.size() + 1; }));
    EditEntry* editor = nullptr;
    for (EditEntry* shown : Shown<EditEntry>())
        if (!before.contains(shown))
            editor = shown;
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(WaitShown(editor));
    road.Editor = editor;

    road.Title = QStringLiteral("Road %1").arg(QDateTime::currentSecsSinceEpoch());
    QPlainTextEdit* body = editor->BodyArea();
    Click(body);
    QTest::keyClick(body, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(body, Qt::Key_Delete);
    const QStringList lines = {
        road.Title,
        QString(),
        QStringLiteral("## A heading"),
        QString(),
        QStringLiteral("Some *emphasis* and a [link](http://example.com/road)."),
        QString(),
        QStringLiteral("    int code = 1;"),
        QString(),
        QStringLiteral("- one"),
        QStringLiteral("- two"),
        QString(),
        QStringLiteral("日本語の文章です。"),
    };
    road.Source = lines.join(QLatin1Char('\n'));
    Keys(body, road.Source);
    ASSERT_EQ(body->toPlainText(), road.Source);

    // The live preview shows the rendered body.
    QWebEngineView* view = editor->HTMLViewerArea();
    ASSERT_TRUE(WaitShown(view));
    QString html;
    const bool rendered = WaitFor(
        [&] {
            view->page()->toHtml([&html](const QString& page) { html = page; });
            QTest::qWait(100);
            return html.contains("<h2>A heading</h2>") && html.contains("日本語の文章です。");
        },
        30000);
    ASSERT_TRUE(rendered) << html.toStdString();
    EXPECT_TRUE(html.contains("<em>emphasis</em>"));
    EXPECT_TRUE(html.contains("<a href=\"http://example.com/road\">link</a>"));
    EXPECT_TRUE(html.contains("<li>one</li>"));
    EXPECT_TRUE(html.contains("<pre><code>int code = 1;"));
}

TEST_F(RoadStep, Step3_MetadataSheetCategoryTagsExcerpt) {
    EditEntry* editor = road.Editor;
    ASSERT_NE(editor, nullptr);
    editor->activateWindow();
    const bool driven = DriveWindow(
        [&] { Click(editor->MetaControls()->Segment(1)); },
        [] { return static_cast<QWidget*>(Shown<MetadataSheet>().value(0)); },
        [&](QWidget* window) {
            auto* sheet = static_cast<MetadataSheet*>(window);
            QTabBar* tabs = sheet->MetaTabPanel()->Bar();
            // The excerpt, on the first tab.
            Click(tabs, tabs->tabRect(0).center());
            ASSERT_TRUE(WaitShown(sheet->ExcerptArea()));
            Type(sheet->ExcerptArea(), QStringLiteral("The road in one line."));
            // A category: its box ticked with the mouse.
            Click(tabs, tabs->tabRect(3).center());
            CategoryListBox* list = sheet->CategoriesList();
            ASSERT_TRUE(WaitFor([&] { return list->isVisible() && list->count() >= 2; }, 30000))
                << "the categories did not come";
            int news = -1;
            for (int row = 0; row < list->count(); ++row)
                if (list->item(row)->text() == QLatin1String("News"))
                    news = row;
            ASSERT_GE(news, 0);
            const QRect cell = list->visualItemRect(list->item(news));
            Click(list->viewport(), QPoint(cell.left() + 12, cell.center().y()));
            ASSERT_TRUE(list->CellCheck(news));
            // Two tags and the status that publishes the page.
            Retype(sheet->TagsField(), QStringLiteral("road, trip"));
            ChooseRow(sheet->MetaStatusMenu(), sheet->MetaStatusMenu()->itemText(1));
            Click(sheet->OKButton());
            ASSERT_TRUE(WaitFor([&] { return !sheet->isVisible(); }));
        });
    ASSERT_TRUE(driven) << "the metadata sheet did not open";
    EXPECT_TRUE(editor->MetadataSaved);
    const QJsonObject entry = editor->EntryJSON.toObject();
    EXPECT_EQ(entry.value("excerpt").toString(), "The road in one line.");
    EXPECT_EQ(entry.value("tags").toArray(), (QJsonArray{"road", "trip"}));
    EXPECT_EQ(editor->EntryStatus, "Publish");
    EXPECT_FALSE(entry.value("categoryIds").toArray().isEmpty())
        << QJsonDocument(entry).toJson().toStdString();
}

TEST_F(RoadStep, Step4_DeployPutsTheEntryOnTheServer) {
    EditEntry* editor = road.Editor;
    ASSERT_NE(editor, nullptr);
    editor->activateWindow();
    Click(editor->BodyArea());
    ASSERT_TRUE(XKeys(editor, QStringLiteral("ctrl+alt+s")));
    ASSERT_NO_FATAL_FAILURE(WaitForDeployReport());
    ASSERT_TRUE(WaitFor([&] { return !editor->DeployPending(); }));
    ASSERT_GT(editor->EntryID, 0);
    road.EntryID = editor->EntryID;

    const QJsonArray same = EntriesTitled(road.Title);
    ASSERT_EQ(same.size(), 1) << "the entry is on the server once";
    const QJsonObject entry = same.at(0).toObject();
    EXPECT_EQ(entry.value("id").toInt(), road.EntryID);
    EXPECT_EQ(entry.value("format").toString(), "markdown") << entry;
    EXPECT_EQ(entry.value("status").toString(), "Publish");
    const QString typedBody = road.Source.section(QLatin1Char('\n'), 1).trimmed();
    EXPECT_EQ(entry.value("body").toString().trimmed(), typedBody);
    EXPECT_EQ(entry.value("excerpt").toString(), "The road in one line.");
    QStringList categories;
    for (const QJsonValue& category : entry.value("categories").toArray())
        categories << category.toObject().value("label").toString();
    EXPECT_EQ(categories, QStringList{"News"});
    QStringList tags;
    for (const QJsonValue& tag : entry.value("tags").toArray())
        tags << tag.toString();
    tags.sort();
    EXPECT_EQ(tags, (QStringList{"road", "trip"}));

    // The published page holds the rendered body.
    const QString permalink = entry.value("permalink").toString();
    ASSERT_FALSE(permalink.isEmpty());
    const QString page = QString::fromUtf8(server.Page(permalink));
    EXPECT_TRUE(page.contains("<h2>A heading</h2>")) << permalink.toStdString();
    EXPECT_TRUE(page.contains("<em>emphasis</em>"));
    EXPECT_TRUE(page.contains("日本語の文章です。"));
}

TEST_F(RoadStep, Step5_TypingDuringADeployIsAskedAboutAtTheCloseAndSaved) {
    QPointer<EditEntry> editor = road.Editor;
    ASSERT_TRUE(editor);
    QPlainTextEdit* body = editor->BodyArea();
    editor->activateWindow();
    Click(body);
    ASSERT_TRUE(XKeys(editor, QStringLiteral("ctrl+alt+s")));
    ASSERT_TRUE(WaitFor([&] { return editor->DeployPending(); }, 10000));
    QTest::keyClick(body, Qt::Key_End, Qt::ControlModifier);
    const QString more = QStringLiteral("\n\nTyped while the deploy ran.");
    Keys(body, more);
    ASSERT_TRUE(editor->DeployPending()) << "the deploy was over before the typing";
    road.Source += more;
    ASSERT_EQ(body->toPlainText(), road.Source);
    ASSERT_NO_FATAL_FAILURE(WaitForDeployReport());
    EXPECT_EQ(body->toPlainText(), road.Source) << "the typing is still in the editor";
    EXPECT_FALSE(
        EntriesTitled(road.Title).at(0).toObject().value("body").toString().contains("Typed while"))
        << "the deploy sent only what was there when it started";

    // The close asks about the typing; Save puts it on the server and the
    // editor closes once it is there.
    const QString serverQuestion = App::Translate(AppTexts::kMessageSaveChangesToMT(), road.Title);
    const auto answer = [&](const SeenBox& box) {
        if (box.Text == serverQuestion)
            return AppTexts::kButtonSaveEntry();
        if (box.Text == AppTexts::kMessageCompleteDeploy())
            return QStringLiteral("OK");
        return AppTexts::kButtonCancel();
    };
    boxes.AnswerBy(answer);
    Key(editor, Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(WaitFor([&] { return boxes.Waiting() || !editor; }, 60000));
    ASSERT_TRUE(boxes.Waiting())
        << "the editor closed without a question: the typing during the deploy is lost";
    const SeenBox question = *boxes.Next();
    ASSERT_EQ(question.Text, serverQuestion)
        << "the typing during the deploy was taken for deployed";
    boxes.AnswerBy(answer);
    std::optional<SeenBox> report = boxes.Next(90000);
    ASSERT_TRUE(report) << "no report of the deploy that Save started";
    EXPECT_EQ(report->Text, AppTexts::kMessageCompleteDeploy());
    ASSERT_TRUE(WaitFor([&] { return !editor; })) << "the editor did not close";
    for (const SeenBox& box : boxes.TakeAll())
        ADD_FAILURE() << "asked at the close: " << box.Text;
    const QJsonArray same = EntriesTitled(road.Title);
    ASSERT_EQ(same.size(), 1);
    EXPECT_EQ(same.at(0).toObject().value("body").toString().trimmed(),
              road.Source.section(QLatin1Char('\n'), 1).trimmed());
}

TEST_F(RoadStep, Step6_SavedAsJSONClosedAndOpenedAgainThenDeployed) {
    // The entry in an editor again, from the list.
    EntryListWindow* list = OpenEntryList(road.Title);
    ASSERT_NE(list, nullptr) << "the entry list did not show the entry";
    QPointer<EditEntry> editor = OpenFromList(list, road.Title, road.EntryID);
    ASSERT_TRUE(editor) << "no editor of the entry";
    ASSERT_TRUE(SameEntryText(editor->BodyArea()->toPlainText(), road.Source));
    road.Source = editor->BodyArea()->toPlainText();
    Key(list, Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(WaitFor([] { return !EntryListWindow::Existing(); }));

    // Save As a .json document. Saved as Markdown, the editor would say that
    // only .json keeps the metadata, and show the setting: .json is chosen
    // and saved there.
    if (app->SaveFileExtension != QLatin1String(".json")) {
        boxes.AnswerBy([](const SeenBox& box) {
            return box.Text == AppTexts::kMessageNotJSON() ? AppTexts::kOpenEditorSettings()
                                                           : AppTexts::kButtonCancel();
        });
        Click(editor->BodyArea());
        Key(editor, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        std::optional<SeenBox> hint = boxes.Next();
        ASSERT_TRUE(hint);
        ASSERT_EQ(hint->Text, AppTexts::kMessageNotJSON());
        Preferences* settings = SettingsWindow();
        ASSERT_TRUE(WaitShown(settings));
        ASSERT_TRUE(WaitFor([&] { return settings->CurrentPanel == "EntryToolButton"; }));
        ChooseRow(settings->SaveFileExtensionMenu(), QStringLiteral(".json"));
        ASSERT_TRUE(settings->SaveButton(7)->isEnabled());
        Click(settings->SaveButton(7));
        ASSERT_TRUE(WaitFor([&] { return app->SaveFileExtension == ".json"; }));
    }

    road.Document = QDir(TestEnvironment::Root()).filePath(QStringLiteral("road entry.json"));
    Click(editor->BodyArea());
    ASSERT_TRUE(
        DriveWindow([&] { Key(editor, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier); },
                    ShownFileDialog, [&](QWidget* chooser) { ChooseFile(chooser, road.Document); }))
        << "no file chooser for Save As";
    ASSERT_TRUE(QFileInfo::exists(road.Document));
    EXPECT_EQ(editor->SavedFile, road.Document);
    EXPECT_FALSE(editor->SaveChanges);
    const QString date = editor->YMDField()->text();
    const QString time = editor->HMSField()->text();

    // Closed (nothing to ask), and opened with File > Open.
    Key(editor, Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(WaitFor([&] { return !editor; })) << "the saved editor did not close";
    EXPECT_TRUE(boxes.TakeAll().isEmpty());
    QWidget* front = ShownTopLevels().value(0);
    ASSERT_NE(front, nullptr);
    front->activateWindow();
    ASSERT_TRUE(DriveWindow([&] { Key(front, Qt::Key_O, Qt::ControlModifier); }, ShownFileDialog,
                            [&](QWidget* chooser) { ChooseFile(chooser, road.Document); }))
        << "no file chooser for File > Open";
    editor = EditorOfEntry(road.EntryID);
    ASSERT_TRUE(editor) << "the document did not open with its server entry";
    road.Editor = editor;
    EXPECT_EQ(editor->SavedFile, road.Document);
    EXPECT_EQ(editor->BodyArea()->toPlainText(), road.Source);
    EXPECT_TRUE(editor->windowTitle().contains(road.Title)) << editor->windowTitle();
    EXPECT_EQ(editor->YMDField()->text(), date);
    EXPECT_EQ(editor->HMSField()->text(), time);
    EXPECT_EQ(editor->EntryStatus, "Publish");
    const QJsonObject entry = editor->EntryJSON.toObject();
    EXPECT_EQ(entry.value("tags").toArray(), (QJsonArray{"road", "trip"})) << entry;
    EXPECT_EQ(entry.value("categoryIds").toArray().size(), 1) << entry;
    EXPECT_EQ(entry.value("excerpt").toString(), "The road in one line.");

    // A deploy of the opened document updates the same entry.
    const QString more = QStringLiteral("\n\nDeployed from the document.");
    QTest::keyClick(editor->BodyArea(), Qt::Key_End, Qt::ControlModifier);
    Type(editor->BodyArea(), more);
    road.Source += more;
    ASSERT_TRUE(XKeys(editor, QStringLiteral("ctrl+alt+s")));
    ASSERT_NO_FATAL_FAILURE(WaitForDeployReport());
    ASSERT_TRUE(WaitFor([&] { return !editor->DeployPending(); }));
    EXPECT_EQ(editor->EntryID, road.EntryID);
    const QJsonArray same = EntriesTitled(road.Title);
    ASSERT_EQ(same.size(), 1) << "still one entry on the server";
    EXPECT_EQ(same.at(0).toObject().value("id").toInt(), road.EntryID);
    EXPECT_EQ(same.at(0).toObject().value("body").toString().trimmed(),
              road.Source.section(QLatin1Char('\n'), 1).trimmed());
}

TEST_F(RoadStep, Step7_TheEntryListFindsChangesAndOpensTheEntry) {
    // The deployed editor closes without a question: everything is on the server.
    if (QPointer<EditEntry> editor = road.Editor) {
        editor->activateWindow();
        boxes.Answer(AppTexts::kButtonRemove());
        Key(editor, Qt::Key_W, Qt::ControlModifier);
        ASSERT_TRUE(WaitFor([&] { return !editor; }));
        boxes.Reset();
    }
    // On the first page.
    EntryListWindow* list = OpenEntryList(road.Title);
    ASSERT_NE(list, nullptr) << "the entry is not on the list's first page";
    EXPECT_EQ(list->currentOffset, 0);

    // Search finds it.
    QSignalSpy loads(list, &EntryListWindow::LoadEnded);
    Retype(list->NSSearchField1(), road.Title);
    QTest::keyClick(list->NSSearchField1(), Qt::Key_Return);
    ASSERT_TRUE(loads.wait(60000)) << "the search did not end";
    ASSERT_TRUE(WaitFor([&] { return list->InSearchString == road.Title; }));
    QTreeWidget* rows = list->ItemListbox();
    ASSERT_EQ(rows->topLevelItemCount(), 1);
    EXPECT_EQ(rows->topLevelItem(0)->text(1), road.Title);

    // The status changed from the list's menu is the server's.
    boxes.Answer(QStringLiteral("OK"));
    boxes.Answer(QStringLiteral("OK"));
    ASSERT_NO_FATAL_FAILURE(ChooseFromRowMenu(rows, rows->topLevelItem(0), "Draft"));
    std::optional<SeenBox> confirm = boxes.Next();
    ASSERT_TRUE(confirm) << "no question before the change";
    ASSERT_TRUE(WaitFor([&] {
        const QJsonArray same = EntriesTitled(road.Title);
        return same.size() == 1 && same.at(0).toObject().value("status").toString() == "Draft";
    })) << "the server's status did not change";
    std::optional<SeenBox> report = boxes.Next();
    ASSERT_TRUE(report) << "no report of the change";
    EXPECT_EQ(report->Text, AppTexts::kMessageCompleteChanged());

    // Opened from the list: an editor with the Markdown source.
    ASSERT_TRUE(WaitFor([&] { return RowTitled(list, road.Title); }));
    EditEntry* editor = OpenFromList(list, road.Title, road.EntryID);
    ASSERT_NE(editor, nullptr);
    road.Editor = editor;
    EXPECT_TRUE(SameEntryText(editor->BodyArea()->toPlainText(), road.Source));
    EXPECT_EQ(editor->EntryStatus, "Draft");
}

TEST_F(RoadStep, Step8_APictureInsertedAndItsAssetEdited) {
    QPointer<EditEntry> editor = road.Editor;
    ASSERT_TRUE(editor);
    const QString name = QStringLiteral("road-%1").arg(QDateTime::currentSecsSinceEpoch());
    const QString picture = QDir(TestEnvironment::Root()).filePath(name + QStringLiteral(".png"));
    {
        QImage image(1200, 800, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.fillRect(image.rect(), QColor(40, 90, 160));
        painter.fillRect(QRect(300, 200, 600, 400), QColor(240, 200, 40));
        painter.end();
        ASSERT_TRUE(image.save(picture));
    }

    // The sheet: the picture chosen, scaled to half, a thumbnail, OK.
    editor->activateWindow();
    Click(editor->BodyArea());
    QTest::keyClick(editor->BodyArea(), Qt::Key_End, Qt::ControlModifier);
    Keys(editor->BodyArea(), QStringLiteral("\n\n"));
    ASSERT_NO_FATAL_FAILURE(
        ChooseMenuItem(editor, QStringLiteral("Markdown"), AppTexts::kHelpImage()));
    ImageSheet* sheet = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (sheet = Shown<ImageSheet>().value(0)) != nullptr; }))
        << "no image sheet";
    ASSERT_TRUE(WaitShown(sheet));
    QPointer<ImageSheet> held(sheet);
    ASSERT_TRUE(DriveWindow([&] { Click(sheet->SelectButton()); }, ShownFileDialog,
                            [&](QWidget* chooser) { ChooseFile(chooser, picture); }))
        << "no file chooser in the sheet";
    ASSERT_TRUE(WaitFor([&] { return sheet->OrigW == 1200 && sheet->OrigH == 800; }));
    // Scaled to half with the slider's keys: two pages down, then ten steps.
    QSlider* slider = sheet->SizeSlider();
    Click(slider, QPoint(slider->width() - 4, slider->height() / 2));
    QTest::keyClick(slider, Qt::Key_PageDown);
    QTest::keyClick(slider, Qt::Key_PageDown);
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(slider, Qt::Key_Left);
    ASSERT_TRUE(WaitFor([&] {
        return sheet->WidthField()->text() == "600" && sheet->HeightField()->text() == "400";
    })) << sheet->WidthField()->text()
        << " x " << sheet->HeightField()->text() << " at " << slider->value();
    if (!sheet->CreateThmbCheckBox()->isChecked())
        Click(sheet->CreateThmbCheckBox());
    ASSERT_TRUE(sheet->CreateThmbCheckBox()->isChecked());
    const QString fileName = sheet->NameField()->text();
    const QString thumbName = sheet->tNameField()->text();
    ASSERT_FALSE(fileName.isEmpty());
    ASSERT_FALSE(thumbName.isEmpty());
    for (int i = 0; i < 4; ++i)
        boxes.Answer(QStringLiteral("OK"));
    Click(sheet->OKButton());
    ASSERT_TRUE(WaitFor([&] { return !held; }, 120000)) << "the sheet did not close";
    for (const SeenBox& box : boxes.TakeAll())
        std::cout << "road:   after the upload: \"" << box.Text.toStdString() << "\"" << std::endl;
    boxes.Reset();

    // Both files are assets of the blog, and the markup is in the body.
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("search"), name);
    query.addQueryItem(QStringLiteral("limit"), QStringLiteral("50"));
    const QJsonArray assets = server.Get(QStringLiteral("/sites/1/assets"), query)
                                  .value(QStringLiteral("items"))
                                  .toArray();
    QJsonObject original;
    QJsonObject thumbnail;
    for (const QJsonValue& asset : assets) {
        const QString file = asset.toObject().value("filename").toString();
        if (file == fileName)
            original = asset.toObject();
        else if (file == thumbName)
            thumbnail = asset.toObject();
    }
    ASSERT_FALSE(original.isEmpty()) << fileName << " is not on the server: " << assets.size();
    ASSERT_FALSE(thumbnail.isEmpty()) << thumbName << " is not on the server";
    const QString bodyText = editor->BodyArea()->toPlainText();
    EXPECT_TRUE(bodyText.contains(original.value("url").toString())) << bodyText;
    EXPECT_TRUE(bodyText.contains(thumbnail.value("url").toString())) << bodyText;
    EXPECT_EQ(server.Status(original.value("url").toString()), 200);
    EXPECT_EQ(server.Status(thumbnail.value("url").toString()), 200);
    // The live preview shows the thumbnail, loaded from the blog.
    QWebEngineView* view = editor->HTMLViewerArea();
    QString images;
    const bool shown = WaitFor(
        [&] {
            view->page()->runJavaScript(
                QStringLiteral("Array.from(document.images).map(i => i.src + ' ' + "
                               "(i.complete && i.naturalWidth > 0 ? 'shown' : 'not shown'))"
                               ".join(', ')"),
                [&images](const QVariant& result) { images = result.toString(); });
            QTest::qWait(200);
            return images.contains(thumbnail.value("url").toString() + QStringLiteral(" shown"));
        },
        30000);
    EXPECT_TRUE(shown) << "the live preview does not show the inserted picture: " << images;

    // The asset manager lists the picture with its thumbnail.
    editor->activateWindow();
    Key(editor, Qt::Key_1, Qt::ControlModifier);
    AssetManagerWindow* manager = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        manager = AssetManagerWindow::Existing();
        return manager && manager->isVisible();
    })) << "no asset manager";
    ASSERT_TRUE(WaitShown(manager));
    QTreeWidget* rows = manager->ImageList();
    QTreeWidgetItem* row = nullptr;
    // The row as the list shows it now: a reload replaces the rows.
    const auto findRow = [&] {
        row = nullptr;
        if (manager->InThread || manager->IMGProgress()->isVisible())
            return false;
        for (int i = 0; i < rows->topLevelItemCount(); ++i)
            if (rows->topLevelItem(i)->text(2).endsWith(fileName))
                row = rows->topLevelItem(i);
        return row != nullptr;
    };
    ASSERT_TRUE(WaitFor(findRow, 60000)) << "the picture is not listed";
    ASSERT_TRUE(WaitFor([&] { return findRow() && !row->icon(0).isNull(); }, 60000))
        << "the picture's row has no thumbnail";

    // Its label changed in the property window is the server's.
    ASSERT_NO_FATAL_FAILURE(ChooseFromRowMenu(rows, row, QStringLiteral("properties")));
    AssetPropertiesWindow* properties = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        properties = Shown<AssetPropertiesWindow>().value(0);
        return properties != nullptr;
    })) << "no property window";
    ASSERT_TRUE(WaitShown(properties));
    QPointer<AssetPropertiesWindow> propertiesHeld(properties);
    EXPECT_EQ(properties->NameField()->text(), fileName);
    Retype(properties->LabelField(), QStringLiteral("The road's picture"));
    ASSERT_TRUE(WaitFor([&] { return properties->ApplyButton()->isEnabled(); }));
    Click(properties->ApplyButton());
    const QString id = original.value("id").toVariant().toString();
    ASSERT_TRUE(WaitFor(
        [&] {
            return server.Get(QStringLiteral("/sites/1/assets/") + id).value("label").toString() ==
                   QLatin1String("The road's picture");
        },
        60000))
        << "the server's label did not change";
    // The save has ended once OK takes clicks again (the server may hold the
    // label before its answer arrives).
    ASSERT_TRUE(WaitFor([&] {
        return !properties->ApplyButton()->isEnabled() && properties->OKButton()->isEnabled();
    }));
    Click(properties->OKButton());
    ASSERT_TRUE(WaitFor([&] { return !propertiesHeld || !propertiesHeld->isVisible(); }))
        << "the property window did not close";
    EXPECT_TRUE(boxes.TakeAll().isEmpty());

    // Delete removes it from the server.
    QTest::qWait(500); // the list reloads after the save
    ASSERT_TRUE(WaitFor(findRow, 60000));
    boxes.Answer(QStringLiteral("OK"));
    ASSERT_NO_FATAL_FAILURE(ChooseFromRowMenu(rows, row, QStringLiteral("delete")));
    std::optional<SeenBox> confirm = boxes.Next();
    ASSERT_TRUE(confirm) << "no question before the delete";
    ASSERT_TRUE(WaitFor(
        [&] { return server.Get(QStringLiteral("/sites/1/assets/") + id).contains("error"); },
        60000))
        << "the asset is still on the server";
    EXPECT_TRUE(WaitFor(
        [&] { return !manager->InThread && !manager->IMGProgress()->isVisible() && !findRow(); },
        60000))
        << "the deleted picture is still listed";

    // A picture dropped on the manager is in the list that the end of its
    // upload run reads, with no reload asked for.
    const QString dropped =
        QDir(TestEnvironment::Root()).filePath(name + QStringLiteral("-dropped.png"));
    {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(QColor(200, 60, 60));
        ASSERT_TRUE(image.save(dropped));
    }
    boxes.Answer(QStringLiteral("OK")); // the completion, where no notification shows it
    const QString droppedName = QFileInfo(dropped).fileName();
    manager->DropFiles({dropped});
    UploadEngine* engine = UploadEngine::Instance();
    ASSERT_TRUE(WaitFor([&] { return !engine->Running(); }, 60000)) << "the upload never ended";
    EXPECT_TRUE(WaitFor(
        [&] {
            if (manager->InThread || manager->IMGProgress()->isVisible())
                return false;
            for (int i = 0; i < rows->topLevelItemCount(); ++i)
                if (rows->topLevelItem(i)->text(2).endsWith(droppedName))
                    return true;
            return false;
        },
        60000))
        << "the dropped picture is not in the list the run's end read";
    boxes.Reset();
}

// The date fields mean the blog's clock: with the program five hours west of
// UTC, a new entry's typed time reaches site First (+09:00) as typed, and the
// fields keep showing it with the blog's zone beside them.
TEST_F(RoadStep, Step9_ANewEntrysTypedTimeIsTheBlogsWhateverTheMachinesZone) {
    const MachineZone machine("<-05>5");
    const QString showMetadata = app->ShowMetadata;
    app->ShowMetadata = QStringLiteral("false");
    QList<EditEntry*> before;
    QPointer<EditEntry> editor;
    ASSERT_NO_FATAL_FAILURE(NewEditorByKeys(&editor, &before));
    ASSERT_TRUE(WaitFor([&] { return editor->DateZone()->text() == QLatin1String("+09:00"); }))
        << editor->DateZone()->text().toStdString();
    const QString title = QStringLiteral("Dated road %1").arg(QDateTime::currentSecsSinceEpoch());
    Click(editor->BodyArea());
    QTest::keyClick(editor->BodyArea(), Qt::Key_A, Qt::ControlModifier);
    Keys(editor->BodyArea(), title + QStringLiteral("\n\nAt a typed time."));
    Retype(editor->YMDField(), QStringLiteral("2026-12-29"));
    Retype(editor->HMSField(), QStringLiteral("10:15:00"));
    Click(editor->BodyArea());
    ASSERT_TRUE(XKeys(editor, QStringLiteral("ctrl+alt+s")));
    ASSERT_NO_FATAL_FAILURE(WaitForDeployReport());
    ASSERT_TRUE(WaitFor([&] { return !editor->DeployPending(); }));
    app->ShowMetadata = showMetadata;

    const QJsonArray same = EntriesTitled(title);
    ASSERT_EQ(same.size(), 1);
    EXPECT_EQ(same.at(0).toObject().value("date").toString(), "2026-12-29T10:15:00+09:00");
    EXPECT_EQ(editor->YMDField()->text(), "2026-12-29");
    EXPECT_EQ(editor->HMSField()->text(), "10:15:00");
    EXPECT_EQ(editor->DateZone()->text(), "+09:00");
}

TEST_F(RoadStep, Step10_QuitWithAnUnsavedEditorAsksAndCancelKeepsVORN) {
    QList<EditEntry*> before;
    QPointer<EditEntry> editor;
    ASSERT_NO_FATAL_FAILURE(NewEditorByKeys(&editor, &before));
    Click(editor->BodyArea());
    QTest::keyClick(editor->BodyArea(), Qt::Key_A, Qt::ControlModifier);
    Keys(editor->BodyArea(), QStringLiteral("Not kept yet\n\nA thought."));

    boxes.Answer(AppTexts::kButtonCancel());
    Key(editor, Qt::Key_Q, Qt::ControlModifier);
    std::optional<SeenBox> box = boxes.Next();
    ASSERT_TRUE(box) << "no question at the quit";
    EXPECT_TRUE(box->Text.contains("Not kept yet")) << box->Text.toStdString();
    QTest::qWait(300);
    EXPECT_FALSE(app->Quitting);
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->BodyArea()->toPlainText(), "Not kept yet\n\nA thought.");
    EXPECT_TRUE(boxes.TakeAll().isEmpty());
    // The program still answers: a new editor opens.
    Key(editor, Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(WaitFor([&] { return Shown<EditEntry>().size() == before.size() + 2; }));
}

// A server that takes the connection and never answers, met as File > New
// and Ctrl+Alt+S meet it: the metadata sheet opens at once and says that the
// categories load; while it and then the deploy wait (the busy wheel with
// Cancel beside it), the other windows take keys and clicks, each key in the
// window it was typed into; and Escape ends the deploy with the text and its
// mark as they were.
TEST_F(RoadStep, Step10_ASilentServerKeepsTheOtherWindowsAnsweringAndEscapeEndsTheDeploy) {
    QTcpServer silent; // accepts, never reads, never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    // A new entry waits; any other editor is the one typed into meanwhile.
    QPointer<EditEntry> waiting;
    QPointer<EditEntry> other;
    for (EditEntry* editor : Shown<EditEntry>()) {
        if (!waiting && editor->EntryID == 0)
            waiting = editor;
        else if (!other)
            other = editor;
    }
    ASSERT_TRUE(waiting && other);
    QJsonObject settings = waiting->APISettings.toObject();
    settings.insert(QStringLiteral("CGIPath"),
                    QStringLiteral("http://127.0.0.1:%1/cgi-bin/mt/").arg(silent.serverPort()));
    waiting->APISettings = settings;
    waiting->MetadataSaved = false;
    const QString showMetadata = app->ShowMetadata;
    app->ShowMetadata = QStringLiteral("true"); // a deploy opens the sheet first
    const QString waitingText = waiting->BodyArea()->toPlainText();
    Click(other->BodyArea());
    QTest::keyClick(other->BodyArea(), Qt::Key_End, Qt::ControlModifier);
    QString otherText = other->BodyArea()->toPlainText();
    // Keys typed into the other editor with the X server's keyboard arrive there.
    const auto typeIntoOther = [&](const char* keys) {
        for (const char* key = keys; *key; ++key)
            ASSERT_TRUE(XKeys(other->BodyArea(), QString(QLatin1Char(*key))));
        otherText += QString::fromLatin1(keys);
        EXPECT_TRUE(WaitFor([&] { return other->BodyArea()->toPlainText() == otherText; }, 10000))
            << "the other editor took no keys meanwhile: "
            << other->BodyArea()->toPlainText().toStdString();
    };

    Click(waiting->BodyArea());
    const bool driven = DriveWindow(
        [&] {
            // File > Deploy Entry, as its menu item runs it.
            QMetaObject::invokeMethod(
                waiting, [waiting] { waiting->_FileDeployEntry_Action(); }, Qt::QueuedConnection);
        },
        [] { return static_cast<QWidget*>(Shown<MetadataSheet>().value(0)); },
        [&](QWidget* window) {
            auto* sheet = static_cast<MetadataSheet*>(window);
            EXPECT_TRUE(sheet->CategoriesLoading());
            EXPECT_TRUE(WaitFor([&] { return silent.hasPendingConnections(); }, 10000));
            typeIntoOther("abc");
            EXPECT_TRUE(sheet->CategoriesLoading()) << "the silent server answered?";
            Click(sheet->OKButton()); // Deploy
            ASSERT_TRUE(WaitFor([&] { return !sheet->isVisible(); }));
        });
    app->ShowMetadata = showMetadata;
    ASSERT_TRUE(driven) << "the metadata sheet did not open while the categories loaded";
    ASSERT_TRUE(
        WaitFor([&] { return waiting->DeployPending() && waiting->DeployCancellable(); }, 10000));
    ASSERT_TRUE(waiting->CancelDeployButton()->isVisible()) << "no Cancel beside the busy wheel";
    typeIntoOther("xyz");
    EXPECT_EQ(waiting->BodyArea()->toPlainText(), waitingText) << "a key reached the wrong editor";
    EXPECT_TRUE(waiting->DeployPending());

    // Escape in the waiting editor ends the deploy; nothing is asked or said.
    ASSERT_TRUE(XKeys(waiting->BodyArea(), QStringLiteral("Escape")));
    ASSERT_TRUE(WaitFor([&] { return !waiting->DeployPending(); }, 10000))
        << "Escape did not end the deploy";
    EXPECT_FALSE(waiting->CancelDeployButton()->isVisible());
    EXPECT_FALSE(waiting->DeployProgressWheel()->isVisible());
    EXPECT_EQ(waiting->BodyArea()->toPlainText(), waitingText);
    EXPECT_TRUE(waiting->isWindowModified()) << "the sheet's save marks the entry";
    EXPECT_EQ(waiting->EntryID, 0);
    QTest::qWait(300);
    for (const SeenBox& box : boxes.TakeAll())
        ADD_FAILURE() << "said after the cancel: " << box.Text;
}

// A new editor whose blog's clock this session does not know yet, on a server
// that takes the connection and never answers: the deploy asks for the clock
// on its own worker, so another window takes keys at once, the busy wheel and
// Cancel are on from the start, and Escape ends the deploy.
TEST_F(RoadStep, Step11_ANewEditorOnASilentServerHoldsUpNoWindow) {
    QTcpServer silent; // accepts, never reads, never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QPointer<EditEntry> other = Shown<EditEntry>().value(0);
    ASSERT_TRUE(other);
    QPointer<EditEntry> waiting;
    QList<EditEntry*> before;
    NewEditorByKeys(&waiting, &before);
    ASSERT_TRUE(waiting);
    // The clock the new editor asked the real server for is forgotten: the
    // deploy has to ask the silent one.
    EntryEditors::ForgetBlogClocks();
    QJsonObject settings = waiting->APISettings.toObject();
    settings.insert(QStringLiteral("CGIPath"),
                    QStringLiteral("http://127.0.0.1:%1/cgi-bin/mt/").arg(silent.serverPort()));
    waiting->APISettings = settings;
    waiting->MetadataSaved = true; // straight to the send
    Click(waiting->BodyArea());
    const QString untyped = waiting->BodyArea()->toPlainText();
    ASSERT_TRUE(XKeys(waiting->BodyArea(), QStringLiteral("S")));
    ASSERT_TRUE(WaitFor([&] { return waiting->BodyArea()->toPlainText() != untyped; }))
        << "the new editor took no key";
    const QString typed = waiting->BodyArea()->toPlainText();
    // Ctrl+Alt+S, File > Deploy Entry's keys.
    ASSERT_TRUE(XKeys(waiting->BodyArea(), QStringLiteral("ctrl+alt+s")));
    ASSERT_TRUE(WaitFor([&] { return silent.hasPendingConnections(); }, 10000))
        << "the deploy did not ask the server";
    ASSERT_TRUE(
        WaitFor([&] { return waiting->DeployPending() && waiting->DeployCancellable(); }, 10000));
    EXPECT_TRUE(waiting->CancelDeployButton()->isVisible()) << "no Cancel beside the busy wheel";
    EXPECT_TRUE(waiting->DeployProgressWheel()->isVisible());

    Click(other->BodyArea());
    QTest::keyClick(other->BodyArea(), Qt::Key_End, Qt::ControlModifier);
    QString otherText = other->BodyArea()->toPlainText();
    for (const char key : {'k', 'e', 'y'}) {
        ASSERT_TRUE(XKeys(other->BodyArea(), QString(QLatin1Char(key))));
        otherText += QLatin1Char(key);
    }
    EXPECT_TRUE(WaitFor([&] { return other->BodyArea()->toPlainText() == otherText; }, 3000))
        << "the other editor took no keys while the clock was asked for: "
        << other->BodyArea()->toPlainText().toStdString();
    EXPECT_TRUE(waiting->DeployPending());

    Click(waiting->BodyArea());
    ASSERT_TRUE(XKeys(waiting->BodyArea(), QStringLiteral("Escape")));
    ASSERT_TRUE(WaitFor([&] { return !waiting->DeployPending(); }, 10000))
        << "Escape did not end the deploy";
    EXPECT_FALSE(waiting->CancelDeployButton()->isVisible());
    EXPECT_EQ(waiting->EntryID, 0);
    EXPECT_EQ(waiting->BodyArea()->toPlainText(), typed);
    QTest::qWait(300);
    for (const SeenBox& box : boxes.TakeAll())
        ADD_FAILURE() << "said after the cancel: " << box.Text;
    // Put away without a question: the road's quit is not about it.
    waiting->SaveChanges = false;
    waiting->SaveChangesOnline = false;
    waiting->setWindowModified(false);
    waiting->close();
}

// ===================================================================== main

int main(int argc, char** argv) {
    const bool firstStart = qEnvironmentVariable("VORN_ROAD_ROLE") == QLatin1String("first-start");
    // The child of the first start works in the folders this process made.
    if (!firstStart)
        TestEnvironment::Prepare();
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    class App app(argc, argv);
    app.TestHooks.QuitOnLastWindow = false;
    app.TestHooks.QuitEndsEventLoop = false;
    RegisterWindowLibraries();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::GTEST_FLAG(filter) = firstStart ? "FirstStart.*" : "RoadStep.*";
    ::testing::UnitTest::GetInstance()->listeners().Append(new ScreenOnFailure);
    if (!firstStart) {
        QString why;
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            std::cout << "[  SKIPPED ] the road needs an X server: run it under xvfb-run with "
                         "openbox (tests/platform/run-with-openbox.sh)"
                      << std::endl;
            return 0;
        }
        if (RealServer::Start() == RealServer::State::Missing)
            return 0; // the reason is printed
    }
    // A road that hangs (a window waiting for an answer nobody gives) still
    // says where it stopped and leaves the screen, before CTest's time-out.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        const QString path = SaveScreen(QStringLiteral("hung-") + CurrentStep());
        std::cout << "road: the road hung at " << CurrentStep().toStdString()
                  << "; the screen is in " << path.toStdString() << std::endl;
        std::_Exit(1);
    });
    watchdog.start(qEnvironmentVariableIntValue("VORN_ROAD_LIMIT_S") > 0
                       ? qEnvironmentVariableIntValue("VORN_ROAD_LIMIT_S") * 1000
                       : (firstStart ? 120 : 280) * 1000);
    const int result = RUN_ALL_TESTS();
    if (!firstStart)
        RealServer::Stop();
    return result;
}
