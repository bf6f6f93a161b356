/*
 * Checks the date picker's month grid, navigation, day marks and choice of a day, and the
 * functions that turn dates into field texts and back. The tests drive the picker by calling its
 * action methods, clicking its close button or sending it key events, and then read its grid or
 * what it wrote. A chosen day goes to the editor through Parent, or to the sheet's fields through
 * MetaWin, so a test sets one of the two before choosing. MonthGrid is first compared with grids
 * worked out by hand; later tests use it to find the button of a day. Several expectations are
 * built from today's date, because the year range and the today mark depend on it.
 */
#include "metadata/DatePicker.h"
#include "metadata/EntryDates.h"
#include "metadata/MetadataOpeners.h"
#include "metadata/MetadataSheet.h"
#include "tests/metadata/StandInEditor.h"
#include "texts/Pictures.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Local time. The default 09:05:03 has single digits throughout, so a missing leading zero shows
// up in the field texts.
QDateTime At(int y, int m, int d, int hh = 9, int mm = 5, int ss = 3) {
    return QDateTime(QDate(y, m, d), QTime(hh, mm, ss));
}

// A blog five hours west of UTC.
constexpr int kClock = -5 * 3600;
// The same instant written with a fixed offset, so the expected values do not depend on the time
// zone of the machine running the tests.
QDateTime InClock(int y, int m, int d, int hh, int mm, int ss) {
    return QDateTime(QDate(y, m, d), QTime(hh, mm, ss), Qt::OffsetFromUTC, kClock);
}

// A picker as the editor's opener sets it up, with a range of its own.
struct Picker {
    DatePicker window;
    // GetDate comes last because it fills the display: the year range limits which month it may
    // show, and OrigDate is the date the grid marks as edited. Parent and MetaWin stay unset here,
    // so each test decides where a choice is written.
    Picker(const QDateTime& date, int start = 2001, int end = QDate::currentDate().year() + 1) {
        window.SetStartYear(start);
        window.SetEndYear(end);
        window.OrigDate = date;
        window.GetDate(date);
    }
    // The month counts from 1 and is not padded, so January 2021 reads "2021-1".
    QString Shown() const {
        return QStringLiteral("%1-%2").arg(window.DisplayedYear()).arg(window.DisplayedMonth());
    }
    // Captions of the visible buttons, 0 for hidden ones.
    QList<int> Grid() const {
        QList<int> days;
        // 37 buttons are enough for any month: at most 6 empty places before the first day, plus
        // 31 days.
        for (int i = 0; i < 37; ++i) {
            CalendarDateButton* b = window.CalendarDateButtonAt(i);
            // isVisibleTo asks whether the button would show if the window did. Plain isVisible
            // would be false for all of them, as the window itself is never shown.
            days.append(b->isVisibleTo(&window) ? b->text().toInt() : 0);
        }
        return days;
    }
    // sendEvent delivers straight to the window and returns once the key is handled, so no focus
    // or event loop is needed and the result can be checked on the next line.
    void Key(int key, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(&window, &press);
    }
};

} // namespace

TEST(CalendarGrid, MonthsFillTheButtonsFromTheirFirstWeekday) {
    struct Case {
        int year, month, firstButton, days;
    };
    // The week starts on Sunday, button 0. January 2014 starts on a Wednesday, hence button 3;
    // February 2015 starts on a Sunday and fills exactly four rows. 2016 is a leap year, while
    // 2100 is not, being divisible by 100 but not by 400.
    const Case cases[] = {
        {2014, 1, 3, 31}, {2015, 2, 0, 28}, {2016, 2, 1, 29}, {2014, 3, 6, 31}, {2100, 2, 1, 28}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1-%2").arg(c.year).arg(c.month).toStdString());
        // The range runs to 2200 because with the default end, next year, the case of 2100 would
        // be moved to a nearer year.
        Picker picker(At(c.year, c.month, 10), 2001, 2200);
        const QList<int> grid = picker.Grid();
        for (int i = 0; i < 37; ++i) {
            // For January 2014, button 3 gives 3 - 3 + 1 = 1 and button 33 gives 31; buttons 0 to
            // 2 and 34 to 36 must be hidden, which Grid reports as 0.
            const int expected =
                i >= c.firstButton && i < c.firstButton + c.days ? i - c.firstButton + 1 : 0;
            EXPECT_EQ(grid.at(i), expected) << "button " << i;
        }
        // Ties the window to the calculation behind it, so the other tests may take MonthGrid as
        // the expected grid.
        EXPECT_EQ(grid, EntryDates::MonthGrid(c.year, c.month));
    }
    // March 2014 is the month that uses all 37 buttons.
    EXPECT_EQ(EntryDates::MonthGrid(2014, 3).last(), 31);
    // The century rule in both directions: 2000 is divisible by 400 and has a 29 February, 1900 is
    // not and has none.
    EXPECT_EQ(EntryDates::DaysInMonth(2000, 2), 29);
    EXPECT_EQ(EntryDates::DaysInMonth(1900, 2), 28);
}

TEST(CalendarGrid, ControlsSitWhereTheLayoutPutsThem) {
    DatePicker window;
    // The sheet's band at the top is left out: as much room above the
    // pop-ups as below the buttons.
    EXPECT_EQ(window.size(), QSize(225, 248));
    EXPECT_EQ(window.windowTitle(), "Choose a Date");
    EXPECT_EQ(window.MonthPopup()->geometry().top(), 14);
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height, hence
    // the extra 1. The button's last row is 233, and 248 - 233 - 1 = 14.
    EXPECT_EQ(window.height() - window.CloseButton()->geometry().bottom() - 1, 14);
    // Columns are 27 apart and rows 24 apart. Button 6 ends the first row at 19 + 6 * 27 = 181,
    // button 7 starts the second at 62 + 24 = 86, and button 36 is the second one in the sixth
    // row, at 19 + 27 = 46 and 62 + 5 * 24 = 182.
    EXPECT_EQ(window.CalendarDateButtonAt(0)->geometry(), QRect(19, 62, 24, 22));
    EXPECT_EQ(window.CalendarDateButtonAt(6)->geometry().topLeft(), QPoint(181, 62));
    EXPECT_EQ(window.CalendarDateButtonAt(7)->geometry().topLeft(), QPoint(19, 86));
    EXPECT_EQ(window.CalendarDateButtonAt(35)->geometry().topLeft(), QPoint(19, 182));
    EXPECT_EQ(window.CalendarDateButtonAt(36)->geometry().topLeft(), QPoint(46, 182));
    // A day button that took the focus would receive the key presses before the window, which
    // handles the arrows, Escape and the full stop.
    EXPECT_EQ(window.CalendarDateButtonAt(0)->focusPolicy(), Qt::NoFocus);
    QStringList letters;
    for (int j = 0; j < 7; ++j)
        letters << window.DayOfWeekLabel(j)->text();
    EXPECT_EQ(letters.join(QString()), "SMTWTFS");
    EXPECT_EQ(window.CloseButton()->text(), QString(QChar(0x00D7)));
    // Made: the years 1904 to 2039, none chosen.
    EXPECT_EQ(window.YearPopup()->count(), 2039 - 1904 + 1);
    EXPECT_EQ(window.YearPopup()->itemText(0), "1904");
    EXPECT_EQ(window.YearPopup()->currentIndex(), -1);
    EXPECT_EQ(window.MonthPopup()->itemText(11), "December");
}

TEST(CalendarNavigation, StopsAtTheEndsOfTheRange) {
    Picker picker(At(2020, 12, 15), 2001, 2021);
    picker.window.NextMonthButton_Action();
    EXPECT_EQ(picker.Shown(), "2021-1");
    // GetDate can be called again on the same window to move the display; the range set at the
    // start stays in force.
    picker.window.GetDate(At(2021, 12, 15));
    picker.window.NextMonthButton_Action();
    EXPECT_EQ(picker.Shown(), "2021-12");
    picker.window.GetDate(At(2001, 1, 15));
    picker.window.PreviousMonthButton_Action();
    EXPECT_EQ(picker.Shown(), "2001-1");
    picker.window.GetDate(At(2005, 1, 15));
    picker.Key(Qt::Key_Left);
    EXPECT_EQ(picker.Shown(), "2004-12");
    picker.Key(Qt::Key_Right);
    EXPECT_EQ(picker.Shown(), "2005-1");
    // The grid follows every move.
    EXPECT_EQ(picker.Grid(), EntryDates::MonthGrid(2005, 1));

    // Dates outside the range show in the nearer year, the month kept.
    Picker early(At(1999, 3, 15), 2001, 2021);
    // Only the year is limited. March 1999 becomes March 2001, not January 2001, the first month
    // of the range.
    EXPECT_EQ(early.Shown(), "2001-3");
    Picker late(At(2030, 7, 4), 2001, 2021);
    EXPECT_EQ(late.Shown(), "2021-7");
    EXPECT_EQ(late.Grid(), EntryDates::MonthGrid(2021, 7));
}

TEST(CalendarNavigation, EveryKeyIsTakenAndOnlyFourDoSomething) {
    Picker picker(At(2014, 3, 7), 2001, 2030);
    for (int key : {int(Qt::Key_Up), int(Qt::Key_Down), int(Qt::Key_Return), int(Qt::Key_A)}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_A ? "a" : "");
        QCoreApplication::sendEvent(&picker.window, &press);
        EXPECT_TRUE(press.isAccepted());
        EXPECT_EQ(picker.Shown(), "2014-3");
    }
    // Qt sends ShortcutOverride before it looks for a matching shortcut. Accepting it claims the
    // key as ordinary input, so Ctrl+W does not set off a shortcut elsewhere while the picker has
    // the keyboard.
    QKeyEvent shortcut(QEvent::ShortcutOverride, Qt::Key_W, Qt::ControlModifier);
    QCoreApplication::sendEvent(&picker.window, &shortcut);
    EXPECT_TRUE(shortcut.isAccepted());
    picker.Key(Qt::Key_Period, ".");
    const QDate today = QDate::currentDate();
    EXPECT_EQ(picker.Shown(), QStringLiteral("%1-%2").arg(today.year()).arg(today.month()));
}

TEST(CalendarMarks, EditedDateAndTodayAreMarkedOnlyInTheirMonth) {
    const QDate today = QDate::currentDate();
    // Not today, in another month than today.
    const QDateTime edited = At(today.year() - 1, today.month() == 6 ? 5 : 6, 12);
    Picker picker(edited, 2001, today.year() + 1);
    // Finds a button by its caption, since the position of a day changes with the month. Hidden
    // buttons are passed over, and the result is null when the displayed month lacks that day.
    auto marked = [&](int day) -> CalendarDateButton* {
        for (int i = 0; i < 37; ++i) {
            CalendarDateButton* b = picker.window.CalendarDateButtonAt(i);
            if (b->isVisibleTo(&picker.window) && b->text().toInt() == day)
                return b;
        }
        return nullptr;
    };
    CalendarDateButton* twelfth = marked(12);
    ASSERT_NE(twelfth, nullptr);
    EXPECT_EQ(twelfth->TextFont(), "Charcoal CY");
    EXPECT_EQ(twelfth->TextSize(), 14);
    // Icons have no equality operator. Copies of one icon share a cache key, so equal keys mean
    // the same picture.
    EXPECT_EQ(twelfth->Icon().cacheKey(), Blue().cacheKey());
    EXPECT_FALSE(twelfth->Underline());
    EXPECT_EQ(marked(13)->TextFont(), "System");
    EXPECT_EQ(marked(13)->TextSize(), 0);
    EXPECT_FALSE(marked(today.day())->Underline());

    // The hover look: no picture while the pointer is over it, White after.
    picker.window.CalendarDateButton_PointerEnter(twelfth->Index());
    // The second condition lets the check pass when the blue picture could not be loaded, as the
    // icon then says nothing about hovering.
    EXPECT_TRUE(twelfth->Icon().isNull() || Blue().isNull());
    picker.window.CalendarDateButton_PointerExit(twelfth->Index());
    EXPECT_EQ(twelfth->Icon().cacheKey(), White().cacheKey());

    picker.window.CurrentMonthButton_Action();
    EXPECT_TRUE(marked(today.day())->Underline());
    // The current month has a 12th as well, but it is not the edited date: the mark needs the year
    // and month to match, not just the day number.
    EXPECT_NE(marked(12)->TextFont(), "Charcoal CY");
}

TEST(CalendarChoice, FromTheEditorSetsFieldsMarksAndDate) {
    StandInEditor editor;
    editor.SetDate(At(2014, 3, 7, 9, 5, 3));
    Picker picker(editor.SelectedDate);
    picker.window.Parent = &editor;
    // March 2014 starts at button 6, so the 20th is button 6 + 19 = 25.
    int button = EntryDates::MonthGrid(2014, 3).indexOf(20);
    picker.window.CalendarDateButton_Action(button);
    EXPECT_EQ(editor.YMD.text(), "2014-03-20");
    EXPECT_EQ(editor.HMS.text(), "09:05:03");
    // Only the day moves; the time of day comes over from the date the picker was opened with.
    EXPECT_EQ(editor.SelectedDate, At(2014, 3, 20, 9, 5, 3));
    EXPECT_TRUE(editor.SaveChanges);
    ASSERT_TRUE(editor.Entry.isObject());
    EXPECT_EQ(editor.Entry.toObject().keys(), QStringList{"date"});
    // The first 19 characters reach to the seconds; whatever follows them is left out of the
    // comparison.
    EXPECT_EQ(editor.Entry.toObject().value("date").toString().left(19), "2014-03-20T09:05:03");
    EXPECT_EQ(picker.window.result(), QDialog::Accepted);

    // The day the fields already show: nothing changes but the date object.
    editor.Marks = 0;
    // An entry with other content makes both a replaced object and an added "date" key visible.
    editor.Entry = QJsonObject{{"title", "kept"}};
    Picker again(editor.SelectedDate);
    again.window.Parent = &editor;
    again.window.CalendarDateButton_Action(button);
    EXPECT_EQ(editor.Marks, 0);
    EXPECT_EQ(editor.Entry.toObject(), (QJsonObject{{"title", "kept"}}));
}

TEST(CalendarChoice, EscapeAndCloseWriteNothing) {
    for (bool escape : {true, false}) {
        StandInEditor editor;
        editor.SetDate(At(2014, 3, 7));
        Picker picker(editor.SelectedDate);
        picker.window.Parent = &editor;
        editor.ChildWindow = &picker.window;
        if (escape)
            picker.Key(Qt::Key_Escape);
        else
            picker.window.CloseButton()->click();
        EXPECT_EQ(picker.window.result(), QDialog::Rejected);
        EXPECT_EQ(editor.YMD.text(), "2014-03-07");
        EXPECT_EQ(editor.Marks, 0);
        EXPECT_TRUE(editor.Entry.isNull());
        EXPECT_EQ(editor.ChildWindow, nullptr); // closing clears the record
    }
}

TEST(CalendarChoice, FromTheSheetChangesOnlyTheSheetsFields) {
    StandInEditor editor;
    editor.SetDate(At(2014, 3, 7, 9, 5, 3));
    MetadataSheet sheet;
    // With the editor set as the sheet's parent, a choice passed on from the sheet to the editor
    // would show up in the checks below.
    sheet.Parent = &editor;
    sheet.YMDField()->setText("2014-03-07");
    sheet.HMSField()->setText("09:05:03");
    Picker picker(editor.SelectedDate);
    picker.window.MetaWin = &sheet;
    picker.window.CalendarDateButton_Action(EntryDates::MonthGrid(2014, 3).indexOf(1));
    EXPECT_EQ(sheet.YMDField()->text(), "2014-03-01");
    EXPECT_EQ(sheet.HMSField()->text(), "09:05:03");
    EXPECT_EQ(editor.YMD.text(), "2014-03-07");
    EXPECT_EQ(editor.SelectedDate, At(2014, 3, 7, 9, 5, 3));
    EXPECT_EQ(editor.Marks, 0);
    EXPECT_TRUE(editor.Entry.isNull());
}

TEST(CalendarChoice, AfterTheFullStopTheTimeIsThatOfTheFullStop) {
    StandInEditor editor;
    editor.SetDate(At(2014, 3, 7, 9, 5, 3));
    Picker picker(editor.SelectedDate);
    picker.window.Parent = &editor;
    // A second of slack on either side of the key press, for the time the picker takes from the
    // clock when the full stop arrives.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    picker.Key(Qt::Key_Period, ".");
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    const QDate today = QDate::currentDate();
    picker.window.CalendarDateButton_Action(
        EntryDates::MonthGrid(today.year(), today.month()).indexOf(1));
    const QTime chosen = editor.SelectedDate.time();
    EXPECT_EQ(editor.SelectedDate.date(), QDate(today.year(), today.month(), 1));
    // The lower bound is cut to the whole second, 10:00:05.400 to 10:00:05.000, so a chosen time
    // that carries no milliseconds still passes.
    EXPECT_GE(chosen, before.time().addMSecs(-before.time().msec()));
    EXPECT_LE(chosen, after.time());
}

TEST(CalendarOpeners, EditorWithoutADateOpensOnTodayAndTheYearsEndNextYear) {
    StandInEditor editor;
    QStringList seen;
    // The runner stands in for running the dialog modally: it gets the prepared picker, inspects
    // it and makes the choice, so ShowCal needs no user to close the window.
    MetadataOpeners::SetModalRunner([&](QDialog& dialog) {
        auto& picker = dynamic_cast<DatePicker&>(dialog);
        seen << picker.YearPopup()->itemText(0)
             << picker.YearPopup()->itemText(picker.YearPopup()->count() - 1)
             << QString::number(picker.DisplayedMonth()) << QString::number(picker.DisplayedYear());
        EXPECT_EQ(picker.Parent, &editor);
        EXPECT_TRUE(picker.MetaWin.isNull());
        // Button 10 holds a day in any month: the first day sits on button 0 to 6, which makes
        // this the 11th at most and the 5th at least.
        picker.CalendarDateButton_Action(10);
    });
    MetadataOpeners::ShowCal(editor);
    // The lambda refers to locals of this test, so it has to be taken out before they go out of
    // scope.
    MetadataOpeners::SetModalRunner({});
    const QDate today = QDate::currentDate();
    EXPECT_EQ(seen, (QStringList{"2001", QString::number(today.year() + 1),
                                 QString::number(today.month()), QString::number(today.year())}));
    EXPECT_TRUE(editor.SelectedDate.isValid());
    EXPECT_FALSE(editor.YMD.text().isEmpty());
}

TEST(EntryDatesFormat, FieldTextsAndReadingThemBack) {
    EXPECT_EQ(EntryDates::DateToYMD(At(2014, 3, 7)), "2014-03-07");
    // Month and day are padded to two digits, the year is not padded.
    EXPECT_EQ(EntryDates::DateToYMD(At(999, 1, 1)), "999-01-01");
    EXPECT_EQ(EntryDates::DateToHMS(At(2014, 1, 1, 9, 5, 3)), "09:05:03");
    EXPECT_EQ(EntryDates::DateToHMS(At(2014, 1, 1, 23, 59, 59)), "23:59:59");

    struct Case {
        const char* ymd;
        const char* hms;
        std::optional<QDateTime> date;
    };
    // Numbers beyond their range roll over instead of being refused. Month 13 of 2014 is January
    // 2015, and hour 24 moves the 1st to the 2nd. Month 0 is the December before and day 0 the
    // last day of the month before that, giving 30 November 2013. The result must still have a
    // year of four digits: 9999-12-31 at 24:00:00 would land in the year 10000 and gives no date.
    const Case cases[] = {
        {"2014-10-08", "12:30:05", InClock(2014, 10, 8, 12, 30, 5)},
        {"2014-10-08", "", InClock(2014, 10, 8, 0, 0, 0)},
        {"2014-1-8", "00:00:00", InClock(2014, 1, 8, 0, 0, 0)},
        // The years the server holds only; texts without separators as meant.
        {"14-1-8", "00:00:00", std::nullopt},
        {"20266-01-15", "10:15:00", std::nullopt},
        {"9999-12-31", "24:00:00", std::nullopt},
        {"20261229", "101500", InClock(2026, 12, 29, 10, 15, 0)},
        {"2026-12-29", "1015", InClock(2026, 12, 29, 10, 15, 0)},
        {"2014/10/08", "00:00:00", InClock(2013, 11, 30, 0, 0, 0)}, // month 0, day 0
        {"2014-13-01", "24:00:00", InClock(2015, 1, 2, 0, 0, 0)},
        {"2014-10-8.7", "9:5", InClock(2014, 10, 8, 9, 5, 0)},
        {"", "12:00:00", std::nullopt},
        {"soon", "12:00:00", std::nullopt},
        {"99999999999999999999", "", std::nullopt},
        // A whole date and time in the date field is read from there.
        {"2026-12-29 10:15:00", "03:04:05", InClock(2026, 12, 29, 10, 15, 0)},
        {"2026-12-29 10:1", "03:04:05", InClock(2026, 12, 29, 10, 1, 0)},
        {"20261229T1015", "", InClock(2026, 12, 29, 10, 15, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ymd) + " " + c.hms);
        // The fields are read in the entry's clock, whatever the machine's zone.
        const auto read = EntryDates::ReadDateFields(c.ymd, c.hms, kClock);
        // Two empty optionals are equal too, which covers the refused texts. Dates compare as
        // instants whatever their offset, so the offset needs its own check.
        EXPECT_EQ(read, c.date);
        if (read && c.date) {
            EXPECT_EQ(read->offsetFromUtc(), kClock);
        }
    }
}

// Typed key by key, a whole date and time is split only at its last key: no
// text on the way there splits, and each splits as meant once it ends. A
// paste of a shorter form is split when its editing ends.
TEST(EntryDatesFormat, AWholeDateAndTimeSplitsOnlyWhenNoKeyCanChangeIt) {
    const struct {
        const char* Typed;
        const char* Date;
        const char* Time;
    } whole[] = {{"2026-12-29 10:15:00", "2026-12-29", "10:15:00"},
                 {"20261229 101500", "2026-12-29", "10:15:00"},
                 {"2026-1-5T9:05:07", "2026-01-05", "09:05:07"}};
    for (const auto& c : whole) {
        const QString typed = QString::fromLatin1(c.Typed);
        // Tries each text that typing passes through, stopping one key short. "2026-12-29 10:15:0"
        // must not split yet, as a digit may still follow.
        for (qsizetype keys = 1; keys < typed.size(); ++keys)
            EXPECT_FALSE(EntryDates::SplitCompleteDateAndTime(typed.left(keys)))
                << typed.left(keys);
        const auto split = EntryDates::SplitCompleteDateAndTime(typed);
        // ASSERT stops the test here, because the lines below read the optional's value.
        ASSERT_TRUE(split) << c.Typed;
        EXPECT_EQ(split->Date, c.Date);
        EXPECT_EQ(split->Time, c.Time);
    }
    const struct {
        const char* Typed;
        const char* Time; // "" when it is no date and time
    } ended[] = {{"2026-12-29 10:1", "10:01:00"},
                 {"2026-12-29 1015", "10:15:00"},
                 {"2026-12-29 10:15:0", "10:15:00"},
                 {"2026-12-29 10", ""},
                 {"2026-12-29 10:15:00 x", ""}};
    for (const auto& c : ended) {
        // The looser function, for when editing has ended: "10:1" now means 10:01:00, whereas
        // during typing it could still become 10:15. An hour alone or text after the time is still
        // refused.
        const auto split = EntryDates::SplitDateAndTime(c.Typed);
        EXPECT_EQ(split ? split->Time : QString(), QString(c.Time)) << c.Typed;
    }
}

TEST(EntryDatesFormat, MalformedFieldsKeepTheLastValidDate) {
    StandInEditor editor;
    editor.SetDate(At(2014, 3, 7));
    // No date can be read from this text, so SelectedDate keeps 7 March with its time instead of
    // turning invalid.
    editor.YMD.setText("not a date");
    EXPECT_EQ(editor.SelectedDate, At(2014, 3, 7));
    EXPECT_TRUE(editor.SaveChanges); // every edit still counts as a change
}
