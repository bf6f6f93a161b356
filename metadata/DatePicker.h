#pragma once

#include <QAbstractButton>
#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QPointer>

#include <optional>

class MetadataSheet;
class MetadataEditor;
class QComboBox;
class QLabel;
class QPushButton;

// One day cell of the date picker: its number drawn over a background picture
// that can be swapped per cell (White, none while the pointer is over it, Blue
// for the date being edited), in a font that the marking sets. It never takes
// the keyboard focus.
class CalendarDateButton : public QAbstractButton {
    Q_OBJECT
public:
    CalendarDateButton(int index, QWidget* parent);
    int Index() const { return mIndex; }
    QPixmap Icon() const { return mIcon; }
    void SetIcon(const QPixmap& icon);
    QString TextFont() const { return mTextFont; }
    int TextSize() const { return mTextSize; } // 0: the default size
    bool Underline() const { return mUnderline; }
    void SetTextFont(const QString& family, int size);
    void SetUnderline(bool underline);
    QSize sizeHint() const override { return QSize(24, 22); }

signals:
    void PointerEntered(CalendarDateButton* button);
    void PointerLeft(CalendarDateButton* button);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int mIndex;
    QPixmap mIcon;
    QString mTextFont = QStringLiteral("System");
    int mTextSize = 11;
    bool mUnderline = false;
};

// The date picker "Choose a Date": one month as 37 day buttons under a month
// and a year pop-up, with "<", "." and ">" for the previous, current and next
// month and "×" to close. A chosen day goes into the fields of its opener: the
// editor (Parent) or the metadata sheet (MetaWin). Every key is the picker's:
// Escape closes, the left and right arrows and "." move the month, the rest do
// nothing.
class DatePicker : public QDialog {
    Q_OBJECT
public:
    explicit DatePicker(QWidget* parent = nullptr);
    ~DatePicker() override;

    // ---- Properties ----
    QDateTime mSelectedDate; // the month on display, day 1
    int mStartYear = 0;
    int mEndYear = 0;
    int StartYear() const { return mStartYear; }
    int EndYear() const { return mEndYear; }
    // Each stores the year and refills the year pop-up.
    void SetStartYear(int year);
    void SetEndYear(int year);
    MetadataEditor* Parent = nullptr;  // the editor that opened the picker
    std::optional<QDateTime> OrigDate; // the date being edited; none: nothing marked
    QPointer<MetadataSheet> MetaWin;   // the metadata sheet that opened it

    // ---- Controls ----
    QComboBox* MonthPopup() const { return mMonthPopup; }
    QComboBox* YearPopup() const { return mYearPopup; }
    CalendarDateButton* CalendarDateButtonAt(int index) const { return mDays.at(index); }
    QPushButton* NextMonthButton() const { return mNext; }
    QPushButton* PreviousMonthButton() const { return mPrevious; }
    QPushButton* CurrentMonthButton() const { return mCurrent; }
    QLabel* DayOfWeekLabel(int index) const { return mWeekdays.at(index); }
    QPushButton* CloseButton() const { return mClose; }

    // ---- Handlers ----
    void MonthPopup_Change();
    void YearPopup_Change();
    void CalendarDateButton_Action(int index);
    void CalendarDateButton_PointerEnter(int index);
    void CalendarDateButton_PointerExit(int index);
    void NextMonthButton_Action();
    void PreviousMonthButton_Action();
    void CurrentMonthButton_Action();
    void CloseButton_Action();
    void Event_Open();
    void Event_Activate();
    void Event_Close();
    bool Event_KeyDown(const QString& key);

    // Shows the month of the date (its time of day is kept for the choice).
    void GetDate(const QDateTime& date);
    // Marks the date being edited (Blue, "Charcoal CY" 14) and today (underlined).
    void SetUnderlineTo();

    // The displayed month (1-12) and year, as the pop-ups show them.
    int DisplayedMonth() const;
    int DisplayedYear() const;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void done(int result) override;

private:
    void CreateControls();
    void Update();
    void LoadYearPopup();
    void NextMonth();
    void PreviousMonth();

    QComboBox* mMonthPopup = nullptr;
    QComboBox* mYearPopup = nullptr;
    QList<CalendarDateButton*> mDays;
    QPushButton* mNext = nullptr;
    QPushButton* mPrevious = nullptr;
    QPushButton* mCurrent = nullptr;
    QList<QLabel*> mWeekdays;
    QPushButton* mClose = nullptr;
    bool mClosed = false;
};
