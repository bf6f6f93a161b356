/*
 * Drives MetadataSheet mostly on its own, checking its starting state, its layout and focus order,
 * and then how excerpt, slider, dates and editor affect each other. For summaries, SetHTML hands
 * the text to the summarizer, which grades it in the background; the slider or the half-second
 * SetExcerpt timer then asks for a summary of the chosen level. Tests call WaitForGrading before
 * they read the excerpt. One test goes through MetadataOpeners and must remove its modal runner
 * again.
 */
#include "metadata/EntryDates.h"
#include "metadata/MetadataOpeners.h"
#include "metadata/MetadataSheet.h"
#include "metadata/Summary.h"
#include "tests/metadata/StandInEditor.h"
#include "tests/support/Waits.h"
#include "texts/AppTexts.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// As the Markdown converter writes it: one paragraph a line.
const char* kHTML =
    "<p>The tomato plants grew tall this summer and the tomato harvest was large.</p>\n"
    "<p>Rain helps tomato plants, but too much rain splits the tomato skins.</p>\n"
    "<p>Next year we plant beans.</p>\n";

// The position is relative to the widget's parent, not to the screen.
QRect Rect(QWidget* w) {
    return w->geometry();
}

} // namespace

TEST(SheetLayout, AsMadeBeforeTheOpenerFillsIt) {
    MetadataSheet sheet;
    EXPECT_EQ(sheet.windowTitle(), "Entry Metadata");
    EXPECT_EQ(sheet.size(), QSize(600, 440));
    EXPECT_EQ(sheet.MetaTabPanel()->Value(), 0);
    EXPECT_EQ(sheet.ExcerptArea()->toPlainText(), "");
    EXPECT_EQ(sheet.CharsCount()->text(), "0");
    EXPECT_EQ(sheet.Slider1()->value(), 5);
    // With tracking on, the slider reports each value during a drag and not just the one it is
    // released on.
    EXPECT_TRUE(sheet.Slider1()->hasTracking());
    EXPECT_FALSE(sheet.ResetButton()->isEnabled());
    EXPECT_EQ(sheet.MetaStatusMenu()->currentText(), "Draft");
    // Empty until the editor's date is filled in: no made-up date.
    EXPECT_EQ(sheet.YMDField()->placeholderText(), "");
    EXPECT_EQ(sheet.HMSField()->text(), "");
    EXPECT_EQ(sheet.CategoriesList()->count(), 0);
    EXPECT_TRUE(sheet.DeployProgressBar()->isHidden());
    // The timer starts with the sheet. It can fire only from the event loop, which this test never
    // runs, so it is still active however slow the machine is.
    EXPECT_TRUE(sheet.SetExcerpt()->isActive());
    EXPECT_FALSE(sheet.CategoryCheckTimer()->isActive());
    EXPECT_EQ(sheet.SetExcerpt()->interval(), 500);
    EXPECT_EQ(sheet.CategoryCheckTimer()->interval(), 10);
}

TEST(SheetLayout, ControlsFollowTheirLocksWhenResized) {
    MetadataSheet sheet;
    sheet.show(); // a hidden window learns its size only when shown
    // 100 wider and 100 higher than the size the sheet is made with, so a control locked to the
    // wrong edge ends up 100 off.
    sheet.resize(700, 540);
    EXPECT_EQ(Rect(sheet.MetaTabPanel()), QRect(20, 14, 660, 350));
    EXPECT_EQ(Rect(sheet.ExcerptArea()), QRect(26, 57, 648, 276));
    EXPECT_EQ(Rect(sheet.CategoriesList()).size(), QSize(648, 301));
    EXPECT_EQ(Rect(sheet.Slider1()), QRect(111, 340, 467, 23));
    // Locked on both sides: 124 + 556 = 680, which leaves 20 to the right edge of the 700 wide
    // sheet.
    EXPECT_EQ(Rect(sheet.NoteField()), QRect(124, 373, 556, 22));
    EXPECT_EQ(Rect(sheet.TagsField()), QRect(124, 405, 556, 22));
    EXPECT_EQ(Rect(sheet.BasenameField()), QRect(124, 436, 374, 22));
    EXPECT_EQ(Rect(sheet.DeployProgressBar()), QRect(158, 504, 329, 20));
    EXPECT_EQ(Rect(sheet.ResetButton()), QRect(587, 339, 85, 20));
    EXPECT_EQ(Rect(sheet.MetaStatusMenu()), QRect(596, 437, 84, 20));
    EXPECT_EQ(Rect(sheet.StatusLabel()), QRect(511, 437, 79, 20));
    EXPECT_EQ(Rect(sheet.CancelButton()), QRect(500, 505, 84, 20));
    // Keeps its width and moves with the right edge instead: 596 + 84 = 680, in line with the
    // fields above.
    EXPECT_EQ(Rect(sheet.OKButton()), QRect(596, 505, 84, 20));
    EXPECT_EQ(Rect(sheet.CharsCount()), QRect(76, 338, 37, 20));
    EXPECT_EQ(Rect(sheet.YMDField()), QRect(124, 467, 94, 22));
    EXPECT_EQ(Rect(sheet.CalBevelButton()), QRect(318, 465, 26, 26));
    EXPECT_EQ(Rect(sheet.ReEditButton()), QRect(20, 505, 127, 20));
    EXPECT_EQ(Rect(sheet.TagLabel()), QRect(4, 406, 114, 20));

    EXPECT_EQ(sheet.minimumSize(), QSize(480, 360));
    sheet.resize(480, 360);
    // Going from 700 x 540 to 480 x 360 takes away 220 and 180, and the panel gives up exactly
    // that: 660 - 220 = 440 and 350 - 180 = 170.
    EXPECT_EQ(Rect(sheet.MetaTabPanel()).size(), QSize(440, 170));
    EXPECT_EQ(Rect(sheet.ExcerptArea()).size(), QSize(428, 96));
}

// The zone beside the date fields shows whole, the blog's and the machine's,
// in English and in Japanese, clear of the calendar button and the rows
// around it, at the sheet's size and wider.
TEST(SheetLayout, TheDateZoneShowsWholeBesideTheCalendarButton) {
    MetadataSheet sheet;
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    QLabel* label = sheet.DateZone();
    for (const QLocale& locale : {QLocale(QLocale::Japanese, QLocale::Japan),
                                  QLocale(QLocale::English, QLocale::UnitedStates)}) {
        // The default locale belongs to the whole process and is not put back here. Japanese comes
        // first, so later tests run with US English.
        QLocale::setDefault(locale);
        for (const QSize size : {QSize(600, 440), QSize(800, 540)}) {
            sheet.resize(size);
            // The texts are fetched inside the loop, after the locale has been set.
            for (QString zone : {AppTexts::kDateInBlogZone(), AppTexts::kDateInMachineZone()}) {
                // Puts a sample offset in place of [_2] and drops [_1]; trimming removes the blank
                // that [_1] may leave at an end.
                zone = zone.replace("[_1]", QString()).replace("[_2]", "+09:00").trimmed();
                SCOPED_TRACE(zone.toStdString());
                label->setText(zone);
                for (QWidget* beside : std::initializer_list<QWidget*>{
                         sheet.CalBevelButton(), sheet.HMSField(), sheet.OKButton(),
                         sheet.CancelButton(), sheet.DeployProgressBar()})
                    EXPECT_FALSE(label->geometry().intersects(beside->geometry()));
                const QRect room = label->contentsRect();
                // heightForWidth is the height the text needs once wrapped to the label's width;
                // anything above the room's height would be cut off.
                EXPECT_LE(label->heightForWidth(room.width()), room.height());
                EXPECT_LE(label->geometry().right(), sheet.width());
            }
        }
    }
}

TEST(SheetLayout, OnlyTheSelectedTabsControlsShow) {
    MetadataSheet sheet;
    sheet.show();
    // A child counts as visible only while its window is shown, so the checks for true need the
    // sheet on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    // Tab 0 holds the excerpt controls, so the loop covers the tabs on which they must be gone. On
    // tab 2 neither the extended text nor the category list may show.
    for (int tab = 1; tab <= 3; ++tab) {
        sheet.MetaTabPanel()->SetValue(tab);
        for (QWidget* excerptControl : std::initializer_list<QWidget*>{
                 sheet.ExcerptArea(), sheet.Slider1(), sheet.ResetButton(), sheet.CharsCount()})
            EXPECT_FALSE(excerptControl->isVisible());
        EXPECT_EQ(sheet.ExtendedArea()->isVisible(), tab == 1);
        EXPECT_EQ(sheet.CategoriesList()->isVisible(), tab == 3);
        // The rows below the panel belong to no tab and stay on every one.
        EXPECT_TRUE(sheet.NoteField()->isVisible());
        EXPECT_TRUE(sheet.OKButton()->isVisible());
    }
}

TEST(SheetLayout, FocusRunsThroughTheTabThenTheRowsBelow) {
    MetadataSheet sheet;
    sheet.show();
    sheet.activateWindow();
    // Qt has a focus widget only while one of its windows is active, and the loop below sends its
    // keys to that widget.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    sheet.ExcerptArea()->setFocus();
    QList<QWidget*> order;
    for (int i = 0; i < 12; ++i) {
        // Noted before the key is sent, so the first entry is the control the walk starts from.
        order << QApplication::focusWidget();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    const QList<QWidget*> expected{
        sheet.ExcerptArea(),   sheet.Slider1(),      sheet.NoteField(), sheet.TagsField(),
        sheet.BasenameField(), sheet.CancelButton(), sheet.OKButton(),  sheet.MetaStatusMenu(),
        sheet.ReEditButton(),  sheet.YMDField(),     sheet.YMDField(),  sheet.YMDField()};
    // The Reset button is off, so the focus passes it; the date field keeps the Tab.
    EXPECT_EQ(order, expected);
    // Focus reaches the date field with the ninth Tab. The last three of the twelve presses are
    // typed into it, one tab character each.
    EXPECT_EQ(sheet.YMDField()->text(), "\t\t\t");
}

TEST(SheetBehaviour, TheNewEntrysExcerptIsSummarisedHalfASecondAfterOpening) {
    struct Case {
        int entryID;
        const char* excerpt;
        int level;
        bool summarised;
    };
    // A summary is made only when three things hold together: the entry is new (id 0), its excerpt
    // is empty and the level is above 0. Each of the other rows breaks one of them.
    const Case cases[] = {
        {0, "", 1, true}, {0, "", 0, false}, {12, "", 1, false}, {0, "Mine", 1, false}};
    for (const Case& c : cases) {
        StandInEditor editor;
        editor.EntryID = c.entryID;
        MetadataSheet sheet;
        sheet.Parent = &editor;
        {
            // Blocked signals keep this change from asking for a summary itself, so whatever
            // appears later is the timer's doing.
            const QSignalBlocker quiet(sheet.Slider1());
            sheet.Slider1()->setValue(c.level);
        }
        sheet.SetHTML(kHTML);
        sheet.ExcerptArea()->setPlainText(c.excerpt);
        // The timer runs once, so being inactive means that it has fired. The wait also runs the
        // event loop it needs.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.SetExcerpt()->isActive(); }))
            << "the excerpt's summary timer never ran";
        // The timer may fire before the grading is done; the excerpt is final only after this.
        sheet.Summarizer().WaitForGrading();
        const QString expected =
            c.summarised
                ? "The tomato plants grew tall this summer and the tomato harvest was large."
                : c.excerpt;
        EXPECT_EQ(sheet.ExcerptArea()->toPlainText(), expected)
            << c.entryID << c.excerpt << c.level;
        // Reset is offered only once a summary has taken the place of the excerpt.
        EXPECT_EQ(sheet.ResetButton()->isEnabled(), c.summarised);
    }
}

TEST(SheetBehaviour, SliderResetAndCountGoTogether) {
    StandInEditor editor;
    MetadataSheet sheet;
    sheet.Parent = &editor;
    // This is the text the Reset button brings back; setting the area alone would not give it
    // anything to return to.
    sheet.origExcerpt = "Stored one.";
    sheet.SetHTML(kHTML);
    sheet.ExcerptArea()->setPlainText(sheet.origExcerpt);
    EXPECT_EQ(sheet.CharsCount()->text(), "11");
    // With the grading finished, each slider move below shows its result at once and can be
    // checked on the next line.
    sheet.Summarizer().WaitForGrading();

    // Level 0 means no summary: the excerpt is emptied, not restored, and Reset goes off.
    sheet.Slider1()->setValue(0);
    EXPECT_EQ(sheet.ExcerptArea()->toPlainText(), "");
    EXPECT_FALSE(sheet.ResetButton()->isEnabled());
    EXPECT_EQ(sheet.CharsCount()->text(), "0");
    // The level goes to the editor as the slider moves, without a save.
    EXPECT_EQ(editor.SummaryLevel, 0);

    sheet.Slider1()->setValue(3);
    EXPECT_TRUE(sheet.ExcerptArea()->toPlainText().startsWith("The tomato plants"));
    EXPECT_TRUE(sheet.ResetButton()->isEnabled());
    EXPECT_EQ(editor.SummaryLevel, 3);

    // Returns to the stored text and switches the button off again, as there is nothing left to
    // undo.
    sheet.ResetButton()->click();
    EXPECT_EQ(sheet.ExcerptArea()->toPlainText(), "Stored one.");
    EXPECT_FALSE(sheet.ResetButton()->isEnabled());

    // The emoji takes two UTF-16 units, so the string's size is 5, while the count must go by
    // characters and show 4.
    sheet.ExcerptArea()->setPlainText(QString::fromUtf8("\xf0\x9f\x8d\x85 ok"));
    EXPECT_EQ(sheet.CharsCount()->text(), "4"); // the emoji counts once
}

// The slider moved to 0 while the grading still runs: the summary that
// arrives afterwards is dropped, for a slider request and for the one the
// half-second timer made alike.
TEST(SheetBehaviour, ASummaryOvertakenByALevelOfZeroIsDropped) {
    // Both ways of asking for a summary are tried, as each could let a late result through.
    for (const bool byTimer : {false, true}) {
        SCOPED_TRACE(byTimer ? "timer" : "slider");
        StandInEditor editor;
        MetadataSheet sheet;
        sheet.Parent = &editor;
        {
            // Sets a level above 0 without asking for a summary, so that the request made below is
            // the only one.
            const QSignalBlocker quiet(sheet.Slider1());
            sheet.Slider1()->setValue(4);
        }
        sheet.SetHTML(kHTML);
        // The race exists only while the grading runs. If it were already done, the test would
        // pass without trying anything, so it stops here instead.
        ASSERT_FALSE(sheet.Summarizer().Ready());
        // Calls the timer's handler directly; waiting the half second could let the grading finish
        // first.
        if (byTimer)
            sheet.SetExcerpt_Action();
        else
            sheet.Slider1()->setValue(3);
        // Overtakes the request that is still waiting for the grading.
        sheet.Slider1()->setValue(0);
        sheet.Summarizer().WaitForGrading();
        // Delivers results still queued for this thread; a late summary would otherwise arrive
        // after the checks and go unnoticed.
        QCoreApplication::processEvents();
        EXPECT_EQ(sheet.ExcerptArea()->toPlainText(), "");
        EXPECT_EQ(sheet.Slider1()->value(), 0);
        EXPECT_FALSE(sheet.ResetButton()->isEnabled());
    }
}

// Tab and level are view settings that reach the editor as they change. Cancel holds back only the
// metadata, so the entry stays null and nothing counts as saved.
TEST(SheetBehaviour, TabAndLevelStayInTheEditorAlsoWhenCancelled) {
    StandInEditor editor;
    MetadataOpeners::SetModalRunner([](QDialog& dialog) {
        auto& sheet = dynamic_cast<MetadataSheet&>(dialog);
        sheet.MetaTabPanel()->SetValue(0);
        sheet.Slider1()->setValue(7);
        sheet.CancelButton()->click();
    });
    MetadataOpeners::ShowMetadata(editor, false);
    // There is no fixture here to do it, and a runner left behind would take over dialogs opened
    // by later tests.
    MetadataOpeners::SetModalRunner({});
    EXPECT_EQ(editor.MetaTabIndex, 0);
    EXPECT_EQ(editor.SummaryLevel, 7);
    EXPECT_FALSE(editor.MetadataSaved);
    EXPECT_TRUE(editor.Entry.isNull());
}

TEST(SheetBehaviour, ResetToTheCurrentDateChangesOnlyTheSheet) {
    StandInEditor editor;
    editor.SetDate(QDateTime(QDate(2014, 3, 7), QTime(9, 5, 3)));
    MetadataSheet sheet;
    sheet.Parent = &editor;
    sheet.YMDField()->setText("2014-03-07");
    // The handler is called directly, so no menu has to be opened.
    sheet.ResetDate_ContextualMenuAction();
    EXPECT_EQ(sheet.YMDField()->text(), EntryDates::DateToYMD(QDateTime::currentDateTime()));
    EXPECT_EQ(editor.YMD.text(), "2014-03-07");
    // A changed date in the sheet is not yet an edit of the entry, so the editor must not be
    // marked.
    EXPECT_EQ(editor.Marks, 0);
}

TEST(SheetBehaviour, ActivationRecordsTheSheetAsTheEditorsChild) {
    StandInEditor editor;
    editor.Window.show();
    {
        // The window is the sheet's parent in Qt's sense, while Parent links it to the editor
        // object. The block ends the sheet's life before the editor's window is hidden.
        MetadataSheet sheet(&editor.Window);
        sheet.Parent = &editor;
        sheet.show();
        sheet.activateWindow();
        // Activation is reported by the window system some time after the call, so the link has to
        // be waited for.
        EXPECT_TRUE(QTest::qWaitFor([&] { return editor.ChildWindow == &sheet; }))
            << "the sheet never became the editor's child window";
        sheet.CancelButton()->click();
        // Closing must clear the pointer, or the editor would be left pointing at a sheet that is
        // destroyed at the end of the block.
        EXPECT_EQ(editor.ChildWindow, nullptr);
    }
    editor.Window.hide();
}
