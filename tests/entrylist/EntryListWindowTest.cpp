// The entry list at work against a real App object and the Data API stand-in:
// loading pages, the busy rules, the window's lifetime, the state file and
// the entry actions.

#include "entrylist/EntryListWindow.h"
#include "app/App.h"
#include "app/MenuBar.h"
#include "dataapi/DataApiClient.h"
#include "entrylist/QuickLookWindow.h"
#include "entrylist/Register.h"
#include "settings/SettingsStore.h"
#include "tests/entrylist/ListFixture.h"
#include "tests/support/AppTestSupport.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/HostilePage.h"
#include "tests/support/LineEdits.h"
#include "tests/support/Printers.h"
#include "tests/support/RealBoxes.h"
#include "tests/support/StandInServer.h"
#include "tests/support/UrlCatcher.h"
#include "tests/support/Waits.h"
#include "texts/Pictures.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace {

// A static object hands the registration to AtStart, so no test in this file has to register the
// list window itself.
const AppTestSupport::AtStart kRegister([] { RegisterEntryListWindow(); });

class EntryListTest : public AppTestSupport::WindowTest {
protected:
    StandInServer server;
    int site = 0;
    int news = 0;
    // Entry n is at ids[n - 1], while the list shows the newest first. Row 0 is therefore Entry 45
    // at ids[44], and row 1 is Entry 44 at ids[43].
    QList<int> ids; // oldest first

    // The base class goes first, because app and seam are used right after it. The site has to
    // exist before its id is given to the app as BlogID.
    void SetUp() override {
        WindowTest::SetUp();
        seam.Answer = QStringLiteral("OK");
        server.AddUser("melody", "secret");
        site = server.AddSite("My Blog");
        news = server.AddCategory(site, "News");
        for (int i = 1; i <= 45; ++i)
            ids << server.AddEntry(site, {{"title", QStringLiteral("Entry %1").arg(i)},
                                          {"body", QStringLiteral("Body %1").arg(i)},
                                          {"status", i % 3 == 0 ? "Draft" : "Publish"},
                                          {"categories", QJsonArray{news}}});
        AppTestSupport::ConnectTo(*app, server, "melody", "secret");
        // Starts without a Data API client and with an empty response cache. Categories kept from
        // before would spoil the tests that count or hold the categories request.
        app->DataAPI.set(nullptr);
        app->APICache = std::make_shared<ResponseCache>();
        app->BlogID = QString::number(site);
        app->BlogName = QStringLiteral("My Blog");
        // A window state saved by an earlier test would give the list another size than the 480 by
        // 400 expected without one.
        QFile::remove(app->GetPreferencesFile(QStringLiteral("listwindow.prefs")));
    }

    // The list is deleted here rather than left to go after its close, so the next test's Open
    // cannot meet this one. The short wait then runs events still queued while app and server
    // exist, and the prompt hook is cleared last.
    void TearDown() override {
        if (EntryListWindow* list = EntryListWindow::Existing()) {
            list->close();
            delete list;
        }
        QTest::qWait(0);
        app->TestHooks.PromptSeam = nullptr;
    }

    // Returns while the first page is still loading. A test that reads rows or labels has to call
    // WaitIdle first.
    EntryListWindow* Open() { return OpenListOf(site); }

    // Runs the event loop until the list is no longer busy. It returns at once when no load has
    // begun, so a test whose load starts later must first wait for the request count to rise. A
    // failed assertion here leaves only this function; the calling test goes on.
    static void WaitIdle(EntryListWindow* list) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !list->InThread; }, 10000))
            << "the entry list's page load never ended";
    }

    // The endpoint is compared as a whole, so requests for a single entry or for another blog are
    // not counted. Tests take the number before a step and compare it after, since the first page
    // has already added one.
    int EntriesRequests() const {
        int count = 0;
        for (const auto& request : server.Requests())
            if (request.Endpoint == QStringLiteral("/sites/%1/entries").arg(site))
                ++count;
        return count;
    }

    // Searches from the newest request backwards. With no entries request at all it returns an
    // empty one, whose parameters do not match what the tests expect.
    StandInServer::Request LastEntriesRequest() const {
        // Kept in a variable so that both iterators belong to the same list.
        const auto all = server.Requests();
        for (auto it = all.crbegin(); it != all.crend(); ++it)
            if (it->Endpoint == QStringLiteral("/sites/%1/entries").arg(site))
                return *it;
        return {};
    }
};

TEST_F(EntryListTest, FirstPageRowsPositionAndOneCategoriesRequest) {
    EntryListWindow* list = Open();
    WaitIdle(list);
    EXPECT_EQ(list->windowTitle(), "List Entries - My Blog");
    ASSERT_EQ(list->ItemListbox()->topLevelItemCount(), 40);
    QTreeWidgetItem* first = list->ItemListbox()->topLevelItem(0);
    EXPECT_EQ(first->text(1), "Entry 45"); // newest first
    EXPECT_EQ(first->text(2), "News");
    EXPECT_EQ(list->PosLabel()->text(), "1 - 40 / 45");
    const auto request = LastEntriesRequest();
    EXPECT_EQ(request.Query("limit"), "40");
    // The first page leaves the offset out instead of sending 0.
    EXPECT_FALSE(request.HasQuery("offset"));

    // The next page; then a fresh window of the same blog asks for no categories.
    list->ListEntries(40, 40, false, QString());
    WaitIdle(list);
    EXPECT_EQ(list->ItemListbox()->topLevelItemCount(), 5);
    EXPECT_EQ(list->PosLabel()->text(), "41 - 45 / 45");
    list->close();
    // Gives the closed list the chance to be deleted, so that Open makes a fresh window and does
    // not find the old one.
    QTest::qWait(0);
    list = Open();
    WaitIdle(list);
    // Three loads and two windows, but one categories request: the answer is kept in the app's
    // response cache, which outlives the window.
    EXPECT_EQ(server.Count("GET", QStringLiteral("/sites/%1/categories").arg(site)), 1);
}

TEST_F(EntryListTest, SearchArrivesExactlyAndFilterAndForce) {
    // The 46th entry, and the only one the search can match. Its + and & would arrive as a blank
    // and as the end of the parameter if they were sent unencoded.
    server.AddEntry(site, {{"title", "C++ & café notes"}, {"status", "Publish"}});
    EntryListWindow* list = Open();
    WaitIdle(list);
    list->ListEntries(0, 40, false, QStringLiteral("C++ & café"));
    WaitIdle(list);
    EXPECT_EQ(LastEntriesRequest().Query("search"), "C++ & café");
    ASSERT_EQ(list->ItemListbox()->topLevelItemCount(), 1);
    EXPECT_EQ(list->ItemListbox()->topLevelItem(0)->text(1), "C++ & café notes");

    // Another filter reloads the first page with the search in force,
    // bypassing the server's cache once; the filter in force again loads
    // nothing.
    list->NSSearchField1()->setText(QStringLiteral("C++ & café"));
    list->SetFilter(QStringLiteral("Publish"));
    WaitIdle(list);
    EXPECT_EQ(LastEntriesRequest().Query("status"), "Publish");
    EXPECT_EQ(LastEntriesRequest().Query("force"), "1");
    EXPECT_FALSE(LastEntriesRequest().HasQuery("offset"));
    EXPECT_EQ(LastEntriesRequest().Query("search"), "C++ & café");
    EXPECT_EQ(list->NSSearchField1()->text(), "C++ & café");
    EXPECT_EQ(list->ItemListbox()->topLevelItemCount(), 1);
    // With the search ended (the field emptied), a filter lists them all.
    list->NSSearchField1()->clear();
    // Emptying the field from code does not end the search on its own, so the test also clears the
    // string the list searches with.
    list->InSearchString.clear();
    list->SetFilter(QStringLiteral("Draft"));
    WaitIdle(list);
    EXPECT_EQ(LastEntriesRequest().Query("status"), "Draft");
    EXPECT_FALSE(LastEntriesRequest().HasQuery("search"));
    EXPECT_EQ(list->ItemListbox()->topLevelItemCount(), 15);
    // Filter names are compared without regard to case, so draft is the Draft already in force.
    // The busy flag and the unchanged count together show that no load was started.
    const int before = EntriesRequests();
    list->SetFilter(QStringLiteral("draft"));
    EXPECT_FALSE(list->InThread);
    EXPECT_EQ(EntriesRequests(), before);

    // A plain page load keeps the filter but does not force: the bypass belongs to the filter
    // change alone.
    list->ListEntries(0, 40, false, QString());
    WaitIdle(list);
    EXPECT_FALSE(LastEntriesRequest().HasQuery("force"));
    EXPECT_EQ(LastEntriesRequest().Query("status"), "Draft");
    list->SetFilter(QStringLiteral("None"));
    WaitIdle(list);
    EXPECT_FALSE(LastEntriesRequest().HasQuery("status"));
}

// A deploy's refresh (the first page after a new entry, else the page shown)
// lists what the server now has with the filter and the search in force.
TEST_F(EntryListTest, ADeploysRefreshKeepsTheFilterAndTheSearch) {
    EntryListWindow* list = Open();
    WaitIdle(list);
    list->SetFilter(QStringLiteral("Draft"));
    WaitIdle(list);
    QLineEdit* field = list->NSSearchField1();
    field->setText(QStringLiteral("Entry 4"));
    // The button searches at once, so WaitIdle can follow directly. Return in the field waits
    // first and needs other handling.
    list->SearchButton()->click();
    WaitIdle(list);
    ASSERT_EQ(LastEntriesRequest().Query("search"), "Entry 4");

    // The first page is the one shown, so both kinds of refresh have to send the same request.
    // Each may load just once, hence before + 1.
    for (const bool firstPage : {true, false}) {
        SCOPED_TRACE(firstPage ? "a new entry" : "an update");
        const int before = EntriesRequests();
        app->EntryPoints.RefreshEntryList(firstPage);
        WaitIdle(list);
        ASSERT_EQ(EntriesRequests(), before + 1);
        const auto request = LastEntriesRequest();
        EXPECT_EQ(request.Query("search"), "Entry 4");
        EXPECT_EQ(request.Query("status"), "Draft");
        EXPECT_EQ(request.Query("force"), "1");
        EXPECT_EQ(field->text(), "Entry 4");
        EXPECT_EQ(list->InSearchString, "Entry 4");
        EXPECT_EQ(list->CurrentFilter, "Draft");
    }
}

TEST_F(EntryListTest, ReturnSearchesAfterTheDelayUnlessTheFieldIsLeft) {
    EntryListWindow* list = Open();
    WaitIdle(list);
    // A field can hold the focus only in an active window, and this test depends on focus: leaving
    // the field is what cancels the search.
    list->show();
    list->activateWindow();
    QLineEdit* field = list->NSSearchField1();
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }))
        << "the search field never took the focus";
    const int before = EntriesRequests();
    // Typing searches nothing.
    QTest::keyClicks(field, "  Entry 4");
    // Longer than the 200 ms delay, so a search wrongly started by typing would have been sent by
    // now.
    QTest::qWait(300);
    EXPECT_EQ(EntriesRequests(), before);
    // Return, then Tab out within the delay: no search.
    QTest::keyClick(field, Qt::Key_Return);
    // Moving the focus stands in for the Tab key. The pending search has to be given up, which the
    // wait past the delay then shows.
    list->ItemListbox()->setFocus();
    QTest::qWait(300);
    EXPECT_EQ(EntriesRequests(), before);
    // Return and stay: the text as typed, spaces and all, 200 ms later.
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }))
        << "the search field never took the focus";
    QTest::keyClick(field, Qt::Key_Return);
    // Return only schedules the search, so the list is not busy yet and WaitIdle would return too
    // early. The request count is awaited first.
    EXPECT_FALSE(list->InThread);
    ASSERT_TRUE(WaitForEqual([&] { return EntriesRequests(); }, before + 1))
        << "entries requests: the search after Return";
    WaitIdle(list);
    EXPECT_EQ(LastEntriesRequest().Query("search"), "  Entry 4");
    EXPECT_EQ(list->InSearchString, "  Entry 4");
    // Emptying the field drops the search in force without a reload.
    field->clear();
    QTest::keyClick(field, Qt::Key_Return);
    QTest::qWait(300);
    EXPECT_EQ(EntriesRequests(), before + 1);
    EXPECT_TRUE(list->InSearchString.isEmpty());
}

TEST_F(EntryListTest, StatusControlsSwapUnderThePointer) {
    EntryListWindow* list = Open();
    WaitIdle(list);
    // Asks whether the control would show if the list did, so the check holds even when the list
    // itself is not on the screen.
    EXPECT_TRUE(list->StatusOffButton()->isVisibleTo(list));
    EXPECT_FALSE(list->StatusBevelButton()->isVisibleTo(list));
    EXPECT_FALSE(list->StatusLine()->isVisibleTo(list));
    // The event is sent straight to the button, which keeps the test independent of where the real
    // pointer is. Entering swaps the plain button for the menu button and the line.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(list->StatusOffButton(), &enter);
    EXPECT_FALSE(list->StatusOffButton()->isVisibleTo(list));
    EXPECT_TRUE(list->StatusBevelButton()->isVisibleTo(list));
    EXPECT_TRUE(list->StatusLine()->isVisibleTo(list));
    // The menu's rows in order; choosing one sets the filter and its picture.
    QMenu* menu = list->StatusBevelButton()->menu();
    ASSERT_EQ(menu->actions().size(), 4);
    EXPECT_EQ(menu->actions()[1]->text(), "Draft");
    // Choosing a row brings the plain button back, now with the picture of the chosen status,
    // before the pointer has left.
    menu->actions()[1]->trigger();
    EXPECT_EQ(list->CurrentFilter, "Draft");
    EXPECT_TRUE(list->StatusOffButton()->isVisibleTo(list));
    // QIcon has no comparison of its own, so both icons are drawn at 16 pixels and the images
    // compared.
    EXPECT_EQ(list->StatusOffButton()->icon().pixmap(16).toImage(),
              QIcon(DraftIconSmall()).pixmap(16).toImage());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(list->StatusBevelButton(), &leave);
    EXPECT_FALSE(list->StatusBevelButton()->isVisibleTo(list));
    EXPECT_FALSE(list->StatusLine()->isVisibleTo(list));
    EXPECT_TRUE(list->StatusOffButton()->isVisibleTo(list));
}

TEST_F(EntryListTest, DuringALoadPagingIsDroppedAndReloadsRunAfter) {
    EntryListWindow* list = Open();
    WaitIdle(list);
    const int before = EntriesRequests();
    // Holds back one reply to an entries request for 400 ms, which leaves time for the calls below
    // to arrive while the load runs.
    server.SetReplyDelay(400, 1, "/entries");
    list->RefreshMe(true);
    // Without a running load the next two calls would simply be carried out and the test would
    // prove nothing.
    ASSERT_TRUE(list->InThread);
    list->ListEntries(40, 40, false, QString()); // dropped
    list->SetFilter(QStringLiteral("Draft"));    // runs after
    // The list can be idle for a moment between the first load and the filter's. So the count is
    // awaited as well, and then the end of the second load. Two requests means the refresh and the
    // filter; a third would be the dropped page.
    WaitIdle(list);
    ASSERT_TRUE(WaitForEqual([&] { return EntriesRequests(); }, before + 2))
        << "entries requests: the one that ran and the filter's";
    WaitIdle(list);
    EXPECT_EQ(LastEntriesRequest().Query("status"), "Draft");
    // No offset: the dropped call for the second page has not leaked into the load that ran after
    // it.
    EXPECT_FALSE(LastEntriesRequest().HasQuery("offset"));
    EXPECT_EQ(list->ItemListbox()->topLevelItemCount(), 15);
}

TEST_F(EntryListTest, BlogSwitchDuringALoadShowsTheNewBlog) {
    const int other = server.AddSite("Other Blog");
    server.AddEntry(other, {{"title", "Elsewhere"}, {"status", "Draft"}});
    EntryListWindow* list = Open();
    WaitIdle(list);
    // The delay names the first blog's path, so the other blog's request is not slowed down.
    server.SetReplyDelay(500, 1, QStringLiteral("/sites/%1/entries").arg(site));
    list->RefreshMe(false);
    SettingsStore::EntryListReload reload;
    reload.Title = QStringLiteral("List Entries - Other Blog");
    reload.BlogID = other;
    reload.BlogName = QStringLiteral("Other Blog");
    reload.EndPoint = app->Endpoint;
    // The reload goes through the app's entry points while the list is still waiting for the first
    // blog.
    app->EntryPoints.ReloadEntryList(reload);
    // The new blog's load waits for the running one, whose reply is dropped.
    QTest::qWait(200);
    EXPECT_EQ(server.Count("GET", QStringLiteral("/sites/%1/entries").arg(other)), 0);
    WaitIdle(list);
    EXPECT_EQ(server.Count("GET", QStringLiteral("/sites/%1/entries").arg(other)), 1);
    // One row, not 40: the first blog's late rows were neither shown nor mixed with the new ones.
    ASSERT_EQ(list->ItemListbox()->topLevelItemCount(), 1);
    EXPECT_EQ(list->ItemListbox()->topLevelItem(0)->text(1), "Elsewhere");
    EXPECT_EQ(list->windowTitle(), "List Entries - Other Blog");
}

TEST_F(EntryListTest, ClosedDuringALoadDropsTheLateReply) {
    server.SetReplyDelay(300, 1, "/entries");
    EntryListWindow* list = Open();
    ASSERT_TRUE(list->InThread);
    // The guarded pointer turns null when the window is deleted, which tells deletion apart from
    // merely being hidden.
    QPointer<EntryListWindow> watched(list);
    list->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }))
        << "the list never went after its close";
    // Twice the reply's delay, so the late reply arrives in this wait, after the window is gone. A
    // reply that still reached for the list would do harm here.
    QTest::qWait(600);
    EXPECT_EQ(EntryListWindow::Existing(), nullptr);
    EXPECT_EQ(app->ListWindowRef, 0u);
}

// A page that did not come says what could not be loaded from which server
// and why, then closes the list. A server that holds the categories uses up
// the load's one deadline: the page is not asked for after it.
TEST_F(EntryListTest, AFailedLoadSaysWhatFromWhereAndWhyAndCloses) {
    const QString unloaded =
        QStringLiteral("The entries of \"My Blog\" could not be loaded from ") + app->Endpoint +
        QLatin1Char('.');
    const struct {
        const char* Name;
        const char* Reason;
    } cases[] = {{"an error reply", "Permission denied. (409)"},
                 {"the categories held", "Timed out"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        prompts.clear();
        // Categories must not come from the cache, or the second case would have no categories
        // request to hold. InitAPI comes before get() because the shorter deadline is set on the
        // client it provides.
        app->APICache = std::make_shared<ResponseCache>();
        app->InitAPI();
        app->DataAPI.get()->RequestDeadlineMs = 500;
        // The reason is turned into a std::string so that the letters are compared and not two
        // pointers. Only the timed-out case gets a path to hold; an empty one selects the error
        // reply.
        const QString held = c.Reason == std::string("Timed out")
                                 ? QStringLiteral("/sites/%1/categories").arg(site)
                                 : QString();
        if (held.isEmpty())
            server.SetErrorReply("Permission denied.\n", 1, "/entries");
        else
            server.SetFault(StandInServer::Fault::Stall, 1, held);
        const int before = EntriesRequests();
        QPointer<EntryListWindow> watched(Open());
        ASSERT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }, 10000))
            << "the list never closed after the error";
        ASSERT_EQ(prompts.size(), 1);
        EXPECT_EQ(prompts[0].Message, "An Error Occurred.");
        // The explanation has two lines: what could not be loaded and from where, then the reason.
        // The line break at the end of the server's text is gone and its status is added in
        // brackets.
        EXPECT_EQ(prompts[0].Explanation, unloaded + QLatin1Char('\n') + c.Reason);
        // The error case asked for the page once. In the held case the categories used up all 500
        // ms, so the page was never requested.
        EXPECT_EQ(EntriesRequests(), before + (held.isEmpty() ? 1 : 0));
    }
}

// The list closed while the box about its failed load is up (a saved change
// of the server closes it): the box goes with it and nothing touches the list
// after.
TEST_F(EntryListTest, ClosedUnderTheBoxOfAFailedLoad) {
    server.SetErrorReply("Permission denied.\n", 1, "/entries");
    // A real message box has to be up here, since the list is to be closed from within the time
    // the box is open. The callback does that as soon as the box appears.
    RealBoxes boxes;
    boxes.WhenUp([this](QMessageBox*) { app->EntryPoints.CloseEntryList(); });
    QPointer<EntryListWindow> watched(Open());
    ASSERT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }, 10000)) << "the list never went";
    EXPECT_EQ(boxes.Seen, QStringList{QStringLiteral("An Error Occurred.")});
    // The box must not stay behind without its list, and the app must no longer count a list
    // window as open.
    EXPECT_EQ(RealBoxes::Up(), nullptr);
    EXPECT_EQ(app->ListWindowRef, 0u);
}

TEST_F(EntryListTest, StateFileDamagedIsIgnoredAndRewritten) {
    const QString path = app->GetPreferencesFile(QStringLiteral("listwindow.prefs"));
    // The folder may not exist yet, and opening the file for writing would not create it.
    QDir().mkpath(QFileInfo(path).path());
    {
        // The inner block ends the file's life, which writes and closes it before the list reads
        // it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"width\":\"600\",");
    }
    EntryListWindow* list = Open();
    WaitIdle(list);
    // The width of 600 in the broken text is not used in part: the list opens at its default size.
    EXPECT_EQ(list->size(), QSize(480, 400));
    list->resize(520, 410);
    // The new state is written when the list closes, so the file is read only after this and a
    // turn of the event loop.
    list->close();
    QTest::qWait(0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto state = EntryList::DecodeWindowState(file.readAll());
    ASSERT_TRUE(state);
    EXPECT_EQ(state->Width, 520);
    EXPECT_EQ(state->Height, 410);
    // Three commas stand between four column widths.
    EXPECT_EQ(state->ColumnWidths.count(','), 3);
}

// Clears the selection first, so exactly the given rows are selected afterwards. Each row must
// exist, because the item is used without a check; call it after WaitIdle.
void SelectRows(EntryListWindow* list, const QList<int>& rows) {
    list->ItemListbox()->clearSelection();
    for (int row : rows)
        list->ItemListbox()->topLevelItem(row)->setSelected(true);
}

TEST_F(EntryListTest, PublishSkipsEntriesAlreadyPublishedAndReports) {
    EntryListWindow* list = Open();
    WaitIdle(list);
    // Rows 0..2 are entries 45 (Draft), 44 (Publish), 43 (Publish).
    SelectRows(list, {0, 1, 2});
    // Drops the requests of the first load, so that only those of the action are counted below.
    server.ClearRequests();
    seam.Answer = QStringLiteral("OK");
    list->DoCMMAction(QStringLiteral("Draft"));
    WaitForReplies();
    int puts = 0;
    // A status change travels as a POST whose __method field says PUT. Counting by the method
    // alone would take in other POST requests.
    for (const auto& request : server.Requests())
        if (request.Method == "POST" && request.Field("__method") == "PUT")
            ++puts;
    EXPECT_EQ(puts, 2);
    ASSERT_GE(prompts.size(), 2);
    // The question names all 3 selected entries, the report only the 2 that were changed: Entry 45
    // was a draft already and is skipped after the question.
    EXPECT_TRUE(prompts[0].Message.contains("entries (3) to Draft")) << prompts[0].Message;
    EXPECT_EQ(prompts.last().Explanation,
              "The status of the selected entries (2) was set to Draft.");
    // The status change leaves body and categories alone.
    const auto stored = server.Entry(ids[43]);
    // ids[43] is Entry 44, which was published before. The body is checked because a change that
    // sent empty fields along would wipe it.
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->value("status").toString(), "Draft");
    EXPECT_EQ(stored->value("body").toString(), "Body 44");
    WaitIdle(list);
    EXPECT_EQ(list->ItemListbox()->topLevelItem(1)->text(0), "Draft");
}

TEST_F(EntryListTest, AllAlreadyInTheStatusSendsNothing) {
    EntryListWindow* list = Open();
    WaitIdle(list);
    SelectRows(list, {0, 3}); // entries 45 and 42: both drafts
    server.ClearRequests();
    list->DoCMMAction(QStringLiteral("Draft"));
    WaitForReplies();
    // Not even a reload is sent when there is nothing to change; the user just gets the message.
    EXPECT_TRUE(server.Requests().isEmpty());
    EXPECT_EQ(prompts.last().Message, "None of the entries needs its status changed.");
}

// A status change and a delete list what the server then has of the search
// in force; the field's clear button lists every entry again.
TEST_F(EntryListTest, AChangeKeepsTheSearchAndClearingShowsEveryEntry) {
    EntryListWindow* list = Open();
    WaitIdle(list);
    list->show();
    QLineEdit* field = list->NSSearchField1();
    field->setText(QStringLiteral("Entry 4"));
    list->SearchButton()->click();
    WaitIdle(list);
    // The number is taken from the list instead of being written down. More than 1 row leaves
    // something to show after the delete, and fewer than 40 proves that the search narrowed the
    // page.
    const int found = list->ItemListbox()->topLevelItemCount();
    ASSERT_GT(found, 1);
    ASSERT_LT(found, 40);
    seam.Answer = QStringLiteral("OK");

    struct Change {
        const char* Word;
        int Rows;
    };
    // Order matters: publishing keeps the number of rows, while deleting takes one away. Publish
    // also needs a row that is not published yet, or nothing would be sent and no reload would
    // come. Entry 45 is a draft, as 45 divides by 3.
    for (const Change change : {Change{"Publish", found}, Change{"Delete", found - 1}}) {
        SCOPED_TRACE(change.Word);
        SelectRows(list, {0});
        const int before = EntriesRequests();
        list->DoCMMAction(QString::fromLatin1(change.Word));
        WaitForReplies();
        // The reload begins only after the action's replies, so its request is awaited before
        // WaitIdle can mean anything.
        ASSERT_TRUE(WaitForEqual([&] { return EntriesRequests() > before; }, true))
            << "the list never reloaded after the change";
        WaitIdle(list);
        EXPECT_EQ(LastEntriesRequest().Query("search"), "Entry 4");
        EXPECT_EQ(field->text(), "Entry 4");
        EXPECT_EQ(list->InSearchString, "Entry 4");
        EXPECT_EQ(list->ItemListbox()->topLevelItemCount(), change.Rows);
    }

    // Unlike emptying the field and pressing Return, the clear button loads the full list by
    // itself. The total is 44 because one of the 45 entries was deleted above.
    const int before = EntriesRequests();
    ASSERT_TRUE(LineEdits::ClickClearButton(field));
    EXPECT_TRUE(field->text().isEmpty());
    ASSERT_TRUE(WaitForEqual([&] { return EntriesRequests(); }, before + 1))
        << "clearing the field never listed every entry";
    WaitIdle(list);
    EXPECT_FALSE(LastEntriesRequest().HasQuery("search"));
    EXPECT_TRUE(list->InSearchString.isEmpty());
    EXPECT_EQ(list->ItemListbox()->topLevelItemCount(), 40);
    EXPECT_EQ(list->PosLabel()->text(), "1 - 40 / 44");
}

TEST_F(EntryListTest, RefusedDeletesShowTheMessageAndTheListReloads) {
    EntryListWindow* list = Open();
    WaitIdle(list);
    SelectRows(list, {0, 1, 2, 3, 4});
    // The slash at the end makes the two errors hit requests for single entries. The list's own
    // request ends in /entries and is not refused, so the reload still works.
    server.SetErrorReply("You do not have permission.\n", 2, "/entries/");
    const int before = EntriesRequests();
    list->DoCMMAction(QStringLiteral("Delete"));
    WaitForReplies();
    // The question and the report are in prompts as well, so the error messages are picked out by
    // their headline.
    QStringList errors;
    for (const auto& prompt : prompts)
        if (prompt.Message == "An Error Occurred.")
            errors << prompt.Explanation;
    EXPECT_EQ(errors, QStringList({"You do not have permission. (409)",
                                   "You do not have permission. (409)"}));
    EXPECT_EQ(prompts.last().Explanation, "The selected entries (3) have been deleted.");
    WaitIdle(list);
    // One reload for the whole action, not one for each of the five deletes. Three succeeded,
    // which leaves 45 - 3 = 42 entries.
    EXPECT_EQ(EntriesRequests(), before + 1);
    EXPECT_EQ(list->PosLabel()->text(), "1 - 40 / 42");
}

TEST_F(EntryListTest, AllDeletesRefusedStillReloadWithoutReport) {
    EntryListWindow* list = Open();
    WaitIdle(list);
    SelectRows(list, {0, 1});
    server.SetErrorReply("No.", 2, "/entries/");
    const int before = EntriesRequests();
    list->DoCMMAction(QStringLiteral("Delete"));
    WaitForReplies();
    // With no entry deleted there is nothing to report, so the headline of the success report must
    // not appear. The list reloads all the same, once.
    for (const auto& prompt : prompts)
        EXPECT_NE(prompt.Message, "The entries have been deleted.");
    WaitIdle(list);
    EXPECT_EQ(EntriesRequests(), before + 1);
}

// A page load whose error closes (and so deletes) the list while a delete is
// still waiting for its reply: the delete's late reply finds no window and is
// dropped; nothing of the closed list runs again.
TEST_F(EntryListTest, LoadErrorClosingTheListWhileADeleteWaitsDropsTheLateReply) {
    EntryListWindow* list = Open();
    WaitIdle(list);
    SelectRows(list, {0}); // entry 45
    QPointer<EntryListWindow> guard(list);
    // Slows the delete of Entry 45 by 600 ms so that it outlasts the failing load. The fault below
    // ends in $, which ties it to the list's address and keeps it off the delete's, where an id
    // follows.
    server.SetReplyDelay(600, 1, QStringLiteral("/entries/%1").arg(ids[44]));
    server.SetFault(StandInServer::Fault::ServerError, 1,
                    QStringLiteral("/sites/%1/entries$").arg(site));
    // The load is started first, so that its error can close the list while the delete is still
    // under way.
    list->RefreshMe(false);
    list->DoCMMAction(QStringLiteral("Delete"));
    // The load's error closes the list while the delete still waits.
    EXPECT_TRUE(QTest::qWaitFor([&guard] { return guard.isNull(); }, 10000));
    WaitForReplies();
    QTest::qWait(0);
    EXPECT_FALSE(server.Entry(ids[44]).has_value()); // the delete was done all the same
    QStringList messages;
    for (const auto& prompt : prompts)
        messages << prompt.Message;
    // Just the delete's question and the load's error. A third message would mean that the late
    // reply had still been reported for a list that no longer exists.
    EXPECT_EQ(messages, QStringList({"Are you sure you want to delete the selected entries (1)?",
                                     "An Error Occurred."}));
}

TEST_F(EntryListTest, CancelSendsNothing) {
    EntryListWindow* list = Open();
    WaitIdle(list);
    SelectRows(list, {0});
    // The answer must be set before the action, which asks its question before it sends anything.
    seam.Answer = QStringLiteral("Cancel");
    server.ClearRequests();
    list->DoCMMAction(QStringLiteral("Delete"));
    WaitForReplies();
    EXPECT_TRUE(server.Requests().isEmpty());
}

TEST_F(EntryListTest, PreviewClosesBySpaceOrBrowserAndKeepsItsFrame) {
    // Catches the addresses that would go to the browser, so that they can be compared and nothing
    // opens outside the test.
    UrlCatcher browser;
    EntryListWindow* list = Open();
    WaitIdle(list);
    SelectRows(list, {1}); // a published entry
    const QString permalink = EntryList::ParseRowTag(list->SelectedTags().first()).Permalink;
    list->ShowQuickLook();
    QuickLookWindow* preview = QuickLookWindow::Existing();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(list->QuickLookView, preview);
    EXPECT_EQ(preview->URLLabel()->text(), permalink);
    preview->setGeometry(110, 120, 520, 410);
    // The new place reaches the settings through window events, so it is awaited. Only then can
    // the second showing be expected at the same spot.
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->QLSetPos && app->QLWidth == 520; }))
        << "the preview's place never reached the settings";

    // Space closes it, and the list forgets it.
    QTest::keyClick(preview, Qt::Key_Space);
    EXPECT_FALSE(preview->isVisible());
    EXPECT_EQ(list->QuickLookView, nullptr);

    // Shown again where it was left; Open in Browser opens the page and closes it.
    list->ShowQuickLook();
    // Closing hides the preview and does not delete it, which is why the pointer taken earlier is
    // still used here.
    EXPECT_EQ(preview->geometry(), QRect(110, 120, 520, 410));
    QPushButton* open = nullptr;
    for (QPushButton* button : preview->findChildren<QPushButton*>())
        if (button->text() == "Open in Browser")
            open = button;
    ASSERT_NE(open, nullptr);
    open->click();
    EXPECT_EQ(browser.OpenedTexts(), QStringList{permalink});
    EXPECT_FALSE(preview->isVisible());
    EXPECT_EQ(list->QuickLookView, nullptr);
}

// The keys that close the asset preview close Quick Look too: Space and
// Escape with the focus in the preview (its web page included) or in the
// list, and File > Close by its shortcut with the preview in front.
TEST_F(EntryListTest, QuickLookClosesFromTheKeyboard) {
    EntryListWindow* list = Open();
    WaitIdle(list);
    SelectRows(list, {1});
    QuickLookWindow* preview = nullptr;
    // Takes the pointer again at each showing and waits until the window is active, since the keys
    // and the focus checks depend on that.
    const auto open = [&] {
        list->ShowQuickLook();
        preview = QuickLookWindow::Existing();
        EXPECT_TRUE(preview && preview->isVisible());
        preview->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(preview));
    };
    // Both halves count: the window is hidden, and the list has let go of it. A list that still
    // held it would take the next Space for a request to close.
    const auto closed = [&] { return !preview->isVisible() && list->QuickLookView.isNull(); };
    open();
    ASSERT_NE(preview->findChild<QMenuBar*>(), nullptr); // the shared menu bar, Close in it
    ASSERT_NE(preview->WebView(), nullptr);
    // Waits for the page before looking at the focus, because a page still loading could yet take
    // it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !preview->QLProgressWheel()->isVisible(); }, 15000))
        << "the preview's page never finished loading";
    // No text field takes the keys: the focus is the window's.
    EXPECT_EQ(QApplication::focusWidget(), preview);

    const struct {
        const char* Name;
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        bool InPage;
    } keys[] = {{"Space", Qt::Key_Space, Qt::NoModifier, false},
                {"Escape", Qt::Key_Escape, Qt::NoModifier, false},
                {"Ctrl+W", Qt::Key_W, Qt::ControlModifier, false},
                {"Space in the page", Qt::Key_Space, Qt::NoModifier, true},
                {"Escape in the page", Qt::Key_Escape, Qt::NoModifier, true}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.Name);
        // The preview is already open for the first key. After that each key has closed it, so it
        // is opened anew.
        if (!preview->isVisible())
            open();
        QWidget* target = preview;
        if (k.InPage) {
            // The web view passes its focus to an inner widget when it has one, and that is where
            // a typed key arrives. Keys sent to the view itself would miss the case to be tested.
            target = preview->WebView()->focusProxy() ? preview->WebView()->focusProxy()
                                                      : preview->WebView();
            target->setFocus();
        }
        QTest::keyClick(target, k.Key, k.Modifiers);
        EXPECT_TRUE(QTest::qWaitFor(closed)) << "the key never closed the preview";
    }

    // From the list: Space closes the open preview, and opens it again.
    open();
    list->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(list));
    list->ItemListbox()->setFocus();
    // Space works as a switch in the list: it closes the open preview and the next one opens it
    // again. Escape only closes.
    QTest::keyClick(list->ItemListbox(), Qt::Key_Space);
    EXPECT_TRUE(closed());
    QTest::keyClick(list->ItemListbox(), Qt::Key_Space);
    EXPECT_TRUE(preview->isVisible());
    QTest::keyClick(list->ItemListbox(), Qt::Key_Escape);
    EXPECT_TRUE(closed());
}

// Quick Look speaks the user's language: its title and its share menu.
TEST_F(EntryListTest, QuickLookShowsItsJapaneseTexts) {
    // Puts the old default locale back when the test ends, also when it ends early, so later tests
    // keep their English texts. It is made before the locale is changed and so remembers the old
    // one.
    struct Restore {
        QLocale Before;
        ~Restore() { QLocale::setDefault(Before); }
    } restore{QLocale()};
    QLocale::setDefault(QLocale(QStringLiteral("ja_JP")));
    // A preview left from an earlier test would still have its English title, so it is deleted and
    // Instance builds a new one under the Japanese locale.
    delete QuickLookWindow::Existing();
    QuickLookWindow* preview = QuickLookWindow::Instance();
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("クイックルック"));
    QMenu menu;
    preview->FillShareMenu(menu);
    QStringList captions;
    for (QAction* action : menu.actions())
        captions << action->text();
    EXPECT_EQ(captions, QStringList({QStringLiteral("リンクをコピー"),
                                     QStringLiteral("タイトルとリンクをコピー"),
                                     QStringLiteral("メールで送信")}));
    delete preview; // the next test's preview speaks English again
}

// A blog whose name is not known yet: the title has no dangling separator.
TEST_F(EntryListTest, TheTitleNamesTheBlogOnlyWhenItsNameIsKnown) {
    EntryListWindow* list = OpenListOf(site, QString());
    WaitIdle(list);
    EXPECT_EQ(list->windowTitle(), "List Entries");
    EXPECT_EQ(Texts::WithBlogName("List Entries", "First"), "List Entries - First");
    // A name of blanks alone counts as unknown, just like an empty one.
    EXPECT_EQ(Texts::WithBlogName("entry 57", " "), "entry 57");
}

TEST_F(EntryListTest, QuickLookShowsFromTheFirstSingleSelectionAndStays) {
    EntryListWindow* list = Open();
    WaitIdle(list);
    // The menu state depends on the app's active window, which is set by hand so that the test
    // need not rely on real window focus.
    app->ActiveWindow = list;
    // The menu item is shared by the whole app and an earlier test may have shown it already, so
    // its visibility is compared with this value and not with false.
    const bool shownBefore = FileQuickLook()->Visible();
    struct Step {
        QList<int> Rows;
        bool Enabled;
    };
    // The order is part of the test: one row makes the item visible, and the step with two rows
    // then finds it disabled but still visible.
    for (const Step& step : {Step{{}, false}, Step{{1}, true}, Step{{1, 2}, false}}) {
        SelectRows(list, step.Rows);
        app->EnableMenuItems();
        EXPECT_EQ(FileQuickLook()->Enabled(), step.Enabled) << step.Rows.size();
        EXPECT_EQ(QLSeparator()->Enabled(), step.Enabled) << step.Rows.size();
        if (step.Rows.isEmpty()) { // no single row: shown as it was
            EXPECT_EQ(FileQuickLook()->Visible(), shownBefore);
        } else { // once shown, never hidden again
            EXPECT_TRUE(FileQuickLook()->Visible() && QLSeparator()->Visible());
        }
    }
}

TEST_F(EntryListTest, FileCloseClosesThePreviewFirst) {
    EntryListWindow* list = Open();
    WaitIdle(list);
    SelectRows(list, {1});
    list->ShowQuickLook();
    QuickLookWindow* preview = QuickLookWindow::Existing();
    ASSERT_NE(preview, nullptr);
    app->ActiveWindow = list;
    // The active window is the list, yet the first command closes the preview and leaves the list
    // standing. Only the second, with no preview open, closes the list.
    EXPECT_TRUE(app->DispatchMenuCommand(QStringLiteral("FileClose")));
    EXPECT_FALSE(preview->isVisible());
    EXPECT_EQ(list->QuickLookView, nullptr);
    ASSERT_EQ(EntryListWindow::Existing(), list);
    EXPECT_TRUE(list->isVisible());
    QPointer<EntryListWindow> watched(list);
    EXPECT_TRUE(app->DispatchMenuCommand(QStringLiteral("FileClose")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }))
        << "the list never went after File Close";
}

TEST_F(EntryListTest, PreviewRefusesAddressesThatAreNotWebPages) {
    EntryListWindow* list = Open();
    WaitIdle(list);
    QTreeWidgetItem* row = list->ItemListbox()->topLevelItem(1);
    // The row's tag, as the list keeps it, with a file address as permalink.
    row->setData(0, Qt::UserRole + 1, QStringLiteral("7,,Publish,file:///etc/passwd"));
    SelectRows(list, {1});
    list->ShowQuickLook();
    EXPECT_EQ(list->QuickLookView, nullptr);
    // ShowQuickLook opened nothing, so Instance is used, which provides a preview in any case.
    // DoQL is then asked directly and has to refuse by itself, without relying on the list's
    // check.
    QuickLookWindow* preview = QuickLookWindow::Instance();
    EXPECT_FALSE(preview->DoQL(QStringLiteral("file:///etc/passwd")));
    EXPECT_FALSE(preview->DoQL(QStringLiteral("javascript:alert(1)")));
    EXPECT_TRUE(preview->QLProgressWheel()->isHidden()); // no load started
}

TEST_F(EntryListTest, PreviewLabelFollowsARedirect) {
    EntryListWindow* list = Open();
    WaitIdle(list);
    SelectRows(list, {1});
    const QString permalink = EntryList::ParseRowTag(list->SelectedTags().first()).Permalink;
    // The server answers the first address by pointing to the entry's own page, so the label has
    // to change from the one asked for to the permalink.
    server.AddRedirect(QStringLiteral("/moved.html"), permalink);
    QuickLookWindow* preview = QuickLookWindow::Instance();
    preview->show();
    ASSERT_TRUE(preview->DoQL(server.Origin() + QStringLiteral("/moved.html")));
    ASSERT_TRUE(WaitForEqual([&] { return preview->URLLabel()->text(); }, permalink, 15000))
        << "the preview never showed the address the redirect led to";
    // The label can change before the page is complete. Waiting for the end keeps a load from
    // running on into the close.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !preview->QLProgressWheel()->isVisible(); }, 15000))
        << "the preview's page never finished loading";
    preview->close();
}

// A published page's scripts neither take the preview away nor open windows
// nor read local files; the user's clicks on its links go to the browser.
TEST_F(EntryListTest, QuickLookKeepsToThePublishedPage) {
    HostilePage::Fixture hostile{QString()};
    QuickLookWindow* preview = QuickLookWindow::Instance();
    preview->resize(900, 700);
    preview->show();
    ASSERT_TRUE(preview->DoQL(hostile.Address()));
    // The checks below act on the page inside the view, so it must have finished loading first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !preview->QLProgressWheel()->isVisible(); }, 20000))
        << "the preview's page never finished loading";
    hostile.ExpectNothingReached(preview->WebView(), hostile.Address(), false);
    hostile.ExpectClicksGoToTheBrowser(preview->WebView(), hostile.Address());
    // The last check loads further addresses, and is given DoQL for it so that they take the same
    // way as any previewed page.
    hostile.ExpectNoPageLeaves(
        preview->WebView(), [&](const QString& address) { ASSERT_TRUE(preview->DoQL(address)); });
    preview->close();
}

} // namespace

namespace {
// By hand, under a real display: the list, its context menu and the preview.
TEST_F(EntryListTest, DISABLED_Screenshots) {
    // The DISABLED_ prefix keeps this out of normal runs; it must be asked for by flag. The folder
    // has to exist, since saving a picture does not create it and a failed save is not reported.
    const QString folder = qEnvironmentVariable("VORN_SHOT_DIR", "/tmp");
    EntryListWindow* list = Open();
    WaitIdle(list);
    list->resize(640, 520);
    list->move(40, 60);
    QTest::qWait(500);
    list->grab().save(folder + "/entrylist-list.png");
    SelectRows(list, {1});
    QMenu menu;
    list->FillContextMenu(menu);
    // popup returns at once and leaves the menu open for the picture, where exec would block until
    // it is closed. The whole screen is taken because the menu is a window of its own.
    menu.popup(list->mapToGlobal(QPoint(200, 160)));
    QTest::qWait(500);
    QScreen* screen = QGuiApplication::primaryScreen();
    screen->grabWindow(0).save(folder + "/entrylist-menu.png");
    menu.close();
    // Remembered partly below the screen: it opens wholly on it.
    app->QLSetPos = true;
    // A top of 415 and a height of 600 end at 1015, below the edge of a screen less high than
    // that.
    app->QLLeft = 300;
    app->QLTop = 415;
    app->QLWidth = 800;
    app->QLHeight = 600;
    list->ShowQuickLook();
    QTest::qWait(4000);
    screen->grabWindow(0).save(folder + "/entrylist-preview.png");
    // Space in the preview closes it.
    if (QuickLookWindow* preview = QuickLookWindow::Existing())
        QTest::keyClick(preview, Qt::Key_Space);
    QTest::qWait(800);
    screen->grabWindow(0).save(folder + "/entrylist-preview-closed.png");
}
// By hand, under xvfb-run with openbox (QT_QPA_PLATFORM=xcb, VORN_SHOT_DIR):
// the list while a delete waits for a slow server, with keys typed into it
// meanwhile, and the list once the reply came.
TEST_F(EntryListTest, DISABLED_ScreenshotsWhileADeleteWaits) {
    const QString folder = qEnvironmentVariable("VORN_SHOT_DIR", "/tmp");
    EntryListWindow* list = Open();
    WaitIdle(list);
    list->resize(640, 520);
    list->move(40, 60);
    QTest::qWait(800);
    SelectRows(list, {0});
    // Four seconds leave room for both pictures and the typed keys while the delete of Entry 45,
    // in row 0, is still waiting.
    server.SetReplyDelay(4000, 1, QStringLiteral("/entries/%1").arg(ids[44]));
    list->DoCMMAction(QStringLiteral("Delete"));
    QTest::qWait(800);
    QScreen* screen = QGuiApplication::primaryScreen();
    screen->grabWindow(0).save(folder + "/entrylist-delete-waits.png");
    // Real keys while it waits: letters for the search field, and the delete
    // shortcut that would ask again.
    list->NSSearchField1()->setFocus();
    // The keys are sent to the window by its native id and so take the way of real input. Events
    // sent straight to a widget would not show whether the waiting list holds them back.
    const QString window = QString::number(list->winId());
    for (const char* key : {"a", "b", "ctrl+BackSpace"})
        EXPECT_TRUE(DesktopSession::SendKeys(window, QLatin1String(key))) << key;
    QTest::qWait(500);
    screen->grabWindow(0).save(folder + "/entrylist-delete-typed.png");
    // The letters were dropped, not stored for later: the field is still empty after they were
    // sent.
    EXPECT_EQ(list->NSSearchField1()->text(), QString());
    WaitForReplies();
    QTest::qWait(1500);
    screen->grabWindow(0).save(folder + "/entrylist-delete-done.png");
    // A third prompt would mean that the delete shortcut had got through and asked again during
    // the wait.
    EXPECT_EQ(prompts.size(), 2) << "the question, and the report";
    // Once it is back, the same keys arrive.
    list->NSSearchField1()->setFocus();
    EXPECT_TRUE(DesktopSession::SendKeys(window, QStringLiteral("a")));
    EXPECT_TRUE(QTest::qWaitFor([list] { return !list->NSSearchField1()->text().isEmpty(); }));
}
} // namespace
