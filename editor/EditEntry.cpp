/*
 * Builds the entry editor's window and runs its frame: the controls, the layout of its panes, the
 * splitters, activation and closing. The constructor makes the controls, sizes the content,
 * computes the first geometry and then runs Event_Open. After that a resize, a drag or a panel
 * command goes the same way: LayoutState takes a copy of the shares and sizes, an EditorLayout
 * function works out mGeometry from it, and ApplyGeometry moves the widgets. Pointer events reach
 * the window through eventFilter, which arms the splitter bands and drives drags on the
 * background. A one-second timer keeps the modified mark, the date fields and the icons up to
 * date.
 */
#include "editor/EditEntry.h"

#include "app/App.h"
#include "app/MenuBar.h"
#include "dataapi/HttpExchange.h"
#include "editor/EditEntryWidgets.h"
#include "editor/MarkdownTextArea.h"
#include "platform/UnansweredWrites.h"
#include "settings/SettingsStore.h"
#include "texts/Pictures.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWebEngineView>
#include <QWindow>

namespace {

// The edges a control keeps its distance to, combined as bits. ApplyLocks reads L and R alone; the
// heights of the panes come from the layout functions.
enum Lock { L = 1, T = 2, R = 4, B = 8 };

constexpr int kLayoutWidth = 800; // the content size the control table is drawn for
constexpr int kLayoutHeight = 600;

QColor Hex(unsigned rgb) {
    return QColor::fromRgb(rgb);
}

// palette() gives a copy, so the changed palette has to be set back on the widget.
void Colour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

// The editable flag picks the class of the widget and does not set read-only; a caller that wants
// a read-only area has to set that itself.
QPlainTextEdit* NewTextArea(QWidget* parent, const QColor& background, bool editable = false) {
    // The body and the extended text are the editing's text areas.
    QPlainTextEdit* area = editable ? new MarkdownTextArea(parent) : new QPlainTextEdit(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QPalette palette = area->palette();
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Text, Qt::black);
    area->setPalette(palette);
    // Pointer moves over the text reach the splitters' hit bands.
    area->viewport()->setMouseTracking(true);
    area->setMouseTracking(true);
    return area;
}

// The toolbar's date and time are drawn at 12 pixels, the "@" between them at 10.
constexpr int kDateTextPixels = 12;
constexpr int kDateAtPixels = 10;

// The places of the date frame's parts (in the frame) and the face they share.
struct DateRow {
    QFont Font;
    QRect Day, At, Time, Zone;
    // True when the space left for the zone holds the widest clock text; FitDateRow chooses the
    // face by it.
    bool Fits = false;
};

// The widest texts each part shows: a date, a time, and a clock the editor
// only guessed (its mark included).
DateRow DateRowIn(const QFont& font, int frameWidth) {
    // The parts are laid from left to right, each starting at the pixel after the one before it,
    // and the zone takes what remains.
    const QFontMetrics metrics(font);
    // A frameless line edit keeps two points free on either side of its text.
    const int day = metrics.horizontalAdvance(QStringLiteral("0000-00-00")) + 6;
    const int time = metrics.horizontalAdvance(QStringLiteral("00:00:00")) + 6;
    const int zone = metrics.horizontalAdvance(QStringLiteral("+00:00?")) + 2;
    QFont atFont(QStringLiteral("Arial"));
    atFont.setPixelSize(kDateAtPixels);
    const int at = QFontMetrics(atFont).horizontalAdvance(QLatin1Char('@')) + 2;
    // The row is centred in the frame's height of 22: a font 14 pixels high gives a height of 16
    // and a top of 3. Taller fonts stop at 20, which leaves one pixel above and below.
    const int height = std::min(20, metrics.height() + 2);
    const int top = (22 - height) / 2;
    DateRow row;
    row.Font = font;
    row.Day = QRect(1, top, day, height);
    row.At = QRect(row.Day.right() + 1, 1, at, 20);
    row.Time = QRect(row.At.right() + 1, top, time, height);
    // QRect::right() is the last pixel inside, hence the two subtractions. In a frame 153 wide
    // with the time ending at 120, the zone starts at 121 and is 153 - 1 - 120 - 1 = 31 wide, so
    // it ends at 151 and leaves the frame's last pixel free. With no room left the width is 0, not
    // negative.
    row.Zone = QRect(row.Time.right() + 1, top, std::max(0, frameWidth - 1 - row.Time.right() - 1),
                     height);
    row.Fits = row.Zone.width() >= zone;
    return row;
}

DateRow FitDateRow(int frameWidth) {
    // The application's face first; narrower ones where it does not fit the
    // frame (the toolbar keeps its width in the narrowest window).
    const QString faces[] = {QApplication::font().family(), QStringLiteral("DejaVu Sans Condensed"),
                             QStringLiteral("Nimbus Sans Narrow")};
    DateRow row;
    for (const QString& face : faces) {
        QFont font(face);
        font.setPixelSize(kDateTextPixels);
        row = DateRowIn(font, frameWidth);
        if (row.Fits)
            return row;
    }
    return row; // the narrowest tried
}

} // namespace

EditEntry::EditEntry() {
    // The modified mark is off before the window exists.
    setWindowModified(false);
    // The window deletes itself once a close is accepted, so an EditEntry has to be created with
    // new, and pointers to it end with the close.
    setAttribute(Qt::WA_DeleteOnClose);
    Layout();
    CreateControls();
    if (class App* app = App()) {
        app->SetWindowRole(this, WindowRole::Editor);
        app->BuildMenuBar(this);
        app->SetEnableMenuItemsHandler(this, [this] { Event_EnableMenuItems(); });
    }
    // The menu bar has to be built by now, since SetContentSize adds its height to the window's.
    SetContentSize(kLayoutWidth, kLayoutHeight);
    AddMenuHandlers();
    // The first geometry needs the final content size, and Event_Open needs the controls in place,
    // so these steps come last.
    mGeometry = EditorLayout::Compute(LayoutState());
    ApplyGeometry();
    Event_Open();
}

EditEntry::~EditEntry() {
    if (mHTTPThread && mHTTPThread->isRunning()) {
        // A deploy still under way: its reply has nowhere to go.
        if (mDeployCancel)
            mDeployCancel->Cancel();
        // Blocks until the thread has ended. The thread object is a child of this window and would
        // otherwise be destroyed while still running, which Qt treats as a fatal error.
        mHTTPThread->wait();
    }
    // The viewer goes while the editor is whole: a page going away answers
    // its pending scripts, and their answers reach the editor.
    mViewerGoing = true;
    delete mHTMLViewerArea;
    mHTMLViewerArea = nullptr;
}

// ---- Frame and controls ----

void EditEntry::Layout() {
    // Qt shows its modified mark where "[*]" stands in the title; without that placeholder
    // setWindowModified would have nowhere to show it.
    setWindowTitle(AppTexts::kEditEntry() + QStringLiteral("[*]"));
    mContent = new QWidget(this);
    mContent->setObjectName(QStringLiteral("Content"));
    mContent->setAutoFillBackground(true);
    Colour(mContent, QPalette::Window, Hex(0xF8F8FF));
    // The same smallest size that SetContentSize enforces, here for resizing by hand.
    mContent->setMinimumSize(800, 300);
    mContent->setMouseTracking(true);
    mContent->installEventFilter(this);
    setCentralWidget(mContent);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint |
                   Qt::WindowFullscreenButtonHint);
}

// Creates the controls at their places in an 800 by 600 content and records those that follow the
// right edge. Then it connects the signals, sets up the toolbar's hover groups and the editing,
// and starts the check timer last. Creation order matters twice: a later sibling lies above an
// earlier one, and the connections at the end use the pointers set before them.
void EditEntry::CreateControls() {
    QWidget* w = mContent;
    auto place = [this](QWidget* control, const QString& name, const QRect& rect, int locks) {
        control->setObjectName(name);
        control->setGeometry(rect);
        // Controls that keep to the right edge or stretch with it follow the
        // window's width; the layout functions place the columns.
        if (locks & R)
            mLocked.append({control, rect, locks});
    };
    // Timers are created stopped and owned by the window. The one started in this method is
    // mAPICheck.
    auto timer = [this](const QString& name, int period, bool repeating) {
        auto* t = new QTimer(this);
        t->setObjectName(name);
        t->setInterval(period);
        t->setSingleShot(!repeating);
        return t;
    };

    mBodyArea = NewTextArea(w, Qt::white, true);
    place(mBodyArea, QStringLiteral("BodyArea"), QRect(0, 31, 400, 400), L | T);
    mBodyArea->setTabChangesFocus(false);

    // The web view comes later, on first use (HTMLViewerArea).

    mHTMLArea = NewTextArea(w, Qt::black);
    // This place is a starting value: ApplyGeometry sets the area's rectangle from the computed
    // geometry after the locks have been applied.
    place(mHTMLArea, QStringLiteral("HTMLArea"), QRect(400, 31, 400, 570), T | R | B);
    Colour(mHTMLArea, QPalette::Text, Qt::white);
    mHTMLArea->setReadOnly(true);
    // Renders change its text in place: no history of them to undo.
    mHTMLArea->setUndoRedoEnabled(false);
    mHTMLArea->setTabChangesFocus(true);
    mHTMLArea->hide();

    // A toolbar menu is a pair: a flat "off" button seen at rest and a menu button at nearly the
    // same place, hidden until the pointer arrives. The hover groups at the end of this method
    // swap the two.
    mStatusBevelButton = new EditorMenuButton(w, DraftIcon(), AppTexts::kHelpStatus());
    place(mStatusBevelButton, QStringLiteral("StatusBevelButton"), QRect(701, 4, 31, 22), T | R);
    mStatusBevelButton->hide();

    mAPICheck = timer(QStringLiteral("APICheck"), 1000, true);
    mPVTimer = timer(QStringLiteral("PVTimer"), 250, false);
    mOffPVTimer = timer(QStringLiteral("OffPVTimer"), 500, false);
    mRetryTimer = timer(QStringLiteral("RetryTimer"), 500, false);

    mRectangle1 = new EditorLine(w, Hex(0x7F7F7F));
    place(mRectangle1, QStringLiteral("Rectangle1"), QRect(0, 29, 800, 1), L | T | R);

    mReloadTimer = timer(QStringLiteral("ReloadTimer"), 600, false);

    mActionsControls = new EditorSegments(w, {30, 30, 30, 30, 30, 30, 30, 30}, 24);
    place(mActionsControls, QStringLiteral("ActionsControls"),
          QRect(35, 3, mActionsControls->width(), 24), L | T);
    // Icons and help tags share their index with the eight segments, so a change in order has to
    // be made in both arrays.
    const QPixmap actions[] = {BoldIcon(),      LinkIcon(), ImageIcon(),  CaptureIcon(),
                               LineBreakIcon(), CodeIcon(), EscapeIcon(), QuoteIcon()};
    const QString actionTags[] = {AppTexts::kHelpStrong(),    AppTexts::kHelpLink(),
                                  AppTexts::kHelpImage(),     AppTexts::kHelpCapture(),
                                  AppTexts::kHelpLineBreak(), AppTexts::kHelpCode(),
                                  AppTexts::kHelpEscape(),    AppTexts::kHelpBlockquote()};
    for (int i = 0; i < 8; ++i) {
        mActionsControls->SetIcon(i, actions[i]);
        mActionsControls->SetHelpTag(i, actionTags[i]);
    }

    mOtherListBevelButton = new EditorMenuButton(w, OtherIcon(), AppTexts::kMenuOther());
    place(mOtherListBevelButton, QStringLiteral("OtherListBevelButton"), QRect(319, 4, 31, 22),
          L | T);
    mOtherListBevelButton->hide();

    mSaveControls = new EditorSegments(w, {30, 30}, 24);
    place(mSaveControls, QStringLiteral("SaveControls"), QRect(418, 3, mSaveControls->width(), 24),
          T | R);
    mSaveControls->SetIcon(0, SaveIcon());
    mSaveControls->SetIcon(1, DeployIcon());

    mListBevelButton = new EditorMenuButton(w, ListIcon(), AppTexts::kHelpList());
    place(mListBevelButton, QStringLiteral("ListBevelButton"), QRect(286, 4, 31, 22), L | T);
    mListBevelButton->hide();
    mListLine = new EditorLine(mListBevelButton, Hex(0x7F7F7F));
    place(mListLine, QStringLiteral("ListLine"), QRect(3, 0, 25, 1), L | T);
    mListLine->hide();

    mHeadingOffButton = new EditorSegments(w, {29}, 24);
    place(mHeadingOffButton, QStringLiteral("HeadingOffButton"), QRect(2, 3, 29, 24), L | T);
    mHeadingOffButton->SetIcon(0, HeadingIcon());

    mHeadingBevelButton = new EditorMenuButton(w, HeadingIcon(), AppTexts::kHelpHeading());
    place(mHeadingBevelButton, QStringLiteral("HeadingBevelButton"), QRect(2, 4, 31, 22), L | T);
    mHeadingBevelButton->hide();
    mHeadingLine = new EditorLine(mHeadingBevelButton, Hex(0x7F7F7F));
    place(mHeadingLine, QStringLiteral("HeadingLine"), QRect(3, 0, 25, 1), L | T);
    mHeadingLine->hide();

    mListOffButton = new EditorSegments(w, {29}, 24);
    place(mListOffButton, QStringLiteral("ListOffButton"), QRect(286, 3, 29, 24), L | T);
    mListOffButton->SetIcon(0, ListIcon());

    mOtherListOffButton = new EditorSegments(w, {29}, 28);
    place(mOtherListOffButton, QStringLiteral("OtherListOffButton"), QRect(319, 3, 29, 28), L | T);
    mOtherListOffButton->SetIcon(0, OtherIcon());

    mMetaControls = new EditorSegments(w, {30, 30}, 24);
    place(mMetaControls, QStringLiteral("MetaControls"), QRect(636, 3, mMetaControls->width(), 24),
          T | R);
    mMetaControls->SetIcon(0, CalIcon());
    mMetaControls->SetIcon(1, MetaIcon());

    mViewButton = new EditorSegments(w, {29}, 24);
    place(mViewButton, QStringLiteral("ViewButton"), QRect(734, 3, 29, 24), T | R);
    mViewButton->SetIcon(0, ViewPageIconOff());

    mHTMLViewButton = new EditorSegments(w, {29}, 24, true);
    place(mHTMLViewButton, QStringLiteral("HTMLViewButton"), QRect(352, 3, 29, 24), L | T);
    mHTMLViewButton->SetIcon(0, HTMLIcon());

    // This line and StatusLine are children of the content, unlike the heading and list lines,
    // which sit inside their menu buttons. Their places are therefore in content coordinates (319
    // + 3 = 322 here), and hiding the menu button does not hide them, so the hover code switches
    // each line itself.
    mOtherListLine = new EditorLine(w, Hex(0x7F7F7F));
    place(mOtherListLine, QStringLiteral("OtherListLine"), QRect(322, 4, 25, 1), L | T);
    mOtherListLine->hide();

    mStatusLine = new EditorLine(w, Hex(0x7F7F7F));
    place(mStatusLine, QStringLiteral("StatusLine"), QRect(703, 4, 26, 1), T | R);
    mStatusLine->hide();

    mShareOffButton = new EditorSegments(w, {29}, 24);
    place(mShareOffButton, QStringLiteral("ShareOffButton"), QRect(385, 3, 29, 24), T | R);
    mShareOffButton->SetIcon(0, ShareIconOff());

    mDateRoundRectangle = new EditorRoundRect(w, Hex(0xB2B2B2), Hex(0xE8E8E8), 8);
    place(mDateRoundRectangle, QStringLiteral("DateRoundRectangle"), QRect(481, 4, 153, 22), T | R);

    // The frame holds the date, the "@", the time and the clock they mean,
    // all at the toolbar's text size in the first face that fits them.
    const DateRow row = FitDateRow(mDateRoundRectangle->width());
    auto dateField = [&row](QWidget* parent) {
        auto* field = new EditorDateField(parent);
        field->setFrame(false);
        field->setAlignment(Qt::AlignCenter);
        field->setFont(row.Font);
        field->setTextMargins(0, 0, 0, 0);
        field->setContentsMargins(0, 0, 0, 0);
        field->setStyleSheet(QStringLiteral("QLineEdit { background: #E8E8E8; border: none; "
                                            "padding: 0px; }"));
        field->hide();
        return field;
    };
    // The two fields and the zone are children of the frame and move with it, which is why they
    // carry no right lock of their own.
    mYMDField = dateField(mDateRoundRectangle);
    place(mYMDField, QStringLiteral("YMDField"), row.Day, T | L);
    mHMSField = dateField(mDateRoundRectangle);
    place(mHMSField, QStringLiteral("HMSField"), row.Time, T | L);
    mDateZone = new QLabel(mDateRoundRectangle);
    place(mDateZone, QStringLiteral("DateZone"), row.Zone, T | L);
    mDateZone->setFont(row.Font);
    mDateZone->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);

    // The "@" belongs to the content and not to the frame, so its rectangle is shifted by the
    // frame's corner and it needs the same right lock to stay in step. Being created after the
    // frame, it lies above it.
    mResetDate = new QLabel(QStringLiteral("@"), w);
    place(mResetDate, QStringLiteral("ResetDate"),
          row.At.translated(mDateRoundRectangle->geometry().topLeft()), T | R);
    {
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(kDateAtPixels);
        mResetDate->setFont(font);
        mResetDate->setAlignment(Qt::AlignCenter);
        Colour(mResetDate, QPalette::WindowText, Hex(0x3F3F3F));
        mResetDate->setTextInteractionFlags(Qt::NoTextInteraction);
        // A right click raises customContextMenuRequested in place of a built-in menu.
        mResetDate->setContextMenuPolicy(Qt::CustomContextMenu);
    }

    mPreViewButton = new EditorSegments(w, {29}, 24);
    place(mPreViewButton, QStringLiteral("PreViewButton"), QRect(767, 3, 29, 24), T | R);

    mStatusOffButton = new EditorSegments(w, {29}, 24);
    place(mStatusOffButton, QStringLiteral("StatusOffButton"), QRect(701, 3, 29, 24), T | R);
    mStatusOffButton->SetIcon(0, DraftIcon());

    mMoreArea = NewTextArea(w, Hex(0xD7DDE4), true);
    place(mMoreArea, QStringLiteral("MoreArea"), QRect(0, 431, 400, 169), L | B);
    mMoreArea->setTabChangesFocus(false);
    mMoreArea->setFocusPolicy(Qt::ClickFocus); // not in the keyboard focus order

    mEditorSeparator = new EditorLine(w, Hex(0x9090FF));
    place(mEditorSeparator, QStringLiteral("EditorSeparator"), QRect(0, 430, 385, 1), L | T);

    mResizeCanvasH = new EditorSplitterBand(w);
    place(mResizeCanvasH, QStringLiteral("ResizeCanvasH"), QRect(0, 425, 400, 10), L | T);
    mResizeCanvasH->hide();

    mDeployProgressWheel = new EditorBusyWheel(w);
    place(mDeployProgressWheel, QStringLiteral("DeployProgressWheel"), QRect(184, 300, 32, 32),
          L | T);
    mDeployProgressWheel->hide();

    mViewSeparator = new EditorLine(w, Hex(0x7F7F7F));
    mViewSeparator->SetBorder(0, Hex(0xBFBFBF), Hex(0x7F7F7F));
    place(mViewSeparator, QStringLiteral("ViewSeparator"), QRect(400, 30, 1, 571), L | T | B);

    mResizeCanvas = new EditorSplitterBand(w);
    place(mResizeCanvas, QStringLiteral("ResizeCanvas"), QRect(396, 29, 10, 571), L | T | B);
    mResizeCanvas->hide();

    // This area lies from -126 to -27, left of the visible content, so it exists as a widget
    // without being seen; NoFocus below keeps the keyboard from landing in it.
    mPrintTextArea = new QPlainTextEdit(w);
    place(mPrintTextArea, QStringLiteral("PrintTextArea"), QRect(-126, 1, 100, 100), L | T);
    mPrintTextArea->setReadOnly(true);
    mPrintTextArea->setTabChangesFocus(true);
    mPrintTextArea->setFocusPolicy(Qt::NoFocus);

    mTextChecker = timer(QStringLiteral("TextChecker"), 1500, false);
    mHTTPThread = new EditorThread(this);
    mHTTPThread->setObjectName(QStringLiteral("HTTPThread"));

    // The keyboard focus order: the body first; the extended area is skipped.
    mBodyArea->setFocus(Qt::OtherFocusReason);

    // Events.
    connect(mAPICheck, &QTimer::timeout, this, &EditEntry::APICheck_Action);
    // The bands report points in their own coordinates; the drag handlers turn them into content
    // coordinates.
    connect(mResizeCanvas, &EditorSplitterBand::Pressed, this,
            [this](QPoint p) { ResizeCanvas_PointerDown(p.x(), p.y()); });
    connect(mResizeCanvas, &EditorSplitterBand::Dragged, this,
            [this](QPoint p) { ResizeCanvas_PointerDrag(p.x(), p.y()); });
    connect(mResizeCanvas, &EditorSplitterBand::DoubleClicked, this,
            [this](QPoint p) { ResizeCanvas_DoubleClick(p.x(), p.y()); });
    connect(mResizeCanvas, &EditorSplitterBand::Entered, this,
            &EditEntry::ResizeCanvas_PointerEnter);
    connect(mResizeCanvas, &EditorSplitterBand::Exited, this, &EditEntry::ResizeCanvas_PointerExit);
    connect(mResizeCanvasH, &EditorSplitterBand::Pressed, this,
            [this](QPoint p) { ResizeCanvasH_PointerDown(p.x(), p.y()); });
    connect(mResizeCanvasH, &EditorSplitterBand::Dragged, this,
            [this](QPoint p) { ResizeCanvasH_PointerDrag(p.x(), p.y()); });
    connect(mResizeCanvasH, &EditorSplitterBand::DoubleClicked, this,
            [this](QPoint p) { ResizeCanvasH_DoubleClick(p.x(), p.y()); });
    connect(mResizeCanvasH, &EditorSplitterBand::Entered, this,
            &EditEntry::ResizeCanvasH_PointerEnter);
    connect(mResizeCanvasH, &EditorSplitterBand::Moved, this,
            [this](QPoint p) { ResizeCanvasH_PointerMove(p.x(), p.y()); });
    ConnectMetadataControls();
    ConnectDeployControls();
    ConnectStatusControls();
    ConnectPreviewControls();

    // The hover groups of the toolbar: pointing at an off button shows its
    // menu button with its line and returns the other groups to rest; leaving
    // a menu button returns it to rest.
    struct Group {
        EditorSegments* Off;
        EditorMenuButton* Menu;
        EditorLine* Line;
    };
    const QList<Group> groups = {{mHeadingOffButton, mHeadingBevelButton, mHeadingLine},
                                 {mListOffButton, mListBevelButton, mListLine},
                                 {mOtherListOffButton, mOtherListBevelButton, mOtherListLine},
                                 {mStatusOffButton, mStatusBevelButton, mStatusLine}};
    for (int i = 0; i < groups.size(); ++i) {
        const Group group = groups.at(i);
        // The list and the index are captured by value, since both locals are gone when the signal
        // arrives. Pointing at the list button (index 1) shows its menu button and its line and
        // puts groups 0, 2 and 3 back to their off buttons, which also resets a group whose exit
        // was held back by an open menu.
        connect(group.Off, &EditorSegments::PointerEnter, this, [groups, i] {
            for (int j = 0; j < groups.size(); ++j) {
                const bool hovered = j == i;
                groups.at(j).Off->setVisible(!hovered);
                groups.at(j).Menu->setVisible(hovered);
                groups.at(j).Line->setVisible(hovered);
            }
        });
        connect(group.Menu, &EditorMenuButton::PointerExit, this, [group] {
            // An opened menu takes the pointer off its button; without this test the button would
            // vanish under its own menu.
            if (group.Menu->menu() && group.Menu->menu()->isVisible())
                return; // its menu is open
            group.Menu->hide();
            group.Line->hide();
            group.Off->show();
        });
    }
    SetUpEditing();
    // Started when all connections are made; the first tick comes a second later, once the event
    // loop runs.
    mAPICheck->start();
}

// The slot is a reference to the caller's pointer, so the new view is stored there directly. A
// second call returns the existing view and ignores the given place.
QWebEngineView* EditEntry::MakeWebView(QWebEngineView*& slot, const QRect& place) {
    if (slot)
        return slot;
    slot = new QWebEngineView(mContent);
    slot->setGeometry(place);
    slot->setMouseTracking(true);
    slot->show();
    return slot;
}

// Creates the preview on first use, at the place computed for it in mGeometry. Until then
// ApplyGeometry passes over it, so the pointer may be null elsewhere in this class.
QWebEngineView* EditEntry::HTMLViewerArea() {
    if (!mHTMLViewerArea) {
        MakeWebView(mHTMLViewerArea, mGeometry.HTMLViewerArea);
        mHTMLViewerArea->setObjectName(QStringLiteral("HTMLViewerArea"));
        // The view is created later than the HTML text area and would otherwise lie on top of it;
        // below it, the text covers the preview whenever it is shown.
        mHTMLViewerArea->stackUnder(mHTMLArea);
        SetUpViewer(mHTMLViewerArea);
    }
    return mHTMLViewerArea;
}

int EditEntry::ContentWidth() const {
    return mContent->width();
}

int EditEntry::ContentHeight() const {
    return mContent->height();
}

// Sets the size of the area below the menu bar. Asking for 700 by 200 under a bar 25 high gives a
// content of 800 by 300 and a window of 800 by 325.
void EditEntry::SetContentSize(int width, int height) {
    const int bar = menuWidget() ? menuWidget()->sizeHint().height() : 0;
    width = std::max(width, 800);
    height = std::max(height, 300);
    resize(width, height + bar);
    // A hidden window lays out its content only when shown: the content area
    // takes its size now, so the layout is right before the window shows.
    if (mContent->size() != QSize(width, height)) {
        // Qt holds back the resize event of a hidden widget, so the two steps that eventFilter
        // takes on a resize are run here directly.
        mContent->resize(width, height);
        ApplyLocks();
        Event_Resized();
    }
}

void EditEntry::ApplyLocks() {
    // The change is counted from the design width and applied to the recorded rectangle, not to
    // the present one, so repeated resizing does not add up errors. At a width of 900 the
    // difference is 100: SaveControls moves from 418 to 518, and Rectangle1, locked on both sides,
    // grows from 800 to 900.
    const int dw = ContentWidth() - kLayoutWidth;
    for (const Locked& lock : mLocked) {
        if (!lock.Control)
            continue;
        QRect r = lock.Place;
        if ((lock.Locks & L) && (lock.Locks & R))
            r.setWidth(std::max(0, r.width() + dw));
        else
            r.moveLeft(r.left() + dw);
        lock.Control->setGeometry(r);
    }
}

// The step that carries mGeometry to the widgets: a change to mGeometry shows on screen only after
// this has run.
void EditEntry::ApplyGeometry() {
    const EditorLayout::Geometry& g = mGeometry;
    mBodyArea->setGeometry(g.BodyArea);
    mMoreArea->setGeometry(g.MoreArea);
    mResizeCanvasH->setGeometry(g.ResizeCanvasH);
    mEditorSeparator->setGeometry(g.EditorSeparator);
    mEditorSeparator->setVisible(g.EditorSeparatorVisible);
    mHTMLArea->setGeometry(g.HTMLArea);
    if (mHTMLViewerArea)
        mHTMLViewerArea->setGeometry(g.HTMLViewerArea);
    mViewSeparator->setGeometry(g.ViewSeparator);
    mResizeCanvas->setGeometry(g.ResizeCanvas);
    PlaceCancelDeployButton();
}

// Gives the busy wheel and the cancel button one of two homes, the content or the menu bar's
// corner, as the geometry says. It runs with every ApplyGeometry, so a control changes its parent
// only when its home differs from the one it has.
void EditEntry::PlaceCancelDeployButton() {
    const EditorLayout::Geometry& g = mGeometry;
    QWidget* home = mContent;
    if (!g.BusyInToolBar) {
        // No room in the toolbar row: the menu bar's corner covers nothing.
        if (!mBusyCorner && menuBar()) {
            // As high as the bar is without it, so the window's content
            // keeps its place.
            mBusyCornerHeight = std::max(16, menuBar()->sizeHint().height() - 2);
            mBusyCorner = new QWidget(menuBar());
            mBusyCorner->setObjectName(QStringLiteral("BusyCorner"));
            auto* row = new QHBoxLayout(mBusyCorner);
            row->setContentsMargins(0, 0, 4, 0);
            row->setSpacing(4);
            menuBar()->setCornerWidget(mBusyCorner, Qt::TopRightCorner);
            mBusyCorner->show();
        }
        if (mBusyCorner)
            home = mBusyCorner;
    }
    auto put = [this, home](QWidget* control, const QRect& place) {
        if (!control)
            return;
        if (control->parentWidget() != home) {
            // The corner keeps its size whether they show or not.
            QSizePolicy policy = control->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            control->setSizePolicy(policy);
            // setParent hides a widget, so its own hidden flag is read first and restored
            // afterwards. isHidden is used because isVisible would also be false when merely a
            // parent is hidden.
            const bool shown = !control->isHidden();
            control->setParent(home);
            if (home->layout())
                home->layout()->addWidget(control);
            control->setVisible(shown);
        }
        if (home == mBusyCorner)
            control->setFixedSize(place.width(), std::min(place.height(), mBusyCornerHeight));
        else {
            // Lifts the fixed size that a stay in the corner left behind; otherwise setGeometry
            // would be held to it.
            control->setMinimumSize(0, 0);
            control->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            control->setGeometry(place);
            control->raise();
        }
    };
    // The order of these calls sets the order in the corner's row: the wheel, then the button.
    put(mDeployProgressWheel, g.DeployProgressWheel);
    put(mCancelDeployButton, g.CancelDeployButton);
    if (home == mBusyCorner) {
        // The bar lays its corner out again for what it now holds.
        mBusyCorner->adjustSize();
        menuBar()->setCornerWidget(mBusyCorner, Qt::TopRightCorner);
        mBusyCorner->show();
    }
}

// Collects what the layout functions need in a copy. Functions that change a share or the toolbar
// flag change it in that copy, so the caller has to write it back to the member, as the drag
// handlers and TogglePanels do; a forgotten write-back loses the change at the next layout.
EditorLayout::State EditEntry::LayoutState() const {
    EditorLayout::State s;
    s.W = ContentWidth();
    s.H = ContentHeight();
    s.LeftCol = LeftCol;
    s.RightCol = RightCol;
    s.EditorUpperCol = EditorUpperCol;
    s.ToolBarVisible = ToolBarVisible;
    s.ViewerMode = ViewerMode;
    // Before the button exists the size keeps its default value.
    if (mCancelDeployButton)
        s.CancelSize = mCancelDeployButton->sizeHint();
    return s;
}

qreal EditEntry::ScalingFactor() const {
    return devicePixelRatioF();
}

void EditEntry::SetCursorShape(Qt::CursorShape shape) {
    // The arrow stands for "no special cursor": unsetting lets the content take its parent's
    // cursor again.
    if (shape == Qt::ArrowCursor)
        mContent->unsetCursor();
    else
        mContent->setCursor(shape);
}

// ---- Window events ----

void EditEntry::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A visible editor shows its preview column.
    HTMLViewerArea();
}

void EditEntry::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) {
        // Qt sends the same event for gaining and losing the front, so the window's present state
        // tells which one it is.
        if (isActiveWindow())
            Event_Activate();
        else
            Event_Deactivate();
    } else if (event->type() == QEvent::WindowStateChange) {
        if (isMinimized())
            Event_Minimize();
    }
}

void EditEntry::closeEvent(QCloseEvent* event) {
    // A close event that arrives after the close was carried out is accepted at once, without
    // asking again or repeating the cleanup.
    if (mClosed) {
        event->accept();
        return;
    }
    if (Event_CancelClose()) {
        event->ignore();
        return;
    }
    // Set before the cleanup below, so a further close event raised during it takes the short way
    // out above.
    mClosed = true;
    event->accept();
    // The writer closed it: the record of the entry it made goes with it.
    if (mMadeRecord)
        UnansweredWrites::Remove(mMadeRecord->Id);
    mMadeRecord.reset();
    Event_Close();
}

// Installed on the content, on the window and on the whole application, so it sees the events of
// all widgets, other windows' included, and has to sort them out quickly. Returning true consumes
// an event; false lets it go on to its widget.
bool EditEntry::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mContent && event->type() == QEvent::Resize) {
        // The locks come first and the layout second: the HTML area is also in the locked list,
        // and the layout's rectangle for it has to win.
        ApplyLocks();
        Event_Resized();
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        break;
    default:
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    // Events of other windows are none of this editor's business, and the two splitter bands
    // report through their own signals; handling them here too would move a column twice.
    if (!widget || widget->window() != this || widget == mResizeCanvas || widget == mResizeCanvasH)
        return false;
    if (!mContent->isAncestorOf(widget) && widget != mContent)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    // A child reports positions relative to itself, while the bands and drags are defined in
    // content coordinates.
    const QPoint at = widget->mapTo(mContent, mouse->position().toPoint());
    if (event->type() == QEvent::MouseMove) {
        // During a background drag the moves are kept from the widget under the pointer, so
        // passing over text selects nothing.
        if (mBackgroundDrag && (mouse->buttons() & Qt::LeftButton)) {
            Event_PointerDrag(at.x(), at.y());
            return true;
        }
        // A move with the left button held elsewhere, as when selecting text, leaves the bands
        // alone, so a splitter does not appear in the middle of a selection.
        if (!(mouse->buttons() & Qt::LeftButton))
            Event_PointerMove(at.x(), at.y());
        return false;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        // The release is consumed only when it ends a background drag; other widgets still get
        // theirs.
        const bool was = mBackgroundDrag;
        mBackgroundDrag = false;
        return was;
    }
    // A press: on the background itself, or anywhere while the collapsed
    // editor column is armed at the left edge, starts a background drag.
    if (mouse->button() != Qt::LeftButton)
        return false;
    // With the editor column at width 0 no background may be left to press on, so the first ten
    // pixels, 0 to 9, count as the handle even when another widget lies there.
    const bool collapsedBand = ResizeColumn && mGeometry.BodyArea.width() == 0 && at.x() < 10;
    if (widget == mContent || collapsedBand) {
        mBackgroundDrag = Event_PointerDown(at.x(), at.y());
        // On another widget the press is consumed, so that it does not also set a caret there; on
        // the background it goes on as usual.
        return collapsedBand && widget != mContent;
    }
    return false;
}

// ---- Lifecycle ----

void EditEntry::Event_Open() {
    class App* app = App();
    // On a screen scaled above 1 the menu buttons are made 23 high instead of the 22 they were
    // placed with.
    if (ScalingFactor() > 1) {
        for (EditorMenuButton* button :
             {mHeadingBevelButton, mListBevelButton, mOtherListBevelButton, mStatusBevelButton})
            button->resize(button->width(), 23);
    }
    if (app)
        OGImageCF = app->OgImageCF;
    mHTMLArea->hide();
    if (app) {
        APISettings = app->CurrentSetting;
        BlogID = SettingsStore::IntegerValue(app->BlogID);
        // Without any window listed in the Window menu there is nothing to be placed relative to,
        // so this one goes to a fixed spot near the top left.
        if (WindowMenu() && WindowMenu()->Count() == 0)
            move(10, 50);
        const SettingsStore::EditorFont font =
            SettingsStore::EditorFontFor(app->FontName, app->FontSize);
        for (QPlainTextEdit* area : {mBodyArea, mMoreArea, mHTMLArea}) {
            QFont text = area->font();
            // The family "System" leaves the area's own face in place, and a size of 0 or less
            // leaves its own size.
            if (font.Family != QLatin1String("System"))
                text.setFamily(font.Family);
            if (font.Size > 0)
                text.setPointSizeF(font.Size);
            area->setFont(text);
        }
    }
    // An area chosen before this point is kept; otherwise the body is the target.
    if (!TextAreaInFocus)
        TextAreaInFocus = mBodyArea;
    installEventFilter(this);
    // Needed to see pointer moves over child widgets. Event_Close takes this filter off again.
    qApp->installEventFilter(this);
}

void EditEntry::Event_Activate() {
    class App* app = App();
    if (!app)
        return;
    app->ActiveWindow = this;
    ShowImagePreviews(true);
    // Another editor's Event_Deactivate reads this flag to learn that this window's activation has
    // already run.
    ActivateThis = true;
    SetIcons();
    {
        const QString status = mStatusBevelButton->property("SelectedRowText").toString();
        // The draft picture covers any status that is neither "future" nor "publish", an empty one
        // included; case is ignored.
        QPixmap picture = DraftIcon();
        if (status.compare(AppTexts::kStatusFuture(), Qt::CaseInsensitive) == 0)
            picture = FutureIcon();
        else if (status.compare(AppTexts::kStatusPublish(), Qt::CaseInsensitive) == 0)
            picture = PublishingIcon();
        mStatusBevelButton->SetIcon(picture);
    }
    // The Markdown menu and the entry's items stand in every editor's own menu
    // bar (app/MenuBar.h); only the items that depend on the entry are set here.
    app->ActiveWin = this;
    if (ChildWindow) {
        ChildWindow->setVisible(true);
        ChildWindow->raise();
    }
    app->IsInEditEntry = true;
    app->IsActiveEditorSaveChanged = SaveChanges;
    mSaveControls->SetIcon(0, SaveChanges ? SaveIconOff() : SaveIconInvisible());

    // View Page and Edit Entry Screen for this entry, over what the editor in
    // front before set; the menu enabling sets them again before any menu shows.
    PrinterSeparator()->SetVisible(false);
    FileViewPage()->SetVisible(false);
    FileEditEntry()->SetVisible(false);
    FileEditEntry()->SetEnabled(false);
    if (EntryJSON.isObject()) {
        const QJsonObject entry = EntryJSON.toObject();
        if (entry.contains(QLatin1String("permalink"))) {
            FileViewPage()->SetVisible(true);
            FileViewPage()->SetEnabled(true);
            PrinterSeparator()->SetVisible(true);
        }
        const QJsonObject settings = APISettings.toObject();
        if (entry.contains(QLatin1String("id")) && APISettings.isObject() &&
            settings.contains(QLatin1String("AdminCGI")) && BlogID != 0) {
            FileEditEntry()->SetVisible(true);
            FileEditEntry()->SetEnabled(true);
            PrinterSeparator()->SetVisible(true);
        }
    }
}

void EditEntry::Event_Deactivate() {
    class App* app = App();
    if (!app)
        return;
    // Qt activates the new window before it deactivates the old one: when
    // another editor is already in front, the flags are its own and stay as
    // its activation set them. The menu items stay: this editor's menu bar
    // keeps its menus while another window is in front.
    auto* front = qobject_cast<EditEntry*>(QApplication::activeWindow());
    // All three parts are needed: the front window must be an editor, must not be this one, and
    // must have run its activation. In any other case the application's flags would go on
    // describing an editor that is no longer in front.
    const bool anotherEditorInFront = front && front != this && front->ActivateThis;
    ActivateThis = false;
    SetIconsOff();
    if (!anotherEditorInFront) {
        app->IsInEditEntry = false;
        app->IsActiveEditorSaveChanged = false;
    }
    // Disarms the column splitter, so a press after the window returns does not drag before the
    // pointer has moved over a band again.
    ResizeColumn = false;
}

void EditEntry::Event_Minimize() {
    ShowImagePreviews(false);
}

// Shows or hides the two preview windows that the image sheet carries as properties. A property
// that was not set yields a null pointer and is passed over, as is a missing sheet.
void EditEntry::ShowImagePreviews(bool visible) {
    if (!ImageSheetDialog)
        return;
    for (const char* name : {"ImagePreviewWindow", "OriginalPreviewWindow"})
        if (auto* preview = qvariant_cast<QWidget*>(ImageSheetDialog->property(name)))
            preview->setVisible(visible);
}

void EditEntry::Event_Resizing() {
    // The preview column keeps to the top offset and the bottom edge.
    EditorLayout::PlacePreviewColumn(LayoutState(), mGeometry);
    SetWindowProp();
}

// The columns are settled first and the split between body and extended text second; both steps
// update the same mGeometry.
void EditEntry::Event_Resized() {
    Event_Resizing();
    SetBodyHeight();
}

void EditEntry::Event_Close() {
    // The menu items are left alone: they go with this editor's own menu bar,
    // and the other editors' bars keep theirs.
    if (class App* app = App())
        app->CloseThisWindow(this);
    // Deletion after a close can come later than this call, so the timer is stopped and the
    // application-wide filter removed now; otherwise both would still run on a closed editor.
    mAPICheck->stop();
    qApp->removeEventFilter(this);
}

ClosePrompt::State EditEntry::CloseState() const {
    // The values fill the state by position, so their order has to match the fields of
    // ClosePrompt::State. A document counts as present when SavedFile is not empty.
    return {SyncOnline, SaveChangesOnline, !SavedFile.isEmpty(), SaveChanges};
}

// The mark is worked out afresh from the present state, not switched by each edit; APICheck_Action
// repeats this every second.
void EditEntry::ShowModifiedMark() {
    setWindowModified(ClosePrompt::Due(CloseState()));
}

void EditEntry::ShowClosingNote() {
    // One note at a time: asking to close again brings the existing note to the front.
    if (mClosingNote) {
        mClosingNote->raise();
        return;
    }
    // Not modal: the deploy's reply, which closes the window, comes meanwhile.
    auto* note = new QMessageBox(QMessageBox::Information, windowTitle(),
                                 AppTexts::kMessageClosesAfterDeploy(), QMessageBox::Ok, this);
    note->setObjectName(QStringLiteral("ClosingNote"));
    note->setInformativeText(AppTexts::kMessageClosesAfterDeployDesc());
    note->setWindowModality(Qt::NonModal);
    note->setAttribute(Qt::WA_DeleteOnClose);
    mClosingNote = note;
    note->show();
}

void EditEntry::APICheck_Action() {
    // A failure in one tick changes nothing; the next tick runs normally.
    try {
        // A deploy that failed keeps the window open: its note goes.
        if (mClosingNote && !IsClosing)
            mClosingNote->close();
        ShowModifiedMark();
        // CreateControls hides the two date fields, and this tick shows them. The test on the
        // toolbar keeps them from reappearing after TogglePanels has hidden it.
        if (ToolBarVisible) {
            mHMSField->setVisible(true);
            mYMDField->setVisible(true);
        }
        // Becomes true with the first tick, about a second after the window was built, and not in
        // the constructor.
        IsOpend = true;
        SetIcons();
    } catch (...) {
    }
}

// ---- Panes and splitters ----

void EditEntry::SetWindowProp() {
    // Call this after changing LeftCol or RightCol, and SetBodyHeight after changing
    // EditorUpperCol; setting the member alone moves nothing.
    EditorLayout::SetWindowProp(LayoutState(), mGeometry);
    ApplyGeometry();
}

void EditEntry::SetBodyHeight() {
    EditorLayout::SetBodyHeight(LayoutState(), mGeometry);
    ApplyGeometry();
}

// Shows or hides the toolbar's resting controls together. The hover menu buttons are not in the
// list, so showing the toolbar does not bring them up beside their off buttons.
void EditEntry::TogglePanels(bool visible) {
    for (QWidget* control : std::initializer_list<QWidget*>{
             mRectangle1, mActionsControls, mHeadingOffButton, mListOffButton, mOtherListOffButton,
             mHTMLViewButton, mShareOffButton, mSaveControls, mDateRoundRectangle, mYMDField,
             mResetDate, mHMSField, mDateZone, mMetaControls, mStatusOffButton, mViewButton,
             mPreViewButton})
        control->setVisible(visible);
    EditorLayout::State s = LayoutState();
    EditorLayout::TogglePanels(s, mGeometry, visible);
    // TogglePanels changes the flag in the copy; written back here, it is what APICheck_Action and
    // the next LayoutState read.
    ToolBarVisible = s.ToolBarVisible;
    ApplyGeometry();
}

// Arms a splitter when the pointer comes near it and disarms both when it leaves. Over the column
// or body band the hidden band widget is shown under the pointer and takes the presses that
// follow.
void EditEntry::Event_PointerMove(int x, int y) {
    switch (EditorLayout::HitBand(mGeometry, x, y)) {
    case EditorLayout::Band::Column:
        SetCursorShape(Qt::SplitHCursor);
        mResizeCanvas->show();
        ResizeColumn = true;
        break;
    // The collapsed column has no band widget to show: its drag goes through eventFilter and
    // Event_PointerDrag, which is why only the cursor and the flag are set.
    case EditorLayout::Band::CollapsedColumn:
        SetCursorShape(Qt::SplitHCursor);
        ResizeColumn = true;
        break;
    case EditorLayout::Band::BodyExtended:
        SetCursorShape(Qt::SplitVCursor);
        mResizeCanvasH->show();
        ResizeColumnH = true;
        break;
    case EditorLayout::Band::None:
        SetCursorShape(Qt::ArrowCursor);
        mResizeCanvas->hide();
        mResizeCanvasH->hide();
        ResizeColumn = false;
        ResizeColumnH = false;
        break;
    }
}

bool EditEntry::Event_PointerDown(int, int) {
    return true; // drags on the background arrive
}

void EditEntry::Event_PointerDrag(int x, int) {
    // A press on the background starts a drag anywhere, so the armed flag decides whether the
    // columns follow it.
    if (!ResizeColumn)
        return;
    EditorLayout::State s = LayoutState();
    // The shares are taken over and the panes moved only when the layout function reports true.
    if (EditorLayout::BackgroundColumnDrag(s, mGeometry, x)) {
        LeftCol = s.LeftCol;
        RightCol = s.RightCol;
        ApplyGeometry();
    }
}

bool EditEntry::ResizeCanvas_PointerDown(int, int) {
    return true;
}

void EditEntry::ResizeCanvas_PointerDrag(int x, int) {
    if (!ResizeColumn)
        return;
    mResizeCanvas->setCursor(Qt::SplitHCursor);
    EditorLayout::State s = LayoutState();
    // x is relative to the band, so the band's own position is added: 14 in a band at 396 means
    // 410 in the content. The band moves along with each ApplyGeometry, so its position has to be
    // read anew every time.
    EditorLayout::CanvasColumnDrag(s, mGeometry, x + mResizeCanvas->x());
    LeftCol = s.LeftCol;
    RightCol = s.RightCol;
    ApplyGeometry();
}

// Returns both columns to equal halves. The flag is cleared so that a slight movement with the
// button still down does not drag them away again.
void EditEntry::ResizeCanvas_DoubleClick(int, int) {
    LeftCol = 0.5;
    RightCol = 0.5;
    ResizeColumn = false;
    SetWindowProp();
}

void EditEntry::ResizeCanvas_PointerEnter() {
    mResizeCanvas->setCursor(Qt::SplitHCursor);
}

void EditEntry::ResizeCanvas_PointerExit() {
    mResizeCanvas->unsetCursor();
}

bool EditEntry::ResizeCanvasH_PointerDown(int, int) {
    mResizeCanvasH->setCursor(Qt::SplitVCursor);
    return true;
}

void EditEntry::ResizeCanvasH_PointerDrag(int, int y) {
    mResizeCanvasH->setCursor(Qt::SplitVCursor);
    // Only the cursor is set when the band is not armed, as after a double-click.
    if (!ResizeColumnH)
        return;
    EditorLayout::State s = LayoutState();
    // As with the columns, the band's place is added: 20 in a band at 425 is 445 in the content.
    EditorLayout::BodyExtendedDrag(s, mGeometry, y + mResizeCanvasH->y());
    EditorUpperCol = s.EditorUpperCol;
    ApplyGeometry();
}

// Gives the body and the extended text half the height each, and disarms the band for the rest of
// the gesture.
void EditEntry::ResizeCanvasH_DoubleClick(int, int) {
    EditorUpperCol = 0.5;
    ResizeColumnH = false;
    SetBodyHeight();
}

void EditEntry::ResizeCanvasH_PointerEnter() {
    mResizeCanvasH->setCursor(Qt::SplitVCursor);
}

void EditEntry::ResizeCanvasH_PointerMove(int, int) {
    mResizeCanvasH->setCursor(Qt::SplitVCursor);
}

bool EditEntry::_PanelsHide_Action() {
    TogglePanels(false);
    return true;
}

bool EditEntry::_PanelsShow_Action() {
    TogglePanels(true);
    return true;
}

bool EditEntry::_PanelsShowBody_Action() {
    // EditorUpperCol is the body's share of the height: 1 gives it all to the body, 0 all to the
    // extended text and 0.5 half to each. The focus goes to the area that remains, so typing does
    // not land in a collapsed one.
    EditorUpperCol = 1;
    SetBodyHeight();
    mBodyArea->setFocus(Qt::OtherFocusReason);
    return true;
}

bool EditEntry::_PanelsShowExtended_Action() {
    EditorUpperCol = 0;
    SetBodyHeight();
    mMoreArea->setFocus(Qt::OtherFocusReason);
    return true;
}

bool EditEntry::_PanelsShowBodyExtended_Action() {
    EditorUpperCol = 0.5;
    SetBodyHeight();
    return true;
}

bool EditEntry::_PanelsToggleBodyExtended_Action() {
    // The focus is chosen from the share as it was before the switch, so this has to come before
    // the assignment below. 1 means the body and 2 the extended text; any other answer leaves the
    // focus where it is.
    switch (EditorLayout::ToggleEditorFocus(EditorUpperCol)) {
    case 1:
        mBodyArea->setFocus(Qt::OtherFocusReason);
        break;
    case 2:
        mMoreArea->setFocus(Qt::OtherFocusReason);
        break;
    default:
        break;
    }
    EditorUpperCol = EditorLayout::ToggledShare(EditorUpperCol);
    SetBodyHeight();
    return true;
}
