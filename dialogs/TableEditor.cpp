/*
 * Runs a sheet in which a grid of cells is typed or pasted in and then put into the entry as an
 * HTML table. The two count fields drive it: the steppers and Fill write them, their textChanged
 * signal calls SetTable, and SetTable shows that many rows and columns, fits the height and has
 * ApplyLocks place the controls. CurrentCellHeight and CurrentCellWidth, set by SetTable, tell the
 * layout methods and Insert_Action which part of the grid counts. Insert_Action commits the open
 * cell first, then builds the HTML from the grid and replaces the parent editor's selection.
 */
#include "dialogs/TableEditor.h"

#include "app/App.h"
#include "dialogs/DialogServices.h"
#include "dialogs/InsertionEditor.h"
#include "dialogs/TableHTML.h"
#include "texts/AppTexts.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// The grid's cells: each paints its own two grid lines, and the one cell open
// for editing can be committed on demand. Return in an open cell commits it and
// inserts the table, as Return does anywhere in the sheet.
class TableCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // CreateControls points this at Insert_Action. While it is empty, Return in a cell gets the
    // base class's handling.
    std::function<void()> ReturnPressed;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        mOpen = editor;
        return editor;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The base class paints first, so that its background does not cover the lines. A cell
        // draws only its top and right edges; its neighbours supply the other two, so no line is
        // doubled.
        QStyledItemDelegate::paint(painter, option, index);
        const QColor line(126, 126, 255);
        const QRect r = option.rect;
        painter->fillRect(QRect(r.left(), r.top(), r.width(), 1), line);
        painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), line);
    }

    // Writes the open cell's text into the grid and closes it.
    void CommitOpenCell() {
        if (QWidget* editor = mOpen.data()) {
            // The text must be committed before the editor is closed, because closing lets the
            // view dispose of it.
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
        // The view may delete a closed editor only later, so the pointer is cleared here and a
        // second call finds nothing to commit.
        mOpen = nullptr;
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && ReturnPressed) {
                CommitOpenCell();
                // The callback can end the whole dialog, so it waits until the cell editor's key
                // event has been handled. With the delegate as context, the call is dropped if the
                // delegate is gone by then.
                QTimer::singleShot(0, this, [this] {
                    if (ReturnPressed)
                        ReturnPressed();
                });
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    // Mutable because createEditor is const. The QPointer turns null by itself when the view
    // deletes an editor that was closed in another way.
    mutable QPointer<QWidget> mOpen;
};

namespace {

// The width for which the controls' coordinates are written; ApplyLocks shifts them by the
// difference from it.
constexpr int kDesignWidth = 500;
// TableHTML::SheetHeight contains the same 57. Change both together, or the fitted height no
// longer matches the grid.
constexpr int kGridTop = 57;
// The narrowest a column gets; more columns than fit make the grid scroll.
constexpr int kMinColumnWidth = 20;

// Empty or non-numeric text counts as 0.
int CountOf(const QLineEdit* field) {
    return field->text().toInt();
}

// The sheet's small texts: sizes in points of the design, one pixel each.
QFont Points(const QWidget* widget, int points) {
    QFont font = widget->font();
    font.setPixelSize(points);
    return font;
}

QLabel* MakeLabel(QWidget* parent, const QString& text, const QRect& place) {
    auto* label = new QLabel(text, parent);
    label->setFont(Points(label, 12));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setGeometry(place);
    return label;
}

// The field is read-only, so its number changes only through code. It starts at 2, which gives a
// new sheet two rows and two columns and a height of 57 + 2 * 20 + 2 = 99.
QLineEdit* MakeCount(QWidget* parent, const QRect& place) {
    auto* field = new QLineEdit(QStringLiteral("2"), parent);
    field->setReadOnly(true);
    field->setAlignment(Qt::AlignRight);
    field->setFont(Points(field, 12));
    field->setFocusPolicy(Qt::NoFocus);
    field->setGeometry(place);
    return field;
}

} // namespace

UpDownArrows::UpDownArrows(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (const bool up : {true, false}) {
        auto* arrow = new QToolButton(this);
        arrow->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setAutoRaise(true);
        arrow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(arrow);
        // Signal is connected to signal: a click on a button is passed on as this widget's own Up
        // or Down.
        connect(arrow, &QToolButton::clicked, this, up ? &UpDownArrows::Up : &UpDownArrows::Down);
    }
    setFocusPolicy(Qt::NoFocus);
}

TableEditor::TableEditor(InsertionEditor* parent)
    : QDialog(parent ? parent->EditorWindow() : nullptr), Parent(parent) {
    setWindowTitle(QString());
    // A sheet: a title bar without buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setMinimumSize(kDesignWidth, 64);
    setMaximumSize(1000, 32000);
    // The dialog is still hidden, so Qt holds the resize event back until it is shown. That
    // matters because resizeEvent uses controls that CreateControls has yet to make.
    resize(kDesignWidth, 330);
    CreateControls();
    Listbox1_Open();
    // Called directly because the fields got their text before the connections below exist.
    SetTable();

    connect(mTextField1, &QLineEdit::textChanged, this, [this] { SetTable(); });
    connect(mTextField2, &QLineEdit::textChanged, this, [this] { SetTable(); });
    connect(mUpDownArrows1, &UpDownArrows::Up, this, [this] { UpDownArrows1_Up(); });
    connect(mUpDownArrows1, &UpDownArrows::Down, this, [this] { UpDownArrows1_Down(); });
    connect(mUpDownArrows2, &UpDownArrows::Up, this, [this] { UpDownArrows2_Up(); });
    connect(mUpDownArrows2, &UpDownArrows::Down, this, [this] { UpDownArrows2_Down(); });
    connect(mInsert, &QPushButton::clicked, this, [this] { Insert_Action(); });
    connect(mCancelButton, &QPushButton::clicked, this, [this] { CancelButton_Action(); });
}

TableEditor::~TableEditor() = default;

void TableEditor::CreateControls() {
    mListbox1 = new QTableWidget(this);
    mListbox1->horizontalHeader()->hide();
    mListbox1->verticalHeader()->hide();
    mListbox1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    mListbox1->verticalHeader()->setMinimumSectionSize(20);
    mListbox1->verticalHeader()->setDefaultSectionSize(20);
    mListbox1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    mListbox1->setShowGrid(false);
    // Shown only while the columns do not fit (SetTable).
    mListbox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mListbox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mListbox1->setSelectionMode(QAbstractItemView::NoSelection);
    mListbox1->setEditTriggers(QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed);
    mListbox1->setDragEnabled(false);
    mListbox1->setGeometry(0, kGridTop, kDesignWidth, 273);
    // setItemDelegate takes no ownership, so the grid is made the delegate's parent to have it
    // deleted.
    mDelegate = new TableCellDelegate(mListbox1);
    mDelegate->ReturnPressed = [this] { Insert_Action(); };
    mListbox1->setItemDelegate(mDelegate);
    // A single click opens the cell at once.
    connect(mListbox1, &QAbstractItemView::pressed, mListbox1,
            [this](const QModelIndex& index) { mListbox1->edit(index); });

    mTextField1 = MakeCount(this, QRect(44, 5, 31, 22));
    mTextField2 = MakeCount(this, QRect(149, 5, 31, 22));
    mUpDownArrows1 = new UpDownArrows(this);
    mUpDownArrows1->setGeometry(77, 5, 13, 23);
    mUpDownArrows2 = new UpDownArrows(this);
    mUpDownArrows2->setGeometry(182, 5, 13, 23);
    // This field lies outside the visible sheet, from x = -144 to -64. SetTable gives it the
    // focus, so that after a change of the counts no visible control holds it.
    mTextField3 = new QLineEdit(this);
    mTextField3->setGeometry(-144, 30, 80, 22);
    mLabel1 = MakeLabel(this, AppTexts::kLabelRows(), QRect(6, 5, 34, 20));
    mLabel2 = MakeLabel(this, AppTexts::kLabelColumn(), QRect(95, 5, 50, 20));
    mCheckBox1 = new QCheckBox(AppTexts::kLabelSet12th(), this);
    mCheckBox1->setFont(Points(mCheckBox1, 12));
    mCheckBox1->setGeometry(203, 6, 154, 20);
    mCheckBox2 = new QCheckBox(AppTexts::kLabelSet1column2th(), this);
    mCheckBox2->setFont(Points(mCheckBox2, 12));
    mCheckBox2->setGeometry(353, 6, 146, 20);
    mInsert = new QPushButton(AppTexts::kLabelInsert(), this);
    mInsert->setDefault(true);
    mInsert->setAutoDefault(true);
    mInsert->setGeometry(407, 31, 86, 20);
    mSummryField = new QLineEdit(this);
    mSummryField->setFont(Points(mSummryField, 12));
    mSummryField->setGeometry(68, 31, 242, 22);
    mLabel3 = MakeLabel(this, AppTexts::kLabelSummary(), QRect(3, 31, 60, 20));
    mCancelButton = new QPushButton(AppTexts::kButtonCancel(), this);
    // Otherwise Cancel would become the default button on getting the focus, and Return would
    // cancel instead of insert.
    mCancelButton->setAutoDefault(false);
    mCancelButton->setGeometry(316, 31, 86, 20);
}

// Only a starting size, which SetTable extends and hides as needed: with counts of 2 and 2 it adds
// one row and hides four of the six columns.
void TableEditor::Listbox1_Open() {
    mListbox1->setColumnCount(6);
    mListbox1->setRowCount(1);
}

int TableEditor::AvailableHeight() const {
    const QWidget* over = parentWidget() ? parentWidget() : this;
    const QScreen* screen = over->screen();
    if (!screen)
        return 32000;
    // Room for the window frame.
    return std::max(TableHTML::SheetHeight(1), screen->availableGeometry().height() - 40);
}

// The grid only grows here; surplus rows and columns are hidden rather than removed, which is what
// keeps their texts. With 6 columns and a count of 2, columns 2 to 5 are hidden.
void TableEditor::SetTable() {
    const int rows = std::max(0, CountOf(mTextField1));
    const int columns = std::max(0, CountOf(mTextField2));
    QTableWidget* grid = mListbox1;
    if (grid->columnCount() < columns)
        grid->setColumnCount(columns);
    for (int c = 0; c < grid->columnCount(); ++c)
        if (grid->isColumnHidden(c) != (c >= columns))
            grid->setColumnHidden(c, c >= columns);
    if (grid->rowCount() < rows)
        grid->setRowCount(rows);
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->isRowHidden(r) != (r >= rows))
            grid->setRowHidden(r, r >= rows);
    // Both must be set before ScrollBarRoom and ApplyLocks run below, since these read them.
    CurrentCellHeight = rows;
    CurrentCellWidth = columns;
    mTextField3->setFocus();
    grid->viewport()->update();
    CurrentHeight = TableHTML::SheetHeight(rows);
    // Room for the horizontal scroll bar under the last row when it shows.
    mBarRoom = ScrollBarRoom(width());
    // Columns keep a width to type in; past the sheet's width the grid
    // scrolls sideways. Columns that fit fill the width and need no bar.
    grid->setHorizontalScrollBarPolicy(mBarRoom > 0 ? Qt::ScrollBarAlwaysOn
                                                    : Qt::ScrollBarAlwaysOff);
    // For 30 rows the sheet wants 57 + 602 = 659; if the screen leaves only 560, it gets 560 and
    // the grid scrolls.
    const int shown = std::min(CurrentHeight + mBarRoom, AvailableHeight());
    // Equal minimum and maximum fix the height, so the user can change only the width.
    setMinimumHeight(shown);
    setMaximumHeight(shown);
    resize(width(), shown);
    // Needed even after resize, because an unchanged size brings no resize event while the number
    // of columns may be new.
    ApplyLocks();
}

void TableEditor::ApplyLocks() {
    // At a width of 600, dx is 100: the grid and the summary field grow by 100 and the two buttons
    // move right by 100.
    const int dx = width() - kDesignWidth;
    mListbox1->setGeometry(0, kGridTop, kDesignWidth + dx, height() - kGridTop);
    mSummryField->setGeometry(68, 31, 242 + dx, 22);
    mInsert->setGeometry(407 + dx, 31, 86, 20);
    mCancelButton->setGeometry(316 + dx, 31, 86, 20);
    FitColumns();
}

void TableEditor::FitColumns() {
    // Also guards the division below against zero columns.
    if (CurrentCellWidth <= 0)
        return;
    // Whole pixels: a viewport 500 wide gives 3 columns 166 each and leaves 2 over, while 30
    // columns would get 16 and are raised to 20.
    const int each = std::max(kMinColumnWidth, (mListbox1->viewport()->width()) / CurrentCellWidth);
    for (int c = 0; c < CurrentCellWidth; ++c)
        mListbox1->setColumnWidth(c, each);
}

int TableEditor::ScrollBarRoom(int sheetWidth) const {
    // 30 columns need at least 600, so a sheet 500 wide gets room for the bar and one 600 wide
    // none.
    if (CurrentCellWidth * kMinColumnWidth <= sheetWidth)
        return 0;
    return mListbox1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, mListbox1);
}

void TableEditor::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    ApplyLocks();
    // Dragging the width past the point where the columns just fit changes the need for a bar, and
    // with it the height. SetTable keeps the width and stores the new room, so this does not
    // repeat endlessly.
    if (ScrollBarRoom(width()) != mBarRoom)
        SetTable();
}

void TableEditor::Fill(const TableEditorOpening& table) {
    QTableWidget* grid = mListbox1;
    grid->setUpdatesEnabled(false);
    // Removing the rows deletes their items, so no earlier text can show up among the pasted
    // cells.
    grid->setRowCount(0);
    grid->setColumnCount(std::max(grid->columnCount(), table.ColumnCount));
    grid->setRowCount(int(table.Rows.size()));
    for (int r = 0; r < table.Rows.size(); ++r) {
        const QStringList& cells = table.Rows.at(r);
        // Empty cells get no item; Insert_Action reads a missing item as empty text.
        for (int c = 0; c < cells.size(); ++c)
            if (!cells.at(c).isEmpty())
                grid->setItem(r, c, new QTableWidgetItem(cells.at(c)));
    }
    grid->setUpdatesEnabled(true);
    mTextField1->setText(QString::number(table.Rows.size()));
    mTextField2->setText(QString::number(table.ColumnCount));
    // The setText calls run SetTable only if a number changed. A paste with the same counts as
    // before would otherwise leave the rebuilt rows unfitted.
    SetTable();
    // The limits only rise: 45 pasted rows lift 40 to 45, while 10 rows leave it at 40.
    MaxRowLength = std::max(MaxRowLength, int(table.Rows.size()));
    MaxColLength = std::max(MaxColLength, table.ColumnCount);
    resize(TableHTML::PastedWidth(width(), table.ColumnCount), height());
}

// The steppers only write the count field; its textChanged signal then runs SetTable. At the limit
// StepUp gives no value and nothing happens.
void TableEditor::UpDownArrows1_Up() {
    if (const auto value = TableHTML::StepUp(CountOf(mTextField1), MaxRowLength))
        mTextField1->setText(QString::number(*value));
}

void TableEditor::UpDownArrows1_Down() {
    if (const auto value = TableHTML::StepDown(CountOf(mTextField1)))
        mTextField1->setText(QString::number(*value));
}

void TableEditor::UpDownArrows2_Up() {
    if (const auto value = TableHTML::StepUp(CountOf(mTextField2), MaxColLength))
        mTextField2->setText(QString::number(*value));
}

void TableEditor::UpDownArrows2_Down() {
    if (const auto value = TableHTML::StepDown(CountOf(mTextField2)))
        mTextField2->setText(QString::number(*value));
}

void TableEditor::Insert_Action() {
    // Text still being typed is not in the grid until it is committed, and would be missing from
    // the table.
    mDelegate->CommitOpenCell();
    QList<QStringList> rows;
    rows.reserve(CurrentCellHeight);
    for (int r = 0; r < CurrentCellHeight; ++r) {
        QStringList cells;
        cells.reserve(CurrentCellWidth);
        for (int c = 0; c < CurrentCellWidth; ++c) {
            const QTableWidgetItem* item = mListbox1->item(r, c);
            cells.append(item ? item->text() : QString());
        }
        rows.append(cells);
    }
    const QString table = TableHTML::Build(rows, mCheckBox1->isChecked(), mCheckBox2->isChecked(),
                                           mSummryField->text());
    if (!Parent) {
        DialogServices::Beep();
        return;
    }
    // Read before the replacement, as the surrounding text decides how many line feeds the table
    // needs.
    const InsertionEditor::AroundSelection around = Parent->TextAroundSelection();
    const QString html = TableHTML::AsBlock(table, around.Before, around.After);
    // ReplaceSelection is tried only when EditorAction succeeds. If either fails, the sheet stays
    // open with its grid intact.
    if (!Parent->EditorAction() || !Parent->ReplaceSelection(html)) {
        DialogServices::Beep();
        return;
    }
    accept();
}

void TableEditor::CancelButton_Action() {
    reject();
}
