#include "dataapi/DataApiClient.h"
#include "editor/EditEntryWidgets.h"
#include "metadata/DatePicker.h"
#include "metadata/EntryDates.h"
#include "metadata/MetadataOpeners.h"
#include "metadata/MetadataSheet.h"
#include "platform/AppPaths.h"
#include "tests/editor/EditorFixture.h"
#include "tests/support/MachineZone.h"
#include "tests/support/StandInServer.h"
#include "tests/support/Waits.h"
#include "texts/Pictures.h"

#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSyntaxHighlighter>
#include <QTimer>
#include <QToolButton>

namespace {

// The editor's side of the two sheets: the openers, the date fields and the
// status, with the sheets answered by a runner instead of a person.
class EditorSheetsTest : public EditorTest {
protected:
    // The dialogs in the order they were opened. A metadata sheet is logged with the text of its
    // OK button, so "metadata:OK" also checks that label.
    QStringList opened;
    // What the test does in place of the person. Left empty, a dialog is only recorded and the
    // opener goes on.
    std::function<void(QDialog&)> act;

    void SetUp() override {
        EditorTest::SetUp();
        // A new cache for each test, so no answer stored by an earlier one can be found here.
        app->APICache = std::make_shared<ResponseCache>();
        MetadataOpeners::SetModalRunner([this](QDialog& dialog) {
            if (auto* sheet = qobject_cast<MetadataSheet*>(&dialog))
                opened << "metadata:" + sheet->OKButton()->text();
            else if (qobject_cast<DatePicker*>(&dialog))
                opened << "calendar";
            // Calling an empty std::function throws, and some tests set no act.
            if (act)
                act(dialog);
        });
    }
    void TearDown() override {
        // The runner holds this fixture's pointer, so it has to go before the fixture does; a
        // dialog opened later would otherwise call into a destroyed object.
        MetadataOpeners::SetModalRunner({});
        EditorTest::TearDown();
    }
    // The editor's own settings point at a blog of the stand-in (account melody/secret).
    static void ConnectEditor(EditEntry* editor, const StandInServer& server, int site) {
        // The blog is given twice, as a number in the editor and as a string in its settings; both
        // have to name the same site.
        editor->BlogID = site;
        editor->APISettings =
            QJsonObject{{"Username", "melody"},        {"Password", "secret"},
                        {"CGIPath", server.CGIPath()}, {"DataAPIScript", StandInServer::Script()},
                        {"APIVersion", "v2"},          {"BlogID", QString::number(site)}};
    }
    // Fills the date fields as a starting point for a test. Setting the text counts as typing and
    // marks the entry changed, so the marks are cleared last; a mark seen afterwards comes from
    // the action under test.
    static void SetDate(EditEntry* editor, const QDateTime& date) {
        editor->YMDField()->setText(EntryDates::DateToYMD(date));
        editor->HMSField()->setText(EntryDates::DateToHMS(date));
        editor->SaveChanges = false;
        editor->setWindowModified(false);
    }
};

} // namespace

TEST_F(EditorSheetsTest, SegmentsAndMenuItemsOpenTheirSheets) {
    EditEntry* editor = MakeEditor();
    EXPECT_EQ(editor->MetaControls()->HelpTag(0), "Show Calendar");
    EXPECT_EQ(editor->MetaControls()->HelpTag(1), "Metadata");
    editor->MetaControls()->Segment(0)->click();
    editor->MetaControls()->Segment(1)->click();
    EXPECT_TRUE(editor->_FileCalendar_Action());
    EXPECT_TRUE(editor->_FileMetadata_Action());
    // Two clicks, then two menu actions, each pair with the calendar first. The openers run the
    // dialog before they return, so no waiting is needed.
    EXPECT_EQ(opened, (QStringList{"calendar", "metadata:OK", "calendar", "metadata:OK"}));
}

TEST_F(EditorSheetsTest, TypingInTheDateFieldsReadsTheDateAndMarksTheEntry) {
    EditEntry* editor = MakeEditor();
    // The online mark asserted below depends on this; the status test leaves it unset and expects
    // SaveChangesOnline to stay false.
    editor->SyncOnline = true;
    editor->YMDField()->setText("2014-10-08");
    editor->HMSField()->setText("12:30:05");
    EXPECT_EQ(editor->mSelectedDate, QDateTime(QDate(2014, 10, 8), QTime(12, 30, 5)));
    EXPECT_TRUE(editor->SaveChanges);
    EXPECT_TRUE(editor->isWindowModified());
    EXPECT_TRUE(editor->SaveChangesOnline);
    EXPECT_TRUE(app->IsActiveEditorSaveChanged);
    EXPECT_TRUE(editor->EntryJSON.isNull()); // typing leaves "date" to the deploy
    editor->YMDField()->setText("someday");
    // Text that is no date leaves the last readable one in place instead of clearing it.
    EXPECT_EQ(editor->mSelectedDate, QDateTime(QDate(2014, 10, 8), QTime(12, 30, 5)));
}

TEST_F(EditorSheetsTest, StatusChangeMarksOnlyARealChange) {
    EditEntry* editor = MakeEditor();
    editor->StatusChange("");
    // Neither an empty status nor one that differs only in case is a change, and the stored
    // spelling stays "Draft".
    editor->StatusChange("draft");
    EXPECT_FALSE(editor->SaveChanges);
    EXPECT_EQ(editor->EntryStatus, "Draft");
    editor->StatusChange("Future");
    EXPECT_TRUE(editor->SaveChanges);
    EXPECT_FALSE(editor->SaveChangesOnline); // never in step with the server
    EXPECT_EQ(editor->EntryStatus, "Future");
    // Equal cache keys mean the two share the same picture data, so this checks for the very same
    // picture without comparing pixels.
    EXPECT_EQ(editor->SaveControls()->Icon(0).cacheKey(), SaveIconOff().cacheKey());
}

TEST_F(EditorSheetsTest, ADayPickedOverTheEditorGoesIntoItsFieldsAndEntry) {
    EditEntry* editor = MakeEditor();
    SetDate(editor, QDateTime(QDate(2014, 3, 7), QTime(9, 5, 3)));
    act = [](QDialog& dialog) {
        auto& picker = dynamic_cast<DatePicker&>(dialog);
        // The cells count from 0 with Sunday first. 1 March 2014 was a Saturday, cell 6, so the
        // 21st lies 20 cells further, at 26.
        picker.CalendarDateButton_Action(6 + 20); // 21 March 2014
    };
    editor->ShowCal();
    EXPECT_EQ(editor->YMDField()->text(), "2014-03-21");
    // The picker changes only the day; the time set above survives.
    EXPECT_EQ(editor->HMSField()->text(), "09:05:03");
    EXPECT_TRUE(editor->SaveChanges);
    // The first 19 characters run up to the seconds; what follows them is not compared.
    EXPECT_EQ(editor->EntryJSON.toObject().value("date").toString().left(19),
              "2014-03-21T09:05:03");
}

TEST_F(EditorSheetsTest, TheSheetsOKWritesIntoTheEditor) {
    EditEntry* editor = MakeEditor();
    SetDate(editor, QDateTime(QDate(2014, 3, 7), QTime(9, 5, 3)));
    editor->MoreArea()->setPlainText("old");
    editor->Uploadable = false;
    act = [](QDialog& dialog) {
        auto& sheet = dynamic_cast<MetadataSheet&>(dialog);
        EXPECT_TRUE(sheet.ReEditButton()->isHidden());
        EXPECT_EQ(sheet.ExtendedArea()->toPlainText(), "old");
        // The sheet's text areas are spell-checked like the editor's.
        EXPECT_NE(sheet.ExcerptArea()->document()->findChild<QSyntaxHighlighter*>(), nullptr);
        EXPECT_NE(sheet.KeywordsArea()->document()->findChild<QSyntaxHighlighter*>(), nullptr);
        sheet.ExtendedArea()->setPlainText("new");
        sheet.YMDField()->setText("2015-01-02");
        // Entry 1 of the menu is the "Publish" that the editor's status is compared with below.
        sheet.MetaStatusMenu()->setCurrentIndex(1);
        sheet.TagsField()->setText("a, b");
        sheet.OKButton()->click();
    };
    editor->ShowMetadata(false);
    EXPECT_EQ(editor->MoreArea()->toPlainText(), "new");
    EXPECT_EQ(editor->YMDField()->text(), "2015-01-02");
    EXPECT_EQ(editor->mSelectedDate.date(), QDate(2015, 1, 2));
    EXPECT_EQ(editor->EntryStatus, "Publish");
    EXPECT_EQ(editor->StatusOffButton()->Icon(0).cacheKey(), PublishingIcon().cacheKey());
    EXPECT_EQ(editor->StatusBevelButton()->Picture().cacheKey(), PublishingIcon().cacheKey());
    EXPECT_TRUE(editor->MetadataSaved);
    // The typed "a, b" is split at the comma and loses its space, giving two tags.
    EXPECT_EQ(editor->EntryJSON.toObject().value("tags").toArray(), (QJsonArray{"a", "b"}));
}

TEST_F(EditorSheetsTest, ResettingTwiceInOneSecondChangesNothingTheSecondTime) {
    EditEntry* editor = MakeEditor();
    editor->ResetDate_ContextualMenuAction();
    ASSERT_TRUE(editor->EntryJSON.isObject());
    // The entry held no JSON before, so the reset creates an object with nothing but the date.
    EXPECT_EQ(editor->EntryJSON.toObject().keys(), QStringList{"date"});
    EXPECT_EQ(editor->YMDField()->text(), EntryDates::DateToYMD(QDateTime::currentDateTime()));
    const QString time = editor->HMSField()->text();
    editor->SaveChanges = false;
    // An object without a date, so that a date written by the second reset would show up among the
    // keys.
    editor->EntryJSON = QJsonObject{{"title", "kept"}};
    editor->ResetDate_ContextualMenuAction();
    // If the clock has moved on to another second, the reset is a real change and there is nothing
    // to compare.
    if (editor->HMSField()->text() == time) { // still the same second
        EXPECT_FALSE(editor->SaveChanges);
        EXPECT_EQ(editor->EntryJSON.toObject().keys(), QStringList{"title"});
    }
}

TEST_F(EditorSheetsTest, CategoriesComeThroughTheEditorsOwnClient) {
    StandInServer server;
    server.AddUser("melody", "secret");
    const int site = server.AddSite("Blog");
    const int news = server.AddCategory(site, "News");
    server.AddCategory(site, "Tech", news);
    EditEntry* editor = MakeEditor();
    ConnectEditor(editor, server, site);
    QStringList rows;
    act = [&](QDialog& dialog) {
        auto& sheet = dynamic_cast<MetadataSheet&>(dialog);
        // The runner starts no event loop of its own, so the server's answer can only arrive while
        // this wait processes events.
        EXPECT_TRUE(QTest::qWaitFor([&sheet] { return !sheet.CategoriesLoading(); }, 20000));
        for (int row = 0; row < sheet.CategoriesList()->count(); ++row)
            rows << sheet.CategoriesList()->item(row)->text();
    };
    editor->ShowMetadata(false);
    // A child category follows its parent, indented by two spaces.
    EXPECT_EQ(rows, (QStringList{"News", "  Tech"}));
    ASSERT_NE(editor->DataAPI, nullptr);
    EXPECT_EQ(editor->DataAPI->CGIPath, server.CGIPath());
    EXPECT_TRUE(editor->Categories.isArray());

    // Settings without a user keep the client the editor has.
    const auto client = editor->DataAPI;
    editor->APISettings = QJsonObject{{"Password", "secret"}, {"CGIPath", server.CGIPath()}};
    editor->InitAPI();
    // Compares the pointers, so even a new client with equal settings would fail.
    EXPECT_EQ(editor->DataAPI, client);
}

// Not a check: pictures of the metadata sheet and the date picker over an
// editor of a blog on the stand-in server, written to $VORN_SCREENSHOT_DIR for
// a person to look at. Run under a desktop (Xvfb with a window manager) with
// --gtest_also_run_disabled_tests and VORN_APP_FOLDER set to build/VORN.
TEST_F(EditorSheetsTest, DISABLED_Screenshots) {
    const QString folder = qEnvironmentVariable("VORN_SCREENSHOT_DIR");
    // With an empty folder the pictures' paths would start at the root directory.
    ASSERT_FALSE(folder.isEmpty());
    if (qEnvironmentVariableIsSet("VORN_APP_FOLDER"))
        Platform::SetAppFolderOverride(qEnvironmentVariable("VORN_APP_FOLDER"));
    QDir().mkpath(folder);
    MetadataOpeners::SetModalRunner({}); // the real sheets, shown modally
    StandInServer server;
    server.AddUser("melody", "secret");
    const int site = server.AddSite("Garden Blog");
    const int news = server.AddCategory(site, "News");
    const int tech = server.AddCategory(site, "Tech", news);
    const int life = server.AddCategory(site, "Life");
    server.AddCategory(site, "Gardening", life);

    EditEntry* editor = MakeEditor();
    ConnectEditor(editor, server, site);
    editor->BodyArea()->setPlainText(
        "# Garden notes\n\nThe tomato plants grew tall this summer and the tomato harvest was "
        "large. We picked beans every morning.\n\nRain helps tomato plants, but too much rain "
        "splits the tomato skins. The neighbours took the split ones for sauce.\n\nNext year we "
        "plant runner beans along the fence... and more tomato plants by the wall. The compost "
        "heap is ready for spring.\n");
    editor->EntryJSON =
        QJsonObject{{"categoryIds", QJsonArray{QString::number(tech), QString::number(life)}},
                    {"categoryId", QString::number(tech)},
                    {"tags", QJsonArray{"garden", "tomato"}}};
    SetDate(editor, QDateTime(QDate::currentDate().addDays(-3), QTime(9, 30, 0)));
    editor->resize(1200, 760);
    editor->move(80, 60);
    Activate(editor);

    auto shot = [&](const QString& name) {
        // Lets pending repaints happen first; the grab then takes the whole screen, so a dialog
        // and the window under it are both in the picture.
        QCoreApplication::processEvents();
        QGuiApplication::primaryScreen()->grabWindow(0).save(folder + "/" + name + ".png");
    };
    auto later = [](int ms, std::function<void()> step) { QTimer::singleShot(ms, step); };
    // Queued before the click that opens the sheet, because that click blocks until the sheet
    // closes; the steps run inside the sheet's own event loop. They may refer to the test's locals
    // for the same reason, but sheet is copied into the nested steps, since the step that declared
    // it has ended by then.
    later(1500, [&] {
        auto* sheet = qobject_cast<MetadataSheet*>(QApplication::activeModalWidget());
        ASSERT_NE(sheet, nullptr);
        sheet->MetaTabPanel()->SetValue(0);
        shot("metadata-excerpt-level5");
        sheet->Slider1()->setValue(2);
        later(300, [&, sheet] {
            shot("metadata-excerpt-level2");
            sheet->MetaTabPanel()->SetValue(3);
            later(300, [&, sheet] {
                shot("metadata-categories");
                later(100, [&, sheet] {
                    // Queued ahead of the click on the date button below, which blocks in turn
                    // while the picker is open.
                    later(800, [&, sheet] {
                        auto* picker = qobject_cast<DatePicker*>(QApplication::activeModalWidget());
                        ASSERT_NE(picker, nullptr);
                        shot("picker-over-sheet");
                        // Looks up the cell of the 12th in the month on show, since the date, and
                        // with it the grid, depends on the day of the run.
                        picker
                            ->CalendarDateButtonAt(EntryDates::MonthGrid(picker->DisplayedYear(),
                                                                         picker->DisplayedMonth())
                                                       .indexOf(12))
                            ->click();
                        later(400, [&, sheet] {
                            shot("metadata-date-picked");
                            sheet->OKButton()->click();
                        });
                    });
                    sheet->CalBevelButton()->click();
                });
            });
        });
    });
    editor->MetaControls()->Segment(1)->click();
    // Reached only once the OK click in the last step has closed the sheet.
    shot("editor-after-ok");
    // The same order again: the step that closes the picker has to be waiting before the click
    // that opens it.
    later(800, [&] {
        shot("picker-over-editor");
        if (auto* picker = qobject_cast<DatePicker*>(QApplication::activeModalWidget()))
            picker->CloseButton()->click();
    });
    editor->MetaControls()->Segment(0)->click();
    EXPECT_TRUE(editor->MetadataSaved);
}

// The sheet shows beside its date the clock the fields mean: the blog's once
// the server gave it, the machine's with a note before.
TEST_F(EditorSheetsTest, TheSheetShowsTheZoneOfTheDate) {
    // In this POSIX notation the number counts hours west of Greenwich, so 5 means UTC-05:00. No
    // summer time rule is given, so the label is the same all year.
    const MachineZone machine("<-05>5");
    StandInServer server;
    server.AddUser("melody", "secret");
    const int site = server.AddSite("Blog");
    EditEntry* editor = MakeEditor();
    ConnectEditor(editor, server, site);
    QString shown;
    // Runs for both openings below and overwrites shown each time.
    act = [&shown](QDialog& dialog) {
        auto& sheet = dynamic_cast<MetadataSheet&>(dialog);
        shown = sheet.DateZone()->text();
        sheet.CancelButton()->click();
    };
    editor->ShowMetadata(false);
    EXPECT_EQ(shown, "(UTC-05:00, this computer's time zone)");
    EntryEditors::LearnBlogClock(*editor);
    // The blog's clock comes with a server answer, so events have to run until nothing is left to
    // learn.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !EntryEditors::BlogClockToLearn(*editor); }, 10000));
    editor->ShowMetadata(false);
    // Far from the machine's -05:00, so the two clocks cannot be mistaken for each other.
    EXPECT_EQ(shown, "(UTC+09:00)");
}
