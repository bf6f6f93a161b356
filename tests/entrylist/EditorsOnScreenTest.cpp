// Many editors opened at once, on a real X server with a window manager: each
// is mapped, in front when it opens, and off the one before it. Runs under
// xvfb-run with openbox (tests/platform/run-with-openbox.sh); the offscreen
// platform maps nothing and cannot show a window that never comes up.

#include "app/App.h"
#include "assets/Register.h"
#include "editor/EditEntry.h"
#include "editor/Register.h"
#include "entrylist/EntryListWindow.h"
#include "entrylist/Register.h"
#include "settings/AppSettings.h"
#include "tests/entrylist/ListFixture.h"
#include "tests/entrylist/OnScreenFixture.h"
#include "tests/support/AppTestSupport.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/StandInServer.h"
#include "tests/support/TestFiles.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

const AppTestSupport::AtStart kRegister([] {
    RegisterEditorWindow();
    RegisterEntryListWindow();
    RegisterAssetManagerWindow();
});

constexpr int kMany = 50;

QString WindowId(const QWidget* window) {
    return QString::number(window->winId());
}

// The managed windows, bottom to top, as the window manager stacks them.
QStringList Stacking() {
    QProcess process;
    process.start(QStringLiteral("xprop"),
                  {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    if (!process.waitForFinished(10000))
        return {};
    QStringList ids;
    const QString text = QString::fromLatin1(process.readAllStandardOutput());
    for (const QString& word : text.section(u'#', 1).split(u',', Qt::SkipEmptyParts))
        ids << QString::number(word.trimmed().toULongLong(nullptr, 16));
    return ids;
}

// Counts how often each editor is shown and hidden while it opens. One shown,
// hidden and shown again before the window manager has framed it can stay
// unmapped for good; how often that happens depends on the timing, so the
// flicker itself is watched as well as the result.
class ShowCounter : public QObject {
public:
    ShowCounter() { qApp->installEventFilter(this); }
    ~ShowCounter() override { qApp->removeEventFilter(this); }
    QHash<const QObject*, int> Shows, Hides;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (qobject_cast<EditEntry*>(watched)) {
            if (event->type() == QEvent::Show)
                ++Shows[watched];
            else if (event->type() == QEvent::Hide)
                ++Hides[watched];
        }
        return false;
    }
};

class EditorsOnScreen : public OnScreenTest {
protected:
    ShowCounter counter;

    void SetUp() override {
        OnScreenTest::SetUp();
        if (IsSkipped())
            return;
        QString entryTemplate = AppSettings::DefaultEntryTemplate();
        app->EntryTemplate = entryTemplate.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        // An editor's default size on this screen: 70 % by 80 %.
        app->EditorWidth = 1120;
        app->EditorHeight = 800;
    }

    void TearDown() override {
        DropEditors();
        QTest::qWait(0);
    }

    QList<EditEntry*> Editors() const {
        QList<EditEntry*> editors;
        for (QWidget* window : app->ListedEditors())
            editors << qobject_cast<EditEntry*>(window);
        return editors;
    }

    // Every editor made is mapped and on screen, and they stand on as many
    // places as there are editors, each wholly on the available area.
    void ExpectAllOnScreen(const QList<EditEntry*>& editors) {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QSet<QPair<int, int>> places;
        int flickered = 0;
        for (EditEntry* editor : editors) {
            SCOPED_TRACE(editor->windowTitle().toStdString());
            if (counter.Shows.value(editor) != 1 || counter.Hides.value(editor) != 0)
                ++flickered;
            const QString id = WindowId(editor);
            DesktopSession::Spot spot;
            (void)QTest::qWaitFor(
                [&] {
                    spot = DesktopSession::Inspect(id);
                    return spot.Viewable;
                },
                20000);
            EXPECT_TRUE(spot.Viewable) << "never mapped";
            // The whole frame the window manager drew: title bar, borders and all.
            const QRect frame = QRect(spot.Client, spot.Size).marginsAdded(FrameExtents(id));
            EXPECT_TRUE(available.contains(frame))
                << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
            places.insert({spot.Client.x(), spot.Client.y()});
        }
        EXPECT_EQ(flickered, 0) << "editors shown and hidden again while they opened";
        EXPECT_EQ(places.size(), editors.size()) << "editors opened on top of each other";
    }

    // The editors are stacked in the order they opened: each came up in front
    // of the ones before it.
    static void ExpectStackedInOpeningOrder(const QList<EditEntry*>& editors) {
        QStringList opened;
        for (EditEntry* editor : editors)
            opened << WindowId(editor);
        QStringList stacked;
        (void)QTest::qWaitFor(
            [&] {
                stacked.clear();
                for (const QString& id : Stacking())
                    if (opened.contains(id))
                        stacked << id;
                return stacked == opened;
            },
            20000);
        EXPECT_EQ(stacked, opened);
    }
};

TEST_F(EditorsOnScreen, FiftyHandedOverDocumentsOpenFiftyWindows) {
    QTemporaryDir folder;
    QStringList paths;
    for (int i = 1; i <= kMany; ++i)
        paths << TestFiles::Write(folder.filePath(QStringLiteral("d%1.md").arg(i)),
                                  QStringLiteral("# Document %1\n\nText.").arg(i).toUtf8());
    app->OpenHandedOverFiles(paths);
    const QList<EditEntry*> editors = Editors();
    ASSERT_EQ(editors.size(), kMany);
    ExpectAllOnScreen(editors);
    ExpectStackedInOpeningOrder(editors);
}

TEST_F(EditorsOnScreen, FiftyEntriesOpenedFromTheListOneAfterAnother) {
    StandInServer server;
    server.AddUser("melody", "secret");
    const int site = server.AddSite("My Blog");
    for (int i = 1; i <= kMany; ++i)
        server.AddEntry(site, {{"title", QStringLiteral("Entry %1").arg(i)},
                               {"body", "Text."},
                               {"format", "markdown"},
                               {"status", "Draft"},
                               {"date", QStringLiteral("2014-05-%1T09:03:00+09:00")
                                            .arg(i % 28 + 1, 2, 10, QLatin1Char('0'))}});
    AppTestSupport::ConnectTo(*app, server, "melody", "secret");
    app->DataAPI.set(nullptr);
    app->BlogID = QString::number(site);
    app->BlogName = QStringLiteral("My Blog");
    app->CurrentSetting = QJsonObject{{"Endpoint", app->Endpoint}};
    EntryListWindow* list = OpenListOf(site);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->InThread; }, 20000));
    // One page of all of them.
    list->ListEntries(0, kMany, true, QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->InThread; }, 20000));
    WaitForReplies();
    ASSERT_GE(list->ItemListbox()->topLevelItemCount(), kMany);
    // Row after row, as a writer goes down the list.
    for (int row = 0; row < kMany; ++row) {
        list->ItemListbox()->clearSelection();
        list->ItemListbox()->topLevelItem(row)->setSelected(true);
        list->DoEdit(0);
        WaitForReplies();
        ASSERT_EQ(Editors().size(), row + 1);
    }
    const QList<EditEntry*> editors = Editors();
    ExpectAllOnScreen(editors);
    ExpectStackedInOpeningOrder(editors);
    list->close();
    delete list;
}

} // namespace
