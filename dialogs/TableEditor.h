#pragma once

#include "app/EntryPoints.h"

#include <QDialog>
#include <QString>

#include <functional>

class InsertionEditor;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TableCellDelegate;
class UpDownArrows;

// The table editor: a sheet of an entry editor in which the user builds an
// HTML table in a grid of editable cells, sets the numbers of rows and columns
// with two steppers, chooses header cells and a summary, and inserts the table
// in place of the focused text area's selection. The sheet's height always
// fits the rows in use (as far as the screen allows; beyond it the grid
// scrolls); only its width can be changed, from 500 to 1000. Columns that do
// not fit at their narrowest are reached by scrolling the grid sideways. Rows and cells
// beyond the counts in use keep their texts and show again when the counts
// grow; Insert exports only those in use.
class TableEditor : public QDialog {
    Q_OBJECT
public:
    explicit TableEditor(InsertionEditor* parent);
    ~TableEditor() override;

    // ---- Properties ----
    int CurrentHeight = 330;   // the fitted height: the grid's top plus its height
    int CurrentCellHeight = 0; // rows in use
    int CurrentCellWidth = 0;  // columns in use
    InsertionEditor* Parent = nullptr;
    int MaxColLength = 30;
    int MaxRowLength = 40;

    // ---- Controls ----
    QTableWidget* Listbox1() const { return mListbox1; }
    QLineEdit* TextField1() const { return mTextField1; } // rows
    QLineEdit* TextField2() const { return mTextField2; } // columns
    UpDownArrows* UpDownArrows1() const { return mUpDownArrows1; }
    UpDownArrows* UpDownArrows2() const { return mUpDownArrows2; }
    QLineEdit* TextField3() const { return mTextField3; }
    QLabel* Label1() const { return mLabel1; }
    QLabel* Label2() const { return mLabel2; }
    QCheckBox* CheckBox1() const { return mCheckBox1; }
    QCheckBox* CheckBox2() const { return mCheckBox2; }
    QPushButton* Insert() const { return mInsert; }
    QLineEdit* SummryField() const { return mSummryField; }
    QLabel* Label3() const { return mLabel3; }
    QPushButton* CancelButton() const { return mCancelButton; }

    // Rebuilds the grid from the two count fields and fits the sheet.
    void SetTable();
    // Paste as Table: the grid holds exactly the pasted rows, the counts and
    // the steppers' maxima follow them, and the sheet widens for more than
    // ten columns.
    void Fill(const TableEditorOpening& table);
    // The sheet's largest height: what the screen leaves.
    int AvailableHeight() const;

    // ---- Handlers ----
    void UpDownArrows1_Up();
    void UpDownArrows1_Down();
    void UpDownArrows2_Up();
    void UpDownArrows2_Down();
    void Insert_Action();
    void CancelButton_Action();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateControls();
    void Listbox1_Open();
    void FitColumns();
    void ApplyLocks();
    int ScrollBarRoom(int sheetWidth) const;

    QTableWidget* mListbox1 = nullptr;
    int mBarRoom = 0; // the height given to the horizontal scroll bar
    TableCellDelegate* mDelegate = nullptr;
    QLineEdit* mTextField1 = nullptr;
    QLineEdit* mTextField2 = nullptr;
    UpDownArrows* mUpDownArrows1 = nullptr;
    UpDownArrows* mUpDownArrows2 = nullptr;
    QLineEdit* mTextField3 = nullptr;
    QLabel* mLabel1 = nullptr;
    QLabel* mLabel2 = nullptr;
    QCheckBox* mCheckBox1 = nullptr;
    QCheckBox* mCheckBox2 = nullptr;
    QPushButton* mInsert = nullptr;
    QLineEdit* mSummryField = nullptr;
    QLabel* mLabel3 = nullptr;
    QPushButton* mCancelButton = nullptr;
};

// Two small arrow buttons, up above down, that take no keyboard focus.
class UpDownArrows : public QWidget {
    Q_OBJECT
public:
    explicit UpDownArrows(QWidget* parent);
signals:
    void Up();
    void Down();
};
