#include "app/App.h"
#include "metadata/DatePicker.h"
#include "metadata/MetadataOpeners.h"
#include "metadata/MetadataSheet.h"
#include "tests/metadata/StandInEditor.h"
#include "tests/support/StandInServer.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>

#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// What the sheet showed when it opened, read inside the modal runner.
struct Seen {
    QString Note, Keywords, Basename, Tags, Extended, Excerpt, YMD, HMS, OK, REedit;
    bool REeditShown = false;
    QStringList Rows; // "label|tag|checked"
    // Starting at -1 keeps a value that was never copied from passing for row, tab or level 0.
    int Primary = -1, Tab = -1, Status = -1, Slider = -1;
    QString Error;
    bool Loaded = false; // the categories were asked for while the sheet was open
};

class OpenersTest : public ::testing::Test {
protected:
    StandInServer server;
    // Zero means no blog; SetUp replaces it with the id the server hands out.
    int site = 0;
    QString news, tech, life; // category ids
    StandInEditor editor;
    // Holds one entry for each run of the fixture's runner, in order. A test that installs a
    // runner of its own adds nothing here.
    QList<Seen> openings;
    // Runs after the Seen is stored, so its edits never show in openings. Left empty, the runner
    // returns without pressing a button.
    std::function<void(MetadataSheet&)> act; // what the "user" does in the sheet

    void SetUp() override {
        server.AddUser("melody", "secret");
        site = server.AddSite("Blog");
        const int newsId = server.AddCategory(site, "News");
        // Passing newsId makes Tech a child of News, which is why its row text is expected with
        // two leading spaces.
        tech = QString::number(server.AddCategory(site, "Tech", newsId));
        life = QString::number(server.AddCategory(site, "Life"));
        news = QString::number(newsId);
        // Categories cached by an earlier test could otherwise answer for this one, and the
        // request counts rely on an empty start.
        App()->APICache = std::make_shared<ResponseCache>();
        editor.BlogID = site;
        // The path is read when the client is made, not here, and the lambda refers to the
        // fixture, so it must not outlive it.
        editor.MakeClient = [this] { return Client(server.CGIPath()); };
        // The runner captures the fixture and is kept outside it, so TearDown has to take it away
        // before the fixture is destroyed.
        MetadataOpeners::SetModalRunner([this](QDialog& dialog) {
            // A cast to a reference throws std::bad_cast if some other dialog is opened, so a
            // wrong dialog fails the test instead of being read as a sheet.
            auto& sheet = dynamic_cast<MetadataSheet&>(dialog);
            Seen seen;
            // The categories arrive while the sheet is open.
            seen.Loaded = sheet.CategoriesLoading();
            // The wait runs the event loop, without which the reply could not arrive. It returns
            // at once when the list came from the cache, and gives up after 20 seconds.
            EXPECT_TRUE(QTest::qWaitFor([&sheet] { return !sheet.CategoriesLoading(); }, 20000));
            seen.Note = sheet.NoteField()->text();
            seen.Keywords = sheet.KeywordsArea()->toPlainText();
            seen.Basename = sheet.BasenameField()->text();
            seen.Tags = sheet.TagsField()->text();
            seen.Extended = sheet.ExtendedArea()->toPlainText();
            seen.Excerpt = sheet.ExcerptArea()->toPlainText();
            seen.YMD = sheet.YMDField()->text();
            seen.HMS = sheet.HMSField()->text();
            seen.OK = sheet.OKButton()->text();
            seen.REedit = sheet.ReEditButton()->text();
            // isHidden tells whether the button itself was hidden, whereas isVisible would also be
            // false while the sheet is not on screen.
            seen.REeditShown = !sheet.ReEditButton()->isHidden();
            CategoryListBox& list = *sheet.CategoriesList();
            // A checked Tech row whose id is 7 is recorded as "  Tech|7|x"; unchecked, it ends
            // with the bar: "  Tech|7|".
            for (int row = 0; row < list.count(); ++row)
                seen.Rows << list.item(row)->text() + "|" + list.RowTag(row) + "|" +
                                 (list.CellCheck(row) ? "x" : "");
            seen.Primary = list.ListIndex();
            seen.Tab = sheet.MetaTabPanel()->Value();
            seen.Status = sheet.MetaStatusMenu()->currentIndex();
            seen.Slider = sheet.Slider1()->value();
            // The same label also carries the loading notice, so it is read only here, after the
            // wait, and only if it is still displayed.
            if (!sheet.CategoriesMessage()->isHidden())
                seen.Error = sheet.CategoriesMessage()->text();
            // Stored before act runs, because act may edit the sheet, close it or open another
            // dialog on top.
            openings << seen;
            if (act)
                act(sheet);
        });
    }
    void TearDown() override { MetadataOpeners::SetModalRunner({}); }

    // Takes the path as an argument so that tests can also aim a client at a second server or at a
    // port where nobody listens.
    static std::shared_ptr<DataApiClient> Client(const QString& cgiPath) {
        auto client = std::make_shared<DataApiClient>();
        client->CGIPath = cgiPath;
        client->UserName = "melody";
        client->Password = "secret";
        client->APIVersion = "v2";
        return client;
    }
    // Counts requests received, whatever became of them: one answered with an error or left
    // hanging counts too.
    int CategoryRequests() const {
        return server.Count("GET", QStringLiteral("/sites/%1/categories").arg(site));
    }
};

} // namespace

// Follows each value from its source to its control: most come from the entry object, the others
// from the editor, the app and the server.
TEST_F(OpenersTest, TheSheetIsFilledFromTheEntryObjectAndTheBlog) {
    // One category id is a string and the other a number, and both must check their rows. The
    // primary, Tech, is row 1 in the list News, Tech, Life.
    editor.Entry = QJsonObject{{"excerpt", "Stored excerpt"},
                               {"revision-note", "a note"},
                               {"keywords", "k1 k2"},
                               {"basename", "garden"},
                               {"tags", QJsonArray{"one", "two", "three"}},
                               {"categoryIds", QJsonArray{tech, life.toInt()}},
                               {"categoryId", tech}};
    editor.More = "The extended text";
    // Given in lower case here, it must still select row 2 of the status menu.
    editor.Status = "future";
    editor.SummaryLevel = 3;
    editor.SetDate(QDateTime(QDate(2014, 10, 8), QTime(12, 30, 5)));
    editor.HTML = "<p>Body.</p>";
    // The opening tab comes from the app's index; the editor then receives it as its own.
    App()->MetaDataTabIndex = 3;
    MetadataOpeners::ShowMetadata(editor, false);

    ASSERT_EQ(openings.size(), 1);
    const Seen& seen = openings.first();
    EXPECT_EQ(seen.Note, "a note");
    EXPECT_EQ(seen.Keywords, "k1 k2");
    EXPECT_EQ(seen.Basename, "garden");
    EXPECT_EQ(seen.Tags, "one, two, three");
    EXPECT_EQ(seen.Extended, "The extended text");
    // The slider starts at level 3, yet the stored excerpt must not give way to a summary.
    EXPECT_EQ(seen.Excerpt, "Stored excerpt");
    EXPECT_EQ(seen.YMD, "2014-10-08");
    EXPECT_EQ(seen.HMS, "12:30:05");
    // News stays unchecked although its child Tech is checked: a check does not spread to the
    // parent.
    EXPECT_EQ(seen.Rows,
              (QStringList{"News|" + news + "|", "  Tech|" + tech + "|x", "Life|" + life + "|x"}));
    EXPECT_EQ(seen.Primary, 1);
    EXPECT_EQ(seen.Tab, 3);
    EXPECT_EQ(seen.Status, 2);
    EXPECT_EQ(seen.Slider, 3);
    EXPECT_EQ(seen.OK, "OK");
    EXPECT_EQ(seen.REedit, "Save and deploy");
    EXPECT_TRUE(seen.Error.isEmpty());
    EXPECT_EQ(editor.MetaTabIndex, 3); // the tab the sheet opened on is remembered
}

// The second argument of ShowMetadata selects deploy mode, which changes both captions. An editor
// that is not uploadable loses the second button.
TEST_F(OpenersTest, ModesSetTheCaptionsAndTheSecondButton) {
    MetadataOpeners::ShowMetadata(editor, true);
    editor.Uploadable = false;
    MetadataOpeners::ShowMetadata(editor, false);
    ASSERT_EQ(openings.size(), 2);
    EXPECT_EQ(openings[0].OK, "Deploy");
    EXPECT_EQ(openings[0].REedit, "Save and Re-Edit");
    EXPECT_TRUE(openings[0].REeditShown);
    EXPECT_EQ(openings[1].OK, "OK");
    EXPECT_FALSE(openings[1].REeditShown);
}

// The second button does opposite things in the two modes: opened with false it starts a deploy,
// opened with true it calls off the one under way.
TEST_F(OpenersTest, SecondButtonDeploysInNormalModeAndStopsTheDeployInDeployMode) {
    act = [](MetadataSheet& sheet) { sheet.ReEditButton()->click(); };
    MetadataOpeners::ShowMetadata(editor, false);
    EXPECT_EQ(editor.Deploys, 1);
    EXPECT_FALSE(editor.UpdateCanceled);
    EXPECT_TRUE(editor.MetadataSaved);
    // A desktop that puts an accelerator mark into the caption changes nothing.
    act = [](MetadataSheet& sheet) {
        // The caption now differs from "Deploy", so a sheet that told its mode by comparing
        // captions would take the wrong branch on the next click.
        sheet.OKButton()->setText("&Deploy");
        sheet.ReEditButton()->click();
    };
    MetadataOpeners::ShowMetadata(editor, true);
    // Still 1 from the first opening: the second click must not add a deploy.
    EXPECT_EQ(editor.Deploys, 1);
    EXPECT_TRUE(editor.UpdateCanceled);
}

// The cache is shared by editors that use the same endpoint and blog, so only the first opening
// sends a request.
TEST_F(OpenersTest, OneCategoryRequestServesTwoOpeningsAndOtherEditors) {
    MetadataOpeners::ShowMetadata(editor, false);
    MetadataOpeners::ShowMetadata(editor, false);
    StandInEditor other;
    other.BlogID = site;
    other.MakeClient = editor.MakeClient;
    MetadataOpeners::ShowMetadata(other, false);
    EXPECT_EQ(CategoryRequests(), 1);
    ASSERT_EQ(openings.size(), 3);
    EXPECT_EQ(openings[2].Rows.size(), 3);
    // Loaded is true only where the runner found the load still running. The later two sheets had
    // their rows before the runner began.
    EXPECT_TRUE(openings[0].Loaded);
    EXPECT_FALSE(openings[1].Loaded);
    EXPECT_FALSE(openings[2].Loaded);
}

TEST_F(OpenersTest, TheCacheKeyFollowsTheClientsEndpoint) {
    // Another server answers for the same blog id with categories of its own.
    StandInServer second;
    second.AddUser("melody", "secret");
    const int secondSite = second.AddSite("Other");
    const QString elsewhereId = QString::number(second.AddCategory(secondSite, "Elsewhere"));
    // The test proves something only if both servers gave out the same blog id; then the endpoint
    // alone can tell the two lists apart.
    ASSERT_EQ(secondSite, site);
    // The settings name the first server while the second client talks to another. A key built
    // from the settings would bring back News, Tech and Life for the second sheet.
    App()->Endpoint = server.CGIPath() + StandInServer::Script(); // what the settings say now
    MetadataOpeners::ShowMetadata(editor, false);

    StandInEditor elsewhere;
    elsewhere.BlogID = site;
    // Captures by reference, so second has to live for as long as this editor can open a sheet.
    elsewhere.MakeClient = [&] { return Client(second.CGIPath()); };
    MetadataOpeners::ShowMetadata(elsewhere, false);
    ASSERT_EQ(openings.size(), 2);
    EXPECT_EQ(openings[1].Rows, QStringList{"Elsewhere|" + elsewhereId + "|"});
    QJsonValue cached;
    // The key is the client's path with the script name appended, plus the blog id; the list must
    // be found under the second server's endpoint.
    EXPECT_TRUE(App()->APICache->Lookup(
        ResponseCache::CategoriesKey(second.CGIPath() + StandInServer::Script(), site), &cached));
    EXPECT_EQ(cached.toArray().size(), 1);
}

TEST_F(OpenersTest, AFailedLoadIsShownAndTheNextOpeningAsksAgain) {
    // The fault is used up by one categories request, so the second opening gets a normal reply.
    server.SetFault(StandInServer::Fault::ServerError, 1, "categories");
    editor.Entry = QJsonObject{{"categoryIds", QJsonArray{"2"}}, {"categoryId", "2"}};
    // Applies to both openings, so the first one saves while its list is empty because of the
    // error.
    act = [](MetadataSheet& sheet) { sheet.OKButton()->click(); };
    MetadataOpeners::ShowMetadata(editor, false);
    ASSERT_EQ(openings.size(), 1);
    EXPECT_TRUE(openings[0].Rows.isEmpty());
    EXPECT_TRUE(openings[0].Error.startsWith("An Error Occurred."))
        << openings[0].Error.toStdString();
    // Saving with the empty list keeps the entry's categories.
    EXPECT_EQ(editor.Entry.toObject().value("categoryIds").toArray(), QJsonArray{"2"});
    EXPECT_EQ(editor.Entry.toObject().value("categoryId").toString(), "2");

    MetadataOpeners::ShowMetadata(editor, false);
    // Two requests show that the failure was not put into the cache; a cached one would have left
    // the count at 1.
    EXPECT_EQ(CategoryRequests(), 2);
    EXPECT_EQ(openings[1].Rows.size(), 3);
    EXPECT_TRUE(openings[1].Error.isEmpty());
}

// A server that cannot be reached is named as such, not as a reply it never gave.
TEST_F(OpenersTest, AnUnreachableServerIsShownWithItsReason) {
    quint16 closedPort = 0;
    {
        // Listening on port 0 lets the system pick a free port. The probe is closed at the end of
        // the block, so nothing listens on that number and a connection is refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    editor.MakeClient = [closedPort] {
        return Client(QStringLiteral("http://127.0.0.1:%1/cgi-bin/").arg(closedPort));
    };
    act = [](MetadataSheet& sheet) { sheet.CancelButton()->click(); };
    MetadataOpeners::ShowMetadata(editor, false);
    ASSERT_EQ(openings.size(), 1);
    // The first line is the general heading, the second the network's own reason.
    EXPECT_EQ(openings[0].Error, "An Error Occurred.\nConnection refused");
}

// A server that takes the categories request and never answers: the sheet
// is open and takes input at once, says that the categories load, and closes
// without waiting for them; a save meanwhile keeps the entry's categories.
TEST_F(OpenersTest, TheSheetNeverWaitsForTheCategories) {
    server.SetFault(StandInServer::Fault::Stall, 1, "categories");
    editor.Entry = QJsonObject{{"categoryIds", QJsonArray{tech}}, {"categoryId", tech}};
    bool seen = false;
    // Replaces the fixture's runner, which would sit waiting for a load that never ends and then
    // report a failure.
    MetadataOpeners::SetModalRunner([&](QDialog& dialog) {
        auto& sheet = dynamic_cast<MetadataSheet&>(dialog);
        seen = true;
        EXPECT_TRUE(sheet.CategoriesLoading());
        sheet.MetaTabPanel()->SetValue(3);
        // Either half will do, since the sheet has not been shown by this runner yet and the label
        // may count as not visible for that reason alone.
        EXPECT_TRUE(sheet.CategoriesMessage()->isVisible() ||
                    !sheet.CategoriesMessage()->isHidden());
        EXPECT_EQ(sheet.CategoriesMessage()->text(), "Loading the blog's categories…");
        // Waits for the request to reach the server, not for a reply, so the typing and the save
        // below happen with the load truly pending.
        EXPECT_TRUE(QTest::qWaitFor([this] { return CategoryRequests() == 1; }, 10000));
        sheet.show();
        QTest::keyClicks(sheet.KeywordsArea(), "typed");
        EXPECT_EQ(sheet.KeywordsArea()->toPlainText(), "typed");
        // Closes the sheet with the request still open; ShowMetadata must return all the same.
        sheet.OKButton()->click();
    });
    MetadataOpeners::ShowMetadata(editor, false);
    EXPECT_TRUE(seen);
    EXPECT_EQ(editor.Entry.toObject().value("keywords").toString(), "typed");
    // The list has no rows at this point, and a save with no rows leaves the stored ids alone
    // instead of reading them as unchecked.
    EXPECT_EQ(editor.Entry.toObject().value("categoryIds").toArray(), QJsonArray{tech});
    EXPECT_EQ(editor.Entry.toObject().value("categoryId").toString(), tech);
}

// By hand, under a real display: the category box of a server that is not there.
TEST_F(OpenersTest, DISABLED_Screenshots) {
    // GoogleTest skips names that begin with DISABLED_ unless told to run them. The pictures go to
    // the folder in VORN_SHOT_DIR, or to /tmp when it is unset.
    const QString folder = qEnvironmentVariable("VORN_SHOT_DIR", "/tmp");
    editor.MakeClient = [] { return Client(QStringLiteral("http://127.0.0.1:9/cgi-bin/")); };
    act = [folder](MetadataSheet& sheet) {
        sheet.show();
        sheet.MetaTabPanel()->SetValue(3);
        // Keeps the event loop running for a second so that the sheet is painted before it is
        // grabbed.
        QTest::qWait(1000);
        sheet.grab().save(folder + "/metadata-categories-refused.png");
        sheet.CancelButton()->click();
    };
    MetadataOpeners::ShowMetadata(editor, false);
}

// Members of an unexpected type are converted where that makes sense and otherwise count as empty;
// the sheet opens either way.
TEST_F(OpenersTest, MalformedMembersNeverStopTheSheet) {
    // Tags and category ids come as comma-separated text, the primary as a number. The number 42
    // becomes the basename "42", while the keywords array yields an empty field.
    editor.Entry = QJsonObject{{"tags", "alpha, beta"},
                               {"categoryIds", news + ", " + life},
                               {"categoryId", life.toInt()},
                               {"keywords", QJsonArray{"x"}},
                               {"basename", 42},
                               {"excerpt", QJsonValue::Null}};
    MetadataOpeners::ShowMetadata(editor, false);
    // A number for the tags and an object for the ids cannot be read as lists, so the field stays
    // empty and no row is checked.
    editor.Entry = QJsonObject{{"tags", 5}, {"categoryIds", QJsonObject{{"a", 1}}}};
    MetadataOpeners::ShowMetadata(editor, false);
    ASSERT_EQ(openings.size(), 2);
    EXPECT_EQ(openings[0].Tags, "alpha, beta");
    EXPECT_EQ(openings[0].Rows,
              (QStringList{"News|" + news + "|x", "  Tech|" + tech + "|", "Life|" + life + "|x"}));
    EXPECT_EQ(openings[0].Primary, 2);
    EXPECT_EQ(openings[0].Keywords, "");
    EXPECT_EQ(openings[0].Basename, "42");
    EXPECT_EQ(openings[1].Tags, "");
    EXPECT_EQ(openings[1].Rows,
              (QStringList{"News|" + news + "|", "  Tech|" + tech + "|", "Life|" + life + "|"}));
}

// An editor without a client maker and one with blog id 0 both still get a sheet, but no request
// at all may leave.
TEST_F(OpenersTest, NoAccountOrNoBlogSendsNothing) {
    editor.MakeClient = nullptr;
    MetadataOpeners::ShowMetadata(editor, false);
    editor.MakeClient = [this] { return Client(server.CGIPath()); };
    editor.BlogID = 0;
    MetadataOpeners::ShowMetadata(editor, false);
    EXPECT_EQ(server.Requests().size(), 0);
    ASSERT_EQ(openings.size(), 2);
    EXPECT_TRUE(openings[1].Rows.isEmpty());
    // Having nothing to ask for is not a failure, so the list is empty without a message.
    EXPECT_TRUE(openings[1].Error.isEmpty());
}

TEST_F(OpenersTest, TheSheetsCalendarOpensOnTheEditorsDateOverTheSheet) {
    editor.SetDate(QDateTime(QDate(2014, 3, 7), QTime(9, 5, 3)));
    bool pickerSeen = false;
    act = [&](MetadataSheet& sheet) {
        sheet.YMDField()->setText("2015-01-01"); // typed, not saved: the picker ignores it
        // The calendar button opens a second modal dialog from within the first, so a runner that
        // expects a DatePicker has to be in place before it is pressed.
        MetadataOpeners::SetModalRunner([&](QDialog& dialog) {
            auto& picker = dynamic_cast<DatePicker&>(dialog);
            pickerSeen = true;
            // With Parent null and MetaWin set, the chosen date goes to the sheet and not straight
            // to the editor.
            EXPECT_EQ(picker.Parent, nullptr);
            EXPECT_EQ(picker.MetaWin.data(), &sheet);
            EXPECT_EQ(picker.DisplayedYear(), 2014);
            EXPECT_EQ(picker.DisplayedMonth(), 3);
            // The buttons count from 0 over a grid whose weeks start on Sunday. 1 March 2014 was a
            // Saturday, so day 1 is button 6 and day 21 is button 6 + 20 = 26.
            picker.CalendarDateButton_Action(6 + 20); // 21 March 2014
        });
        sheet.CalBevelButton_Action();
        EXPECT_EQ(sheet.YMDField()->text(), "2014-03-21");
        // The pick has changed the sheet only; the editor keeps its date until OK.
        EXPECT_EQ(editor.YMD.text(), "2014-03-07");
        sheet.OKButton()->click();
    };
    MetadataOpeners::ShowMetadata(editor, false);
    EXPECT_TRUE(pickerSeen);
    EXPECT_EQ(editor.YMD.text(), "2014-03-21"); // OK puts it into the editor
    // Only the day moves: the time 09:05:03 is carried over.
    EXPECT_EQ(editor.SelectedDate, QDateTime(QDate(2014, 3, 21), QTime(9, 5, 3)));
}
