/*
 * Shows one month as a calendar and writes the day clicked, together with the time of day, back to
 * the window that edits it. mSelectedDate holds the month on display; the two popups mirror it,
 * and a change in either goes through its handler into mSelectedDate and on to Update, which
 * redraws the days. GetDate should supply a date first, since the popups and day buttons change no
 * date while mSelectedDate is invalid. The result goes to Parent, or to MetaWin when there is no
 * Parent, and every way of closing ends in done.
 */
#include "metadata/DatePicker.h"

#include "app/App.h"
#include "dataapi/DataApiClient.h"
#include "metadata/EntryDates.h"
#include "metadata/MetadataEditor.h"
#include "metadata/MetadataSheet.h"
#include "texts/Pictures.h"

#include <QComboBox>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

// ---- CalendarDateButton ----

CalendarDateButton::CalendarDateButton(int index, QWidget* parent)
    : QAbstractButton(parent), mIndex(index) {
    // No control of the picker takes the focus, which leaves the keys to the dialog's
    // keyPressEvent.
    setFocusPolicy(Qt::NoFocus);
    setText(QStringLiteral("1"));
    mIcon = White();
}

void CalendarDateButton::SetIcon(const QPixmap& icon) {
    mIcon = icon;
    update();
}

void CalendarDateButton::SetTextFont(const QString& family, int size) {
    mTextFont = family;
    mTextSize = size;
    update();
}

void CalendarDateButton::SetUnderline(bool underline) {
    mUnderline = underline;
    update();
}

void CalendarDateButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = rect();
    // A null icon is a valid state, used while the pointer is over the day: the background shows
    // through, and a pressed button gets a fill instead.
    if (!mIcon.isNull())
        painter.drawPixmap(area, mIcon);
    else if (isDown())
        painter.fillRect(area, palette().color(QPalette::Midlight));
    QFont font = this->font();
    // "System" stands for the widget's own font, so no family is set for it.
    if (mTextFont.compare(QLatin1String("System"), Qt::CaseInsensitive) != 0)
        font.setFamily(mTextFont); // the desktop's fallback draws a missing font
    // A size of 0 keeps the height of the widget's font.
    if (mTextSize > 0)
        font.setPixelSize(mTextSize);
    font.setUnderline(mUnderline);
    painter.setFont(font);
    painter.setPen(QColor(0, 0, 0));
    painter.drawText(area, Qt::AlignCenter, text());
}

void CalendarDateButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    // The button only reports the pointer; the dialog decides which picture it gets.
    emit PointerEntered(this);
}

void CalendarDateButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    emit PointerLeft(this);
}

// ---- DatePicker ----

namespace {

QPushButton* SmallButton(QWidget* parent, const QString& caption, int left, int top) {
    auto* button = new QPushButton(caption, parent);
    button->setGeometry(left, top, 26, 16);
    button->setFocusPolicy(Qt::NoFocus);
    // Inside a QDialog push buttons are auto-default unless told otherwise, and could become the
    // dialog's default button.
    button->setAutoDefault(false);
    QFont font = button->font();
    font.setPixelSize(8);
    button->setFont(font);
    button->setStyleSheet(QStringLiteral("QPushButton { padding: 0px; }"));
    return button;
}

// The layout's coordinates leave a band at the top for a sheet that slides
// out of its window's title bar; a dialog with a title bar of its own shows
// its controls that much higher, with as much room above as below them.
constexpr int kSheetBand = 16;

} // namespace

DatePicker::DatePicker(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Choose a Date"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(225, 264 - kSheetBand);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xFF));
    setPalette(white);
    // The word class is needed because the function App() hides the type of the same name.
    if (class App* app = App())
        app->SetWindowRole(this, WindowRole::Large);
    // The order matters: the controls are created at their layout coordinates, then moved up
    // together, and Event_Open needs the year popup to exist.
    CreateControls();
    // Only direct children move, since the inner parts of a combo box travel with it. The popups
    // go from 30 to 14, and the bottom buttons from 234 to 218; these end at 234, which leaves 14
    // of the 248 below them.
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        control->move(control->pos() - QPoint(0, kSheetBand));
    Event_Open();
}

DatePicker::~DatePicker() = default;

void DatePicker::CreateControls() {
    mMonthPopup = new QComboBox(this);
    mMonthPopup->setObjectName(QStringLiteral("MonthPopup"));
    mMonthPopup->setGeometry(20, 30, 102, 16);
    mMonthPopup->addItems({AppTexts::kMonthJanuary(), AppTexts::kMonthFebruary(),
                           AppTexts::kMonthMarch(), AppTexts::kMonthApril(), AppTexts::kMonthMay(),
                           AppTexts::kMonthJune(), AppTexts::kMonthJuly(), AppTexts::kMonthAugust(),
                           AppTexts::kMonthSeptember(), AppTexts::kMonthOctober(),
                           AppTexts::kMonthNovember(), AppTexts::kMonthDecember()});
    mMonthPopup->setCurrentIndex(0);
    mYearPopup = new QComboBox(this);
    mYearPopup->setObjectName(QStringLiteral("YearPopup"));
    mYearPopup->setGeometry(127, 30, 79, 16);
    // These years last only until the constructor calls Event_Open, which refills the list.
    mYearPopup->addItems({QStringLiteral("2013"), QStringLiteral("2012"), QStringLiteral("2011")});
    mYearPopup->setCurrentIndex(0);
    for (QComboBox* popup : {mMonthPopup, mYearPopup}) {
        popup->setFocusPolicy(Qt::NoFocus);
        QFont font = popup->font();
        font.setPixelSize(11);
        popup->setFont(font);
        popup->setStyleSheet(QStringLiteral("QComboBox { padding: 0px 4px; }"));
    }
    // A month of 31 days starting on a Saturday needs 6 empty cells and 31 days, hence 37. Seven
    // columns make five full rows and two cells: button 36 falls in column 1 of row 5, at x = 19 +
    // 27 = 46 and y = 78 + 120 = 198.
    for (int i = 0; i < 37; ++i) {
        auto* day = new CalendarDateButton(i, this);
        day->setObjectName(QStringLiteral("CalendarDateButton%1").arg(i));
        day->setGeometry(19 + 27 * (i % 7), 78 + 24 * (i / 7), 24, 22);
        // The index is captured by value, as i is gone by the time a signal arrives.
        connect(day, &QAbstractButton::clicked, this, [this, i] { CalendarDateButton_Action(i); });
        connect(day, &CalendarDateButton::PointerEntered, this,
                [this, i] { CalendarDateButton_PointerEnter(i); });
        connect(day, &CalendarDateButton::PointerLeft, this,
                [this, i] { CalendarDateButton_PointerExit(i); });
        mDays.append(day);
    }
    mNext = SmallButton(this, QStringLiteral(">"), 179, 234);
    mPrevious = SmallButton(this, QStringLiteral("<"), 113, 234);
    mCurrent = SmallButton(this, QStringLiteral("."), 146, 234);
    const char* letters[] = {"S", "M", "T", "W", "T", "F", "S"};
    for (int j = 0; j < 7; ++j) {
        auto* label = new QLabel(QString::fromLatin1(letters[j]), this);
        label->setGeometry(19 + 27 * j, 58, 24, 16);
        label->setAlignment(Qt::AlignCenter);
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        const QColor color = j == 0
                                 ? QColor(0xFF, 0x00, 0x02)
                                 : (j == 6 ? QColor(0x00, 0x00, 0xFF) : QColor(0x40, 0x40, 0x40));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
        mWeekdays.append(label);
    }
    mClose = SmallButton(this, QString(QChar(0x00D7)), 20, 234);
    // Connected only after the popups got their first items and index, so that filling them
    // doesn't run the handlers.
    connect(mMonthPopup, &QComboBox::currentIndexChanged, this, [this] { MonthPopup_Change(); });
    connect(mYearPopup, &QComboBox::currentIndexChanged, this, [this] { YearPopup_Change(); });
    connect(mNext, &QPushButton::clicked, this, [this] { NextMonthButton_Action(); });
    connect(mPrevious, &QPushButton::clicked, this, [this] { PreviousMonthButton_Action(); });
    connect(mCurrent, &QPushButton::clicked, this, [this] { CurrentMonthButton_Action(); });
    connect(mClose, &QPushButton::clicked, this, [this] { CloseButton_Action(); });
}

// Refills the years at once and leaves none chosen, so with a month already on display Update has
// to run afterwards to choose its year again. The same holds for SetEndYear.
void DatePicker::SetStartYear(int year) {
    mStartYear = year;
    LoadYearPopup();
}

void DatePicker::SetEndYear(int year) {
    mEndYear = year;
    LoadYearPopup();
}

void DatePicker::LoadYearPopup() {
    // Refilling the list is no choice of the user: it moves nothing.
    const QSignalBlocker quiet(mYearPopup);
    mYearPopup->clear();
    for (int year = StartYear(); year <= EndYear(); ++year)
        mYearPopup->addItem(QString::number(year));
    // Qt makes the first item added to an empty combo box current by itself; this takes that
    // choice back.
    mYearPopup->setCurrentIndex(-1);
}

void DatePicker::Event_Open() {
    SetStartYear(1904);
    SetEndYear(2039);
    LoadYearPopup();
}

// Counts from 1 for January; 0 means that no month is chosen.
int DatePicker::DisplayedMonth() const {
    return mMonthPopup->currentIndex() + 1;
}

// Reads the popup, not mSelectedDate, so it stays within the listed years even when the date lies
// outside them.
int DatePicker::DisplayedYear() const {
    return int(EntryDates::LeadingNumber(mYearPopup->currentText()));
}

// Puts the given date on display, or the present time if it is invalid. The day is set to 1
// because that day exists in every month: paging from the 31st would otherwise meet months without
// one.
void DatePicker::GetDate(const QDateTime& date) {
    mSelectedDate = EntryDates::WithDay(date.isValid() ? date : QDateTime::currentDateTime(), 1);
    Update();
}

// Brings popups, days and marks in line with mSelectedDate. Setting a popup to a new index emits
// its change signal, whose handler calls Update again from within; this ends because setting the
// index a popup already has emits nothing.
void DatePicker::Update() {
    if (!mSelectedDate.isValid())
        return;
    mMonthPopup->setCurrentIndex(mSelectedDate.date().month() - 1);
    const int year = mSelectedDate.date().year();
    // The list has no gaps, so the index is the distance from the first year: 2013 - 1904 = 109. A
    // year beyond the list takes the nearest end, so 2050 selects 2039, and if that moves the
    // popup, YearPopup_Change carries the new year into mSelectedDate.
    if (StartYear() <= year && year <= EndYear())
        mYearPopup->setCurrentIndex(year - StartYear());
    else if (year > EndYear())
        mYearPopup->setCurrentIndex(mYearPopup->count() - 1);
    else
        mYearPopup->setCurrentIndex(0);
    // Read only now, because the handlers run by the popups above may have changed mSelectedDate.
    const QDate shown = mSelectedDate.date();
    const QList<int> grid = EntryDates::MonthGrid(shown.year(), shown.month());
    for (int i = 0; i < 37; ++i) {
        if (grid.at(i) > 0) {
            mDays.at(i)->setText(QString::number(grid.at(i)));
            mDays.at(i)->setVisible(true);
        } else {
            // A hidden button keeps its old text, and SetUnderlineTo styles it too, but that
            // doesn't show.
            mDays.at(i)->setVisible(false);
        }
    }
    SetUnderlineTo();
}

// Marks the edited date and today among the days. It compares with the month and year in the
// popups and the numbers on the buttons, so both must be up to date first; Update therefore calls
// it last.
void DatePicker::SetUnderlineTo() {
    const QDate today = QDate::currentDate();
    const int year = DisplayedYear();
    const int month = DisplayedMonth();
    // An absent and an invalid OrigDate are treated alike: no day gets the blue mark.
    const std::optional<QDate> edited =
        OrigDate && OrigDate->isValid() ? std::optional<QDate>(OrigDate->date()) : std::nullopt;
    for (CalendarDateButton* button : mDays) {
        const int day = int(EntryDates::LeadingNumber(button->text()));
        // The buttons are reused for each month, so the marks of the previous one are cleared
        // first.
        button->SetUnderline(false);
        button->SetTextFont(QStringLiteral("System"), 0);
        button->SetIcon(White());
        if (edited && day == edited->day() && year == edited->year() && month == edited->month()) {
            button->SetIcon(Blue());
            button->SetTextFont(QStringLiteral("Charcoal CY"), 14);
        }
        // Independent of the test above: if the edited date is today, its button is both blue and
        // underlined.
        if (day == today.day() && year == today.year() && month == today.month())
            button->SetUnderline(true);
    }
}

// Runs for the user's choice and for index changes made by Update, NextMonth and PreviousMonth
// alike. A negative index means no month is chosen and must not reach WithMonth.
void DatePicker::MonthPopup_Change() {
    if (mMonthPopup->currentIndex() < 0 || !mSelectedDate.isValid())
        return;
    mSelectedDate = EntryDates::WithMonth(mSelectedDate, mMonthPopup->currentIndex() + 1);
    Update();
}

void DatePicker::YearPopup_Change() {
    if (mYearPopup->currentIndex() < 0 || !mSelectedDate.isValid())
        return;
    mSelectedDate = EntryDates::WithYear(mSelectedDate, DisplayedYear());
    Update();
}

// Moves only the popups; their change handlers carry the step into mSelectedDate and redraw. From
// December 2012 the year popup goes to 2013 first, then the month popup to January. In December of
// the last year neither branch applies and the display stays.
void DatePicker::NextMonth() {
    const int m = DisplayedMonth();
    const int y = DisplayedYear();
    if (m == 12 && y < EndYear()) {
        mYearPopup->setCurrentIndex(mYearPopup->currentIndex() + 1);
        mMonthPopup->setCurrentIndex(0);
    } else if (m < 12) {
        mMonthPopup->setCurrentIndex(mMonthPopup->currentIndex() + 1);
    }
}

// The mirror of NextMonth: January 2013 becomes December 2012, and January of the first year
// stays.
void DatePicker::PreviousMonth() {
    const int m = DisplayedMonth();
    const int y = DisplayedYear();
    if (m == 1 && StartYear() < y) {
        mYearPopup->setCurrentIndex(mYearPopup->currentIndex() - 1);
        mMonthPopup->setCurrentIndex(11);
    } else if (m > 1) {
        mMonthPopup->setCurrentIndex(mMonthPopup->currentIndex() - 1);
    }
}

void DatePicker::NextMonthButton_Action() {
    NextMonth();
    // Runs also when the last listed month stopped the move, so today's underline is still
    // refreshed.
    SetUnderlineTo();
}

void DatePicker::PreviousMonthButton_Action() {
    PreviousMonth();
    SetUnderlineTo();
}

// The offset can decide the month: at 23:30 UTC on 31 January, a date at +02:00 is already at
// 01:30 on 1 February.
void DatePicker::CurrentMonthButton_Action() {
    // This month in the clock of the date on display (the entry's).
    const QDateTime now = mSelectedDate.isValid() ? EntryDates::NowIn(mSelectedDate.offsetFromUtc())
                                                  : QDateTime::currentDateTime();
    mSelectedDate = EntryDates::WithDay(now, 1);
    Update();
}

void DatePicker::CloseButton_Action() {
    reject();
}

// Acts on the first character of key; an empty key counts as 0 and does nothing. The codes 28 and
// 29 are those keyPressEvent assigns to the left and right arrows, and 46 is the full stop, which
// matches the caption of the button for the current month.
bool DatePicker::Event_KeyDown(const QString& key) {
    const int code = key.isEmpty() ? 0 : key.at(0).unicode();
    switch (code) {
    case 27:
        reject();
        break;
    case 28:
        PreviousMonth();
        // No call of SetUnderlineTo is needed here, as a popup that moves redraws through Update.
        break;
    case 29:
        NextMonth();
        break;
    case 46:
        CurrentMonthButton_Action();
        break;
    default:
        break;
    }
    // True for unknown keys as well; keyPressEvent doesn't use the result.
    return true;
}

void DatePicker::keyPressEvent(QKeyEvent* event) {
    // The arrows and Escape arrive as the character codes the picker knows.
    QString key = event->text();
    switch (event->key()) {
    case Qt::Key_Escape:
        key = QString(QChar(27));
        break;
    case Qt::Key_Left:
        key = QString(QChar(28));
        break;
    case Qt::Key_Right:
        key = QString(QChar(29));
        break;
    default:
        break;
    }
    Event_KeyDown(key);
    // QDialog's own key handling is never called, so Escape closes the picker only through the
    // reject in Event_KeyDown.
    event->accept();
}

bool DatePicker::event(QEvent* event) {
    // Every key belongs to the picker, also those that are menu shortcuts.
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt deliver the key as an ordinary key press instead of
        // triggering a shortcut.
        event->accept();
        return true;
    }
    return QDialog::event(event);
}

void DatePicker::CalendarDateButton_PointerEnter(int index) {
    // An empty pixmap makes paintEvent leave out the picture, which serves as the hover effect.
    mDays.at(index)->SetIcon({});
}

void DatePicker::CalendarDateButton_PointerExit(int index) {
    mDays.at(index)->SetIcon(White());
}

// Takes the day from the button's text and hands the full date to the owner, then closes. With no
// valid date on display it just closes.
void DatePicker::CalendarDateButton_Action(int index) {
    if (mSelectedDate.isValid()) {
        mSelectedDate = EntryDates::WithDay(
            mSelectedDate, int(EntryDates::LeadingNumber(mDays.at(index)->text())));
        const QString ymd = EntryDates::DateToYMD(mSelectedDate);
        const QString hms = EntryDates::DateToHMS(mSelectedDate);
        if (Parent) {
            // Set even when the fields already match, unlike the steps inside the test below.
            Parent->SetAuthoredOnDate(mSelectedDate);
            // Choosing the date and time already in the fields must not mark the editor as
            // changed.
            if (ymd.compare(Parent->DateFieldText(), Qt::CaseInsensitive) != 0 ||
                hms.compare(Parent->TimeFieldText(), Qt::CaseInsensitive) != 0) {
                Parent->SetDateFieldText(ymd);
                Parent->SetTimeFieldText(hms);
                Parent->MarkChanged();
                const QJsonValue current = Parent->EntryObject();
                // The entry is edited as a copy and set back, so its other members survive; a
                // value that isn't an object is replaced by a new one that holds only the date.
                QJsonObject entry = current.isObject() ? current.toObject() : QJsonObject();
                entry.insert(QStringLiteral("date"), DataApiClient::DateToStr(mSelectedDate));
                Parent->SetEntryObject(entry);
            }
        } else if (MetaWin) {
            // Without a Parent only the two text fields are filled; no entry object or change mark
            // is touched here.
            if (ymd.compare(MetaWin->YMDField()->text(), Qt::CaseInsensitive) != 0 ||
                hms.compare(MetaWin->HMSField()->text(), Qt::CaseInsensitive) != 0) {
                MetaWin->YMDField()->setText(ymd);
                MetaWin->HMSField()->setText(hms);
            }
        }
    }
    accept();
}

// Registers the picker as the open child window of its editor, directly or through the window
// behind MetaWin, whose own Parent may be null.
void DatePicker::Event_Activate() {
    if (Parent) {
        Parent->SetChildWindow(this);
    } else if (MetaWin) {
        if (MetaWin->Parent)
            MetaWin->Parent->SetChildWindow(this);
        MetaWin->show();
    }
}

void DatePicker::Event_Close() {
    if (Parent)
        Parent->SetChildWindow(nullptr);
}

void DatePicker::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Qt sends this event both when the window gains and when it loses activation; only the gain
    // counts.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Event_Activate();
}

// accept, reject and the title bar's close button all arrive here, so the cleanup has one place.
// mClosed is set before Event_Close runs, which keeps a repeated call from running it twice.
void DatePicker::done(int result) {
    if (!mClosed) {
        mClosed = true;
        Event_Close();
    }
    QDialog::done(result);
}
