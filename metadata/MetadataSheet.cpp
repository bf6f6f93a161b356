/*
 * Builds and runs the entry metadata dialog with its own small widgets: a line edit that accepts
 * tabs, a category list with check boxes, and a tab strip that shows and hides sibling controls.
 * CreateControls makes the controls, records their layout for ApplyLocks and connects their
 * signals to the handlers. Category clicks are recorded first and evaluated shortly afterwards by
 * a timer, and slider moves ask the summarizer for a new excerpt. Nothing typed reaches the entry
 * until SaveMeta writes it to the editor in Parent, which has to be set after construction.
 */
#include "metadata/MetadataSheet.h"

#include "app/App.h"
#include "metadata/CategoryRules.h"
#include "metadata/DatePicker.h"
#include "metadata/EntryDates.h"
#include "metadata/MetadataEditor.h"
#include "metadata/MetadataOpeners.h"
#include "metadata/MetadataSave.h"
#include "metadata/Summary.h"
#include "texts/Pictures.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>

// ---- TabTakingField ----

bool TabTakingField::focusNextPrevChild(bool) {
    // False tells Qt that the focus did not move, so the Tab press goes on to keyPressEvent
    // instead of leaving the field.
    return false;
}

// A plain Tab becomes a tab character at the cursor and replaces selected text, as typing does;
// other keys and modified Tabs take the normal path.
void TabTakingField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::NoModifier) {
        insert(QStringLiteral("\t"));
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// ---- CategoryListBox ----

namespace {

const int kRowHeight = 22;
// CategoryRules::OnCheckBox is given only an x inside the row, so its idea of where the box lies
// has to stay in step with these values.
const int kBoxLeft = 6;
const int kBoxSize = 14;

// Draws a row's check box at x 6 to 19 and its label after it; the box is
// toggled by the list's own click handling, never by the delegate.
class CategoryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Paints in three steps: the style draws the row without text or box, then the box goes to its
    // fixed place, then the label beside it.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        QStyle* style = item.widget ? item.widget->style() : QApplication::style();
        // With the text and the check indicator removed, the style draws just the background and
        // selection; otherwise both would appear twice, once at the style's own positions.
        item.text.clear();
        item.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);

        QStyleOptionViewItem box = option;
        // Centred in height: in a row of 22 pixels the 14-pixel box starts 4 pixels down.
        box.rect =
            QRect(option.rect.left() + kBoxLeft,
                  option.rect.top() + (option.rect.height() - kBoxSize) / 2, kBoxSize, kBoxSize);
        // Both bits are cleared first, so that exactly one of them is set afterwards.
        box.state &= ~(QStyle::State_On | QStyle::State_Off);
        box.state |= index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On
                                                                           : QStyle::State_Off;
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, item.widget);

        // The label starts 6 + 14 + 6 = 26 pixels from the row's left edge and ends 2 before its
        // right edge; longer text is cut with an ellipsis.
        const QRect textArea = option.rect.adjusted(kBoxLeft + kBoxSize + 6, 0, -2, 0);
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        // The view uses the same painter for the rows that follow, so the pen and font are put
        // back afterwards.
        painter->save();
        painter->setPen(
            option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(option.font);
        painter->drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextDontClip,
                          option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight,
                                                        textArea.width()));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Adds the same 26 pixels by which paint shifts the label, so that the horizontal scroll
        // range covers long names.
        size.setWidth(size.width() + kBoxLeft + kBoxSize + 6);
        size.setHeight(kRowHeight);
        return size;
    }

    bool editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&,
                     const QModelIndex&) override {
        return false;
    }
};

} // namespace

CategoryListBox::CategoryListBox(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new CategoryDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setDragEnabled(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

// A row outside the list has no item and counts as unchecked.
bool CategoryListBox::CellCheck(int row) const {
    const QListWidgetItem* cell = item(row);
    return cell && cell->checkState() == Qt::Checked;
}

void CategoryListBox::SetCellCheck(int row, bool checked) {
    if (QListWidgetItem* cell = item(row))
        cell->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// The category id that AddRow stored; an empty string for a row outside the list.
QString CategoryListBox::RowTag(int row) const {
    const QListWidgetItem* cell = item(row);
    return cell ? cell->data(Qt::UserRole).toString() : QString();
}

void CategoryListBox::AddRow(const QString& text, const QString& tag) {
    auto* cell = new QListWidgetItem(text, this);
    cell->setData(Qt::UserRole, tag);
    // Without ItemIsUserCheckable the base class leaves the box alone; the mouse and key handlers
    // below toggle it themselves, so a click does not toggle it twice.
    cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    cell->setCheckState(Qt::Unchecked);
}

// Goes by the selection, not by the current row, and gives -1 when nothing is selected. The
// selected row stands for the primary category.
int CategoryListBox::ListIndex() const {
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : row(selected.first());
}

void CategoryListBox::SetListIndex(int row) {
    if (row < 0 || row >= count()) {
        clearSelection();
        // The current row is dropped too; otherwise the space key would still toggle a row that no
        // longer looks selected.
        setCurrentRow(-1, QItemSelectionModel::Clear);
        return;
    }
    setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

// A left click on the box toggles it and stops there, so the selection, and with it the primary
// category, does not move. Other presses go on to the base class, which selects the row.
void CategoryListBox::mousePressEvent(QMouseEvent* event) {
    mBoxPress = false;
    const QPoint point = event->position().toPoint();
    if (QListWidgetItem* cell = itemAt(point)) {
        const QRect area = visualItemRect(cell);
        const int x = point.x() - area.left();
        const int r = row(cell);
        // Emitted before the box or the selection changes, with x and y relative to the row. A
        // receiver that needs the new state has to wait, as the sheet does with its timer.
        emit CellClick(r, 0, x, point.y() - area.top());
        if (event->button() == Qt::LeftButton && CategoryRules::OnCheckBox(x)) {
            SetCellCheck(r, !CellCheck(r));
            mBoxPress = true;
            event->accept();
            return;
        }
    }
    QListWidget::mousePressEvent(event);
}

void CategoryListBox::mouseReleaseEvent(QMouseEvent* event) {
    // The base class did not see the press on the box, so its release is held back as well.
    if (mBoxPress) {
        mBoxPress = false;
        event->accept();
        return;
    }
    QListWidget::mouseReleaseEvent(event);
}

void CategoryListBox::keyPressEvent(QKeyEvent* event) {
    // Toggles the current row's box directly and emits no CellClick, so the sheet's click timer
    // does not start.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier &&
        currentRow() >= 0) {
        SetCellCheck(currentRow(), !CellCheck(currentRow()));
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void CategoryListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second click of a double click counts as a click of its own.
    mousePressEvent(event);
}

// ---- MetaTabs ----

MetaTabs::MetaTabs(QWidget* parent) : QWidget(parent) {
    // There are no page widgets: the controls stay children of the sheet, and this class just
    // shows the ones that belong to the selected tab.
    mBar = new QTabBar(this);
    mBar->setDrawBase(false);
    mBar->setExpanding(false);
    connect(mBar, &QTabBar::currentChanged, this, [this] {
        // Visibility is updated before Change goes out, so receivers find the new tab's controls
        // already shown.
        ShowSelected();
        emit Change();
    });
}

int MetaTabs::Value() const {
    return mBar->currentIndex();
}

void MetaTabs::SetValue(int tab) {
    // A number out of range leaves the selection alone, and choosing the tab that is already
    // selected emits no Change.
    if (tab >= 0 && tab < mBar->count())
        mBar->setCurrentIndex(tab);
}

// A control has one entry at most: adding it again moves it to the new tab. With a tab selected,
// -1 matches none and so hides the control, which is how the sheet swaps the category list and its
// message.
void MetaTabs::AddToTab(int tab, QWidget* control) {
    for (auto& entry : mControls) {
        if (entry.second == control) {
            entry.first = tab;
            control->setVisible(tab == Value());
            return;
        }
    }
    mControls.append({tab, control});
    control->setVisible(tab == Value());
}

void MetaTabs::ShowSelected() {
    for (const auto& [tab, control] : mControls) {
        if (control)
            control->setVisible(tab == Value());
    }
}

void MetaTabs::resizeEvent(QResizeEvent*) {
    const QSize hint = mBar->sizeHint();
    // The bar is centred at its natural width: 300 pixels wide in a panel of 560, it starts at x
    // 130.
    mBar->setGeometry((width() - hint.width()) / 2, 0, hint.width(), hint.height());
}

void MetaTabs::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    // The frame starts half a bar height down, so the tabs sit across its top edge.
    frame.rect = rect().adjusted(0, mBar->sizeHint().height() / 2, 0, 0);
    frame.shape = QTabBar::RoundedNorth;
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);
}

// ---- MetadataSheet ----

namespace {

// Takes the value as 0xRRGGBB: 0xDDE4D7 gives red 221, green 228 and blue 215.
QColor Rgb(unsigned rgb) {
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// Changes just the Base role, the background behind editable text, in a copy of the control's
// palette.
void SetBase(QWidget* control, const QColor& color) {
    QPalette palette = control->palette();
    palette.setColor(QPalette::Base, color);
    control->setPalette(palette);
}

void SetPixelSize(QWidget* control, int size) {
    QFont font = control->font();
    font.setPixelSize(size);
    control->setFont(font);
}

QPlainTextEdit* TextArea(QWidget* parent, unsigned background) {
    auto* area = new QPlainTextEdit(parent);
    // Tab moves on to the next control here instead of being typed into the text.
    area->setTabChangesFocus(true);
    area->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A scroll bar that is always there keeps the wrapping width the same as the text grows.
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SetBase(area, Rgb(background));
    return area;
}

QLabel* Label(QWidget* parent, const QString& text, Qt::Alignment alignment) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

QLineEdit* Field(QLineEdit* field, unsigned background) {
    SetBase(field, Rgb(background));
    return field;
}

// Code points, not UTF-16 units: an emoji counts once.
int CharacterCount(const QString& text) {
    // The letter "a" followed by an emoji outside the basic plane is three UTF-16 units but counts
    // as 2.
    return int(text.toUcs4().size());
}

} // namespace

MetadataSheet::MetadataSheet(QWidget* parent)
    : QDialog(parent), mSummarizer(std::make_unique<Summary::Summarizer>()) {
    setWindowTitle(QStringLiteral("Entry Metadata"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinMaxButtonsHint);
    setSizeGripEnabled(true);
    setMinimumSize(480, 360);
    setMaximumSize(32000, 32000);
    // "class" is needed because the function App() hides the class of the same name.
    if (class App* app = App())
        app->SetWindowRole(this, WindowRole::Large);
    CreateControls();
    // The size for which the rectangles in CreateControls are written. Qt holds back the resize
    // event of a window not yet shown, so ApplyLocks is called directly.
    resize(600, 440);
    ApplyLocks();
}

// Defined here, where Summary::Summarizer is a complete type, as the unique_ptr needs in order to
// delete it.
MetadataSheet::~MetadataSheet() = default;

// Records the rectangle a control has in a 600 by 440 sheet and the edges it is locked to, given
// as the letters L, T, R and B. A control placed without this would not follow a resize.
void MetadataSheet::Place(QWidget* control, const QRect& place, const char* locks) {
    const QString lock = QString::fromLatin1(locks);
    mLocked.append({control, place, lock.contains(QLatin1Char('L')),
                    lock.contains(QLatin1Char('T')), lock.contains(QLatin1Char('R')),
                    lock.contains(QLatin1Char('B'))});
    control->setGeometry(place);
}

void MetadataSheet::ApplyLocks() {
    // Works from the recorded rectangles, not the current ones, so repeated resizing adds up no
    // error. At 700 by 500, dx is 100 and dy 60: the tab panel, locked on four sides, grows from
    // 560 by 250 to 660 by 310, and the OK button, locked right and bottom, moves from (496, 405)
    // to (596, 465).
    const int dx = width() - 600;
    const int dy = height() - 440;
    for (const Locked& item : mLocked) {
        if (!item.Control)
            continue;
        QRect place = item.Place;
        if (item.Left && item.Right)
            place.setWidth(place.width() + dx);
        else if (item.Right)
            place.moveLeft(place.left() + dx);
        if (item.Top && item.Bottom)
            place.setHeight(place.height() + dy);
        else if (item.Bottom)
            place.moveTop(place.top() + dy);
        item.Control->setGeometry(place);
    }
}

void MetadataSheet::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    ApplyLocks();
}

void MetadataSheet::CreateControls() {
    mMetaTabPanel = new MetaTabs(this);
    mMetaTabPanel->setObjectName(QStringLiteral("MetaTabPanel"));
    // This order fixes the tab numbers used below and remembered by the editor: 0 excerpt, 1
    // extended, 2 keywords, 3 categories. The tabs have to exist before AddToTab compares against
    // the selected one.
    for (const QString& tab : {AppTexts::kMetaExcerpt(), AppTexts::kMetaExtended(),
                               AppTexts::kMetaKeywords(), AppTexts::kTabCategories()})
        mMetaTabPanel->Bar()->addTab(tab);
    mMetaTabPanel->Bar()->setCurrentIndex(0);
    Place(mMetaTabPanel, {20, 14, 560, 250}, "LTRB");

    mExcerptArea = TextArea(this, 0xDDE4D7);
    // Shorter than the other tabs' areas: it ends at y 233 to leave room for the slider row, which
    // starts at 238.
    Place(mExcerptArea, {26, 57, 548, 176}, "LTRB");
    mMetaTabPanel->AddToTab(0, mExcerptArea);
    mExtendedArea = TextArea(this, 0xD7DDE4);
    Place(mExtendedArea, {26, 57, 548, 201}, "LTRB");
    mMetaTabPanel->AddToTab(1, mExtendedArea);
    mKeywordsArea = TextArea(this, 0xE4D7DD);
    Place(mKeywordsArea, {26, 57, 548, 201}, "LTRB");
    mMetaTabPanel->AddToTab(2, mKeywordsArea);
    mCategoriesList = new CategoryListBox(this);
    Place(mCategoriesList, {26, 57, 548, 201}, "LTRB");
    mMetaTabPanel->AddToTab(3, mCategoriesList);

    mSlider1 = new QSlider(Qt::Horizontal, this);
    mSlider1->setRange(0, 10);
    mSlider1->setValue(5);
    mSlider1->setSingleStep(1);
    // Larger than the whole range of 0 to 10, so a page step goes straight to one end.
    mSlider1->setPageStep(20);
    mSlider1->setTickPosition(QSlider::NoTicks);
    mSlider1->setTracking(false);
    Place(mSlider1, {111, 240, 367, 23}, "LRB");
    mMetaTabPanel->AddToTab(0, mSlider1);
    mResetButton = new QPushButton(AppTexts::kButtonReset(), this);
    // Stays off until a summary has replaced the excerpt and there is something to go back from.
    mResetButton->setEnabled(false);
    mResetButton->setAutoDefault(false);
    SetPixelSize(mResetButton, 12);
    Place(mResetButton, {487, 239, 85, 20}, "RB");
    mMetaTabPanel->AddToTab(0, mResetButton);
    mCharsLabel = Label(this, AppTexts::kLabelChars(), Qt::AlignRight);
    SetPixelSize(mCharsLabel, 12);
    Place(mCharsLabel, {28, 238, 45, 20}, "LB");
    mMetaTabPanel->AddToTab(0, mCharsLabel);
    mCharsCount = Label(this, QStringLiteral("0"), Qt::AlignLeft);
    SetPixelSize(mCharsCount, 12);
    Place(mCharsCount, {76, 238, 37, 20}, "LB");
    mMetaTabPanel->AddToTab(0, mCharsCount);

    mTagsField = Field(new QLineEdit(this), 0xFFFFFF);
    Place(mTagsField, {124, 305, 456, 22}, "LRB");
    mTagLabel = Label(this, AppTexts::kLabelEntryTags(), Qt::AlignRight);
    Place(mTagLabel, {4, 306, 114, 20}, "LB");
    mBasenameField = Field(new QLineEdit(this), 0xFFFFFF);
    Place(mBasenameField, {124, 336, 274, 22}, "LRB");
    mBasenameLabel = Label(this, AppTexts::kLabelEntryBasename(), Qt::AlignRight);
    Place(mBasenameLabel, {4, 337, 114, 20}, "LB");
    mCancelButton = new QPushButton(AppTexts::kButtonCancel(), this);
    mCancelButton->setAutoDefault(false);
    Place(mCancelButton, {400, 405, 84, 20}, "RB");
    mOKButton = new QPushButton(QStringLiteral("OK"), this);
    mOKButton->setAutoDefault(false);
    // The sheet's buttons have autoDefault off, so Enter keeps meaning OK even while another
    // button has the focus.
    mOKButton->setDefault(true);
    Place(mOKButton, {496, 405, 84, 20}, "RB");

    // The short delay lets the list finish handling a click before CategoryCheckTimer_Action reads
    // the boxes and the selection.
    mCategoryCheckTimer = new QTimer(this);
    mCategoryCheckTimer->setSingleShot(true);
    mCategoryCheckTimer->setInterval(10);

    mMetaStatusMenu = new QComboBox(this);
    // The row order has to match the word lists in SaveMeta and MetadataOpeners::ShowMetadata,
    // which go by row number.
    mMetaStatusMenu->addItems(
        {AppTexts::kStatusDraft(), AppTexts::kStatusPublish(), AppTexts::kStatusFuture()});
    mMetaStatusMenu->setCurrentIndex(0);
    Place(mMetaStatusMenu, {496, 337, 84, 20}, "RB");
    mStatusLabel = Label(this, AppTexts::kLabelStatus(), Qt::AlignRight);
    Place(mStatusLabel, {411, 337, 79, 20}, "RB");
    mReEditButton = new QPushButton(AppTexts::kButtonReEdit(), this);
    mReEditButton->setAutoDefault(false);
    Place(mReEditButton, {20, 405, 127, 20}, "LB");

    // An entry without a date shows empty fields.
    mYMDField = Field(new TabTakingField(this), 0xE8E8E8);
    mYMDField->setAlignment(Qt::AlignCenter);
    Place(mYMDField, {124, 367, 94, 22}, "LB");
    mHMSField = Field(new TabTakingField(this), 0xE8E8E8);
    mHMSField->setAlignment(Qt::AlignCenter);
    Place(mHMSField, {243, 367, 71, 22}, "LB");
    // The clock the fields mean, beside the calendar button (not under it),
    // as far as the sheet's edge; a long one (the machine's clock) takes a
    // second line above the buttons' row.
    mDateZone = Label(this, QString(), Qt::AlignLeft);
    mDateZone->setWordWrap(true);
    Place(mDateZone, {348, 361, 248, 34}, "LRB");
    mResetDate = Label(this, QStringLiteral("@"), Qt::AlignHCenter);
    mResetDate->setContextMenuPolicy(Qt::CustomContextMenu);
    // A click gives it the focus, so the context-menu key opens its menu too.
    mResetDate->setFocusPolicy(Qt::ClickFocus);
    Place(mResetDate, {223, 367, 13, 20}, "LB");
    mDateLabel = Label(this, AppTexts::kLabelDate(), Qt::AlignRight);
    Place(mDateLabel, {4, 368, 114, 20}, "LB");
    mCalBevelButton = new QToolButton(this);
    mCalBevelButton->setIcon(CalIconOff());
    mCalBevelButton->setIconSize(QSize(16, 16));
    mCalBevelButton->setToolTip(AppTexts::kHelpCalendar());
    mCalBevelButton->setAutoRaise(true);
    mCalBevelButton->setFocusPolicy(Qt::StrongFocus);
    SetPixelSize(mCalBevelButton, 17);
    // The button's enter and leave events arrive in eventFilter, which changes its icon.
    mCalBevelButton->installEventFilter(this);
    Place(mCalBevelButton, {318, 365, 26, 26}, "LB");
    mDeployProgressBar = new QProgressBar(this);
    // An empty range makes the bar a busy indicator without a percentage.
    mDeployProgressBar->setRange(0, 0);
    mDeployProgressBar->setTextVisible(false);
    mDeployProgressBar->setVisible(false);
    Place(mDeployProgressBar, {158, 404, 229, 20}, "LRB");
    mTagLabel1 = Label(this, AppTexts::kLabelEntryMemo(), Qt::AlignRight);
    Place(mTagLabel1, {4, 274, 114, 20}, "LB");
    mNoteField = Field(new QLineEdit(this), 0xFFFFFF);
    Place(mNoteField, {124, 273, 456, 22}, "LRB");

    // Fires once, half a second after the event loop has picked it up, to offer a first excerpt
    // for a new entry.
    mSetExcerpt = new QTimer(this);
    mSetExcerpt->setSingleShot(true);
    mSetExcerpt->setInterval(500);

    // Lies over the same rectangle as the category list. It belongs to no tab until a loading or
    // error message needs it, and then the two change places.
    mCategoriesMessage = Label(this, QString(), Qt::AlignHCenter);
    mCategoriesMessage->setWordWrap(true);
    mCategoriesMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Place(mCategoriesMessage, {26, 57, 548, 201}, "LTRB");
    mCategoriesMessage->setVisible(false);

    // The focus order: the tab panel with its content, then the rows below it.
    QWidget* order[] = {mMetaTabPanel->Bar(), mExcerptArea,   mExtendedArea, mKeywordsArea,
                        mCategoriesList,      mSlider1,       mResetButton,  mNoteField,
                        mTagsField,           mBasenameField, mCancelButton, mOKButton,
                        mMetaStatusMenu,      mReEditButton,  mYMDField,     mHMSField,
                        mCalBevelButton};
    // setTabOrder links two widgets at a time, so walking the pairs from the front builds the
    // whole chain.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Connected after the starting values are set, so building the sheet does not run the
    // handlers.
    connect(mMetaTabPanel, &MetaTabs::Change, this, [this] { MetaTabPanel_Change(); });
    connect(mExcerptArea, &QPlainTextEdit::textChanged, this, [this] { ExcerptArea_TextChange(); });
    connect(
        mCategoriesList, &CategoryListBox::CellClick, this,
        [this](int row, int column, int x, int y) { CategoriesList_CellClick(row, column, x, y); });
    connect(mSlider1, &QSlider::valueChanged, this, [this] { Slider1_ValueChanged(); });
    connect(mResetButton, &QPushButton::clicked, this, [this] { ResetButton_Action(); });
    connect(mCancelButton, &QPushButton::clicked, this, [this] { CancelButton_Action(); });
    connect(mOKButton, &QPushButton::clicked, this, [this] { OKButton_Action(); });
    connect(mCategoryCheckTimer, &QTimer::timeout, this, [this] { CategoryCheckTimer_Action(); });
    connect(mReEditButton, &QPushButton::clicked, this, [this] { REeditButton_Action(); });
    connect(mResetDate, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& point) { ShowResetMenu(mResetDate->mapToGlobal(point)); });
    connect(mCalBevelButton, &QToolButton::clicked, this, [this] { CalBevelButton_Action(); });
    connect(mSetExcerpt, &QTimer::timeout, this, [this] { SetExcerpt_Action(); });
    Slider1_Open();
    // The timer can fire only once an event loop runs, so an opener that sets Parent, the HTML and
    // the excerpt before RunModal has them in place by then.
    mSetExcerpt->start();
}

QString MetadataSheet::HTML() const {
    return mSummarizer->HTML();
}

void MetadataSheet::SetHTML(const QString& html) {
    // The summarizer needs a language for the text; without an application it is English.
    mSummarizer->SetHTML(html, App() ? App()->CurrentLanguage : QStringLiteral("en"));
}

// The hidden list still counts when saving: if it is empty, SaveMeta reports zero rows and the
// entry keeps the categories it had.
void MetadataSheet::ShowCategoriesError(const QString& message) {
    mCategoriesMessage->setText(AppTexts::kErrorMessage() + QLatin1Char('\n') + message);
    mMetaTabPanel->AddToTab(3, mCategoriesMessage);
    mMetaTabPanel->AddToTab(-1, mCategoriesList); // on no tab: hidden
}

void MetadataSheet::ShowCategoriesLoading(bool loading) {
    mCategoriesLoading = loading;
    if (loading) {
        mCategoriesMessage->setText(AppTexts::kMessageLoadingCategories());
        mMetaTabPanel->AddToTab(3, mCategoriesMessage);
        mMetaTabPanel->AddToTab(-1, mCategoriesList);
    } else {
        // Brings the list back whatever the message says, so an error has to be shown after this
        // call, not before it.
        mMetaTabPanel->AddToTab(-1, mCategoriesMessage);
        mMetaTabPanel->AddToTab(3, mCategoriesList);
    }
}

// ---- Handlers ----

void MetadataSheet::MetaTabPanel_Change() {
    // Also runs when an opener selects a different tab, not just on the user's click.
    if (Parent)
        Parent->SetRememberedTab(mMetaTabPanel->Value());
}

void MetadataSheet::ExcerptArea_TextChange() {
    mCharsCount->setText(QString::number(CharacterCount(mExcerptArea->toPlainText())));
}

bool MetadataSheet::CategoriesList_CellClick(int row, int, int x, int) {
    // A second click within the 10 milliseconds replaces this record and restarts the timer, so
    // the rules run once, for the later click.
    LastCellClick = CategoryRules::ClickRecord(row, x);
    mCategoryCheckTimer->start();
    return false;
}

// Takes a snapshot of the boxes and the selection, lets CategoryRules::Apply change it according
// to the recorded click, and writes the result back to the list.
void MetadataSheet::CategoryCheckTimer_Action() {
    if (LastCellClick.isEmpty())
        return;
    CategoryRules::ListState state;
    for (int row = 0; row < mCategoriesList->count(); ++row)
        state.Checked.append(mCategoriesList->CellCheck(row));
    state.Selected = mCategoriesList->ListIndex();
    CategoryRules::Apply(LastCellClick, state);
    for (int row = 0; row < state.Checked.size(); ++row) {
        // Only rows that differ are written, which spares the others a needless change and
        // repaint.
        if (mCategoriesList->CellCheck(row) != state.Checked.at(row))
            mCategoriesList->SetCellCheck(row, state.Checked.at(row));
    }
    if (mCategoriesList->ListIndex() != state.Selected)
        mCategoriesList->SetListIndex(state.Selected);
    // Marks the click as dealt with; an empty record makes the handler return at once.
    LastCellClick.clear();
}

void MetadataSheet::Slider1_Open() {
    // With tracking on, valueChanged arrives while the handle is being dragged, not just when it
    // is let go, so the excerpt follows the drag.
    mSlider1->setTracking(true);
}

void MetadataSheet::Slider1_ValueChanged() {
    SetSummary();
    // The editor keeps the level, and ShowMetadata sets the slider from it the next time the sheet
    // opens.
    if (Parent)
        Parent->SetRememberedSummaryLevel(mSlider1->value());
}

// The slider value is the summary level; 0 means no summary and empties the excerpt at once,
// without asking the summarizer.
void MetadataSheet::SetSummary() {
    const int n = mSlider1->value();
    if (n == 0) {
        // A summary still being graded must not fill the excerpt afterwards.
        mSummarizer->Cancel();
        mExcerptArea->setPlainText(QString());
        return;
    }
    // A later request replaces this one while the grading still runs.
    mSummarizer->Request(n, [this](const QString& excerpt) {
        // The excerpt is about to be replaced, so from here on the button can bring back
        // origExcerpt.
        mResetButton->setEnabled(true);
        mExcerptArea->setPlainText(excerpt);
    });
}

void MetadataSheet::SetExcerpt_Action() {
    // A first summary is offered only for an entry with server ID 0, an empty excerpt and some
    // HTML to summarise; an existing entry's excerpt is left alone.
    if (!Parent || Parent->ServerEntryID() != 0 || !mExcerptArea->toPlainText().isEmpty() ||
        HTML().isEmpty())
        return;
    // Kept for the check at delivery, which compares it with the slider's value at that time.
    const int n = mSlider1->value();
    if (n == 0)
        return SetSummary();
    // Delivered late only while the excerpt is still empty and the slider
    // where it was: nothing typed or chosen in the meantime is replaced.
    mSummarizer->Request(
        n,
        [this](const QString& excerpt) {
            mResetButton->setEnabled(true);
            mExcerptArea->setPlainText(excerpt);
        },
        [this, n] { return mExcerptArea->toPlainText().isEmpty() && mSlider1->value() == n; });
}

void MetadataSheet::ResetButton_Action() {
    mExcerptArea->setPlainText(origExcerpt);
    // The original text is back, so the button stays off until another summary arrives.
    mResetButton->setEnabled(false);
}

void MetadataSheet::CancelButton_Action() {
    reject();
}

void MetadataSheet::OKButton_Action() {
    // Saving comes first, because accept() closes the sheet and takes it off the editor as its
    // child window.
    SaveMeta();
    accept();
}

void MetadataSheet::REeditButton_Action() {
    // The sheet's values have to be in the editor before DeployEntry runs, or the deploy would
    // start from the old ones.
    SaveMeta();
    if (Parent) {
        if (SheetMode == Mode::Normal) {
            mDeployProgressBar->setVisible(true);
            // Draws the bar at once; an ordinary update would wait for the event loop, which
            // DeployEntry may hold up.
            mDeployProgressBar->repaint();
            Parent->DeployEntry();
            mDeployProgressBar->setVisible(false);
        } else {
            Parent->CancelWaitingDeploy();
        }
    }
    accept();
}

void MetadataSheet::ShowResetMenu(const QPoint& globalPosition) {
    QMenu menu(this);
    QAction* reset = menu.addAction(AppTexts::kMenuResetNow());
    reset->setData(QStringLiteral("Reset"));
    // exec() gives null when the menu is dismissed, and the date is left alone then.
    if (menu.exec(globalPosition))
        ResetDate_ContextualMenuAction();
}

void MetadataSheet::ResetDate_ContextualMenuAction() {
    // Now in the entry's clock.
    const QDateTime entryDate = Parent ? Parent->AuthoredOn() : QDateTime();
    // Uses the fixed offset of the entry's date: for an entry at +02:00 the fields get the current
    // time at +02:00, whatever the machine's zone. Without a valid date the machine's local time
    // is used.
    const QDateTime now = entryDate.isValid() ? EntryDates::NowIn(entryDate.offsetFromUtc())
                                              : QDateTime::currentDateTime();
    const QString ymd = EntryDates::DateToYMD(now);
    const QString hms = EntryDates::DateToHMS(now);
    if (ymd != mYMDField->text() || hms != mHMSField->text()) {
        mYMDField->setText(ymd);
        mHMSField->setText(hms);
    }
}

void MetadataSheet::CalBevelButton_Action() {
    QPointer<DatePicker> picker = new DatePicker(this);
    MetadataOpeners::PrepareCalendar(*picker, Parent ? Parent->AuthoredOn() : QDateTime());
    // MetaWin, not Parent, is set, so the picker belongs to this sheet and its fields; the
    // editor's own date fields change later, in SaveMeta.
    picker->Parent = nullptr;
    picker->MetaWin = this;
    MetadataOpeners::RunModal(*picker);
    delete picker.data();
}

void MetadataSheet::CalBevelButton_PointerEnter() {
    mCalBevelButton->setIcon(CalIcon());
}

void MetadataSheet::CalBevelButton_PointerExit() {
    mCalBevelButton->setIcon(CalIconOff());
}

bool MetadataSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mCalBevelButton) {
        if (event->type() == QEvent::Enter)
            CalBevelButton_PointerEnter();
        else if (event->type() == QEvent::Leave)
            CalBevelButton_PointerExit();
    }
    // The event is passed on in either case, so the button still draws and reacts as usual.
    return QDialog::eventFilter(watched, event);
}

void MetadataSheet::Event_Close() {
    // Stops the editor from pointing to a sheet that is about to be deleted.
    if (Parent)
        Parent->SetChildWindow(nullptr);
}

void MetadataSheet::Event_Activate() {
    // While another window was active the button showed the CalIconD picture; this brings back the
    // resting one.
    mCalBevelButton->setIcon(CalIconOff());
    if (Parent)
        Parent->SetChildWindow(this);
}

void MetadataSheet::Event_Deactivate() {
    mCalBevelButton->setIcon(CalIconD());
}

void MetadataSheet::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Qt reports gaining and losing activation through the same event, so isActiveWindow() tells
    // which of the two it was.
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow())
            Event_Activate();
        else
            Event_Deactivate();
    }
}

void MetadataSheet::done(int result) {
    // accept, reject and closing the window all end here, and it may be called more than once; the
    // flag lets Event_Close run just the first time.
    if (!mClosed) {
        mClosed = true;
        Event_Close();
    }
    QDialog::done(result);
}

// ---- Saving ----

void MetadataSheet::SaveMeta() {
    // Without an editor there is nowhere to save to, so the sheet is dismissed.
    if (!Parent) {
        reject();
        return;
    }
    MetadataSave::SheetValues values;
    values.Excerpt = mExcerptArea->toPlainText();
    values.Extended = mExtendedArea->toPlainText();
    values.Keywords = mKeywordsArea->toPlainText();
    values.Basename = mBasenameField->text();
    values.Note = mNoteField->text();
    values.Tags = mTagsField->text();
    // Zero while the categories are unknown, which tells EntryObject to leave the entry's
    // categories alone.
    values.CategoryRows = mCategoriesList->count();
    for (int row = 0; row < mCategoriesList->count(); ++row) {
        if (mCategoriesList->CellCheck(row))
            values.CheckedCategories.append(mCategoriesList->RowTag(row));
    }
    const int primary = mCategoriesList->ListIndex();
    // With no row selected the primary category stays empty, and EntryObject writes "0" for it if
    // the list has rows.
    if (primary >= 0)
        values.PrimaryCategory = mCategoriesList->RowTag(primary);

    // Starts from the editor's present entry object, so keys that the sheet does not show are
    // carried over.
    const QJsonValue current = Parent->EntryObject();
    const QJsonObject entry =
        MetadataSave::EntryObject(current.isObject() ? current.toObject() : QJsonObject(), values);

    // The editor's date and time fields are written only when they differ, so an unchanged date
    // causes no edit there.
    if (Parent->DateFieldText() != mYMDField->text())
        Parent->SetDateFieldText(mYMDField->text());
    if (Parent->TimeFieldText() != mHMSField->text())
        Parent->SetTimeFieldText(mHMSField->text());

    const int row = mMetaStatusMenu->currentIndex();
    // Fixed words rather than the menu's texts, which come from AppTexts; ShowMetadata compares
    // the editor's status with the same three.
    const char* words[] = {"Draft", "Publish", "Future"};
    if (row >= 0 && row < 3) {
        Parent->ShowStatusRow(row);
        Parent->StatusChange(QString::fromLatin1(words[row]));
    }

    Parent->SetEntryObject(entry);
    Parent->MarkChanged();
    Parent->SetMetadataSaved();
    // The extended text goes to two places: into the entry as "more" above, and into the editor's
    // own text, from which ShowMetadata fills the sheet again.
    Parent->SetExtendedText(values.Extended);
}
