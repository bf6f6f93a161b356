/*
 * Builds the single settings window, lays out its controls and routes the events that the window
 * and its small helper widgets receive. Instance() constructs the window, lets Event_Open fill it
 * and then shows it; LiveWindow() holds the current one until it closes. Place() records a design
 * rectangle for each control, and Relayout() turns those records into real geometry through
 * FitCaptions(), so the records must exist before the first layout. ApplyTabOrder() reads the same
 * records to build the keyboard order. The event filter sends misplaced keys to the shown panel
 * and runs Relayout() again when the content area or an Entry page changes size.
 */
#include "preferences/Preferences.h"

#include "app/App.h"
#include "app/ServerErrorBox.h"
#include "platform/WindowPlacement.h"
#include "preferences/UploadProgressWindow.h"
#include "settings/FileHelpers.h"
#include "texts/AppTexts.h"
#include "texts/Pictures.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QWindowStateChangeEvent>
#include <QtMath>

#include <algorithm>
#include <climits>

// ---------------------------------------------------------------------------
// PreferencesToolbar

PreferencesToolbar::PreferencesToolbar(QWidget* parent) : QToolBar(parent) {
    setObjectName(QStringLiteral("AppPreferencesToolbar"));
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(32, 32));
    mGroup = new QActionGroup(this);
    mGroup->setExclusive(true);

    struct Button {
        const char* name;
        QString caption;
        QPixmap picture;
    };
    // The array order is the order on screen. It differs from the page numbers of the Panel enum:
    // PDF is the fifth button here but page 6, so a button's position must not be used as a page
    // number.
    const Button buttons[] = {
        {"APIToolButton", AppTexts::kButtonGeneral(), General()},
        {"BlogsToolButton", AppTexts::kButtonBlogs(), HomeFolderIcon()},
        {"PathsToolButton", AppTexts::kButtonPaths(), GenericFolderIcon()},
        {"ImagesToolButton", AppTexts::kButtonImages(), PictureIcon()},
        {"PDFToolButton", AppTexts::kButtonPDF(), PDFIcon()},
        {"UploadToolButton", AppTexts::kButtonUpload(), DropBoxIcon()},
        {"CaptureToolButton", AppTexts::kButtonCapture(), ToolbarPictureFolderIcon()},
        {"EntryToolButton", AppTexts::kButtonEntry(), Entry()},
    };
    for (const Button& button : buttons) {
        QAction* item = addAction(QIcon(button.picture), button.caption);
        // The object name is the key Item() compares, so it has to be set before the lookup after
        // the loop.
        item->setObjectName(QString::fromLatin1(button.name));
        item->setCheckable(true);
        mGroup->addAction(item);
    }
    // setChecked() does not raise triggered(), so pressing General here only sets the look and
    // runs no panel switch.
    Item(QStringLiteral("APIToolButton"))->setChecked(true);
}

// Compares names exactly, case included, and gives null for an unknown name, so a caller with an
// unchecked name must test the result.
QAction* PreferencesToolbar::Item(const QString& name) const {
    for (QAction* item : mGroup->actions()) {
        if (item->objectName() == name) {
            return item;
        }
    }
    return nullptr;
}

QList<QAction*> PreferencesToolbar::Items() const {
    return mGroup->actions();
}

// ---------------------------------------------------------------------------
// ProgressWheel

ProgressWheel::ProgressWheel(QWidget* parent) : QWidget(parent) {
    // Twelve steps of 80 ms make one turn in about 960 ms. The timer is not started here:
    // showEvent and hideEvent run it, so a hidden wheel causes no repaints.
    mTurn = new QTimer(this);
    mTurn->setInterval(80);
    connect(mTurn, &QTimer::timeout, this, [this] {
        mStep = (mStep + 1) % 12;
        update();
    });
}

void ProgressWheel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    const qreal outer = side / 2.0 - 1.0;
    const qreal inner = outer * 0.45;
    painter.translate(width() / 2.0, height() / 2.0);
    QColor spoke = palette().color(QPalette::WindowText);
    for (int i = 0; i < 12; ++i) {
        // Age counts how many steps ago the turn passed this spoke; adding 12 keeps the remainder
        // from going negative. With mStep 0, spoke 0 has age 0 and full opacity, spoke 11 has age
        // 1 (about 0.92) and spoke 1 has age 11 (about 0.15), which gives the fading tail.
        const int age = (mStep - i + 12) % 12;
        spoke.setAlphaF(1.0 - age / 13.0);
        painter.setPen(QPen(spoke, qMax<qreal>(1.5, side / 12.0), Qt::SolidLine, Qt::RoundCap));
        const qreal angle = qDegreesToRadians(i * 30.0);
        // Sine for x and negated cosine for y put spoke 0 at the top and count clockwise, since y
        // grows downwards. Spoke 3, at 90 degrees, points right.
        painter.drawLine(QPointF(inner * qSin(angle), -inner * qCos(angle)),
                         QPointF(outer * qSin(angle), -outer * qCos(angle)));
    }
}

void ProgressWheel::showEvent(QShowEvent* event) {
    mTurn->start();
    QWidget::showEvent(event);
}

void ProgressWheel::hideEvent(QHideEvent* event) {
    mTurn->stop();
    QWidget::hideEvent(event);
}

// ---------------------------------------------------------------------------
// RoundRectangle

RoundRectangle::RoundRectangle(QWidget* parent) : QWidget(parent) {}

void RoundRectangle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The border is drawn inside the rectangle, as wide as BorderWidth.
    const qreal half = BorderWidth / 2.0;
    // A pen is centred on its path, so the frame moves in by half the border. With a width of 8
    // the path lies 4 inside the edge and the stroke covers 0 to 8 instead of being cut off by the
    // widget.
    const QRectF frame = QRectF(rect()).adjusted(half, half, -half, -half);
    painter.setBrush(FillColor);
    // A pen of width 0 still draws a one-pixel line in Qt, so having no border needs NoPen.
    if (BorderWidth > 0) {
        painter.setPen(QPen(BorderColor, BorderWidth));
    } else {
        painter.setPen(Qt::NoPen);
    }
    // OvalWidth and OvalHeight are the full size of the corner ovals, while drawRoundedRect takes
    // radii: 16 becomes 8.
    painter.drawRoundedRect(frame, OvalWidth / 2.0, OvalHeight / 2.0);
}

void RoundRectangle::dragEnterEvent(QDragEnterEvent* event) {
    mDragged = event->mimeData();
    mAction = int(event->proposedAction());
    // Starts as refused, so the drag is accepted only when DragEnter is set and has answered
    // false.
    bool refused = true;
    RunGuarded([&] { refused = DragEnter ? DragEnter(mDragged, mAction) : true; });
    if (refused) {
        event->ignore();
        // mDragged doubles as the mark of an accepted drag; dragMoveEvent reads it, so a refusal
        // must clear it. The pointer is borrowed from the drag and not owned here.
        mDragged = nullptr;
    } else {
        event->acceptProposedAction();
    }
}

void RoundRectangle::dragMoveEvent(QDragMoveEvent* event) {
    // Move events arrive again and again; they repeat the answer given on entry without asking
    // DragEnter each time.
    if (mDragged) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void RoundRectangle::dragLeaveEvent(QDragLeaveEvent*) {
    // The pointer is copied and the member cleared first, so the callback already finds the drag
    // ended here. DragExit gets null when no accepted drag was recorded.
    const QMimeData* item = mDragged;
    mDragged = nullptr;
    if (DragExit) {
        RunGuarded([&] { DragExit(item, mAction); });
    }
}

void RoundRectangle::dropEvent(QDropEvent* event) {
    mDragged = nullptr;
    event->acceptProposedAction();
    if (DropObject) {
        // The mime data belongs to the drag, so DropObject has to take what it needs before it
        // returns.
        RunGuarded([&] { DropObject(event->mimeData(), int(event->proposedAction())); });
    }
}

void RoundRectangle::leaveEvent(QEvent* event) {
    if (MouseExit) {
        RunGuarded([&] { MouseExit(); });
    }
    QWidget::leaveEvent(event);
}

// ---------------------------------------------------------------------------
// Preferences: the single window

namespace {
// The live settings window; cleared as soon as it closes, so a closed window
// is never handed out again.
QPointer<Preferences>& LiveWindow() {
    // The QPointer also turns null by itself when the window is destroyed. The accessor returns a
    // reference because callers assign through it.
    static QPointer<Preferences> window;
    return window;
}
} // namespace

Preferences* Preferences::Instance() {
    // An existing window is returned as it is, even if hidden or minimised; it is neither shown
    // nor raised here.
    if (Preferences* window = LiveWindow().data()) {
        return window;
    }
    auto* window = new Preferences;
    try {
        window->Event_Open();
    } catch (const SettingsStore::SettingsError& error) {
        // A settings file the window cannot show: no half-filled window stays
        // behind (a Save from it would write what it lacks); the next call
        // builds a new one. The user is told which file is wrong.
        delete window;
        ShowErrorWithReason(nullptr, QString::fromStdString(error.what()));
        return nullptr;
    } catch (...) {
        // Deleting the window also clears LiveWindow() through the destructor, so the failed
        // window cannot be returned by a later call.
        delete window;
        throw;
    }
    // Shown only after Event_Open has succeeded, so the user does not see controls that are still
    // unfilled.
    window->show();
    return window;
}

Preferences* Preferences::Existing() {
    return LiveWindow().data();
}

Preferences::Preferences() : QMainWindow(nullptr) {
    // Registered before the controls exist, so that whatever runs while the
    // window is being built (its Open event included) reaches this window.
    LiveWindow() = this;
    // Layout() comes first because it creates mContent, against which the controls are placed and
    // measured.
    Layout();
    CreateControls();
    AddMenuHandlers();
    // Centred on the main screen; the stored window state may place it later.
    // Placed by its client origin only, as the state file remembers it.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // The available area leaves out task bars and docks. For an area of 1920 by 1040 at the
        // origin the centre is (959, 519), and a size hint of 540 by 400 gives the corner (689,
        // 319). The hint is usable because the controls already exist.
        const QRect available = screen->availableGeometry();
        const QSize size = sizeHint();
        WindowPlacement::Restore(this,
                                 available.center() - QPoint(size.width() / 2, size.height() / 2));
    }
}

Preferences::~Preferences() {
    // Only this window's own entry is cleared: after a close, a new window may have been
    // registered before this one is deleted.
    if (LiveWindow().data() == this) {
        LiveWindow() = nullptr;
    }
}

void Preferences::Layout() {
    setObjectName(QStringLiteral("Preferences"));
    // An accepted close deletes the object, so pointers to the window must not be kept past it. A
    // refused close leaves it alive.
    setAttribute(Qt::WA_DeleteOnClose);
    // Close and minimise only: no maximise, no full screen, no user resize.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Preferences"));
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    // The toolbar is shown and hidden through the menu only.
    setContextMenuPolicy(Qt::NoContextMenu);

    mContent = new QWidget(this);
    mContent->setObjectName(QStringLiteral("ContentArea"));
    // At the design size Relayout() works out no difference, so the controls start exactly on
    // their design rectangles, apart from changes made for captions.
    mContent->setFixedSize(kDesignWidth, kDesignHeight);
    // Lets FilterEvent() see the content area's size changes. Events can therefore arrive before
    // the other controls exist, which is why that method tests its pointers.
    mContent->installEventFilter(this);
    setCentralWidget(mContent);
    // The window always takes the size of its toolbar and content area.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // The shared menu bar, and the window's place in the application's
    // bookkeeping.
    if (class App* app = App()) {
        app->SetWindowRole(this, WindowRole::Preferences);
        if (app->MenuBar()) {
            setMenuBar(app->BuildMenuBar(this));
        }
    }
}

void Preferences::SetContentHeight(int height) {
    // Uses mContentWidth and not kDesignWidth, so room added for long captions survives a panel
    // change. Negative heights become 0.
    mContent->setFixedSize(mContentWidth, qMax(0, height));
    // Called directly because Qt holds back the resize event of a widget that is not visible, so
    // the filter alone would leave a hidden window's controls at their old places.
    Relayout();
}

void Preferences::CreateControls() {
    // The creation order matters beyond the looks: it is the order of mPlacements, which decides
    // ties in the tab order and the order in which captions claim free room.
    _CreateControls0();
    _CreateControls1();
    _CreateControls2();
    _CreateControls3();
    _CreateControls4();
    ApplyTabOrder();
    Relayout();
    // Wider where a caption needs it (a longer language), until each has its room.
    for (int round = 0, before = INT_MAX; round < 4 && mLacking > 0 && mLacking < before; ++round) {
        // Each round widens by the largest shortage and measures again. A shortage of 30 makes 540
        // into 570; if 10 then remain, the next round makes 580. If 30 remain, widening does not
        // help that caption, and the loop ends because the value did not fall.
        before = mLacking;
        mContentWidth += mLacking;
        mContent->setFixedSize(mContentWidth, mContent->height());
        Relayout();
    }
    // Every control of the panels: a key for one out of sight goes to the shown panel.
    for (QWidget* control : mPreferencesPanel->findChildren<QWidget*>())
        control->installEventFilter(this);
    // The drop box's own Open event, once all controls exist. The font menu's
    // comes when the menu is first on screen.
    DropBoxRectangle_Open();
}

// The design rectangle is in content coordinates even when the parent is a group box or a page;
// Relayout() converts it.
void Preferences::Place(QWidget* control, const QString& name, QWidget* parent, const QRect& design,
                        int locks, int tab) {
    control->setObjectName(name);
    if (control->parentWidget() != parent) {
        // setParent() hides a widget as a side effect, so it is called only for a real change of
        // parent.
        control->setParent(parent);
    }
    // The running number records creation order and settles equal tab values in ApplyTabOrder().
    mPlacements.append({control, design, locks, tab, int(mPlacements.size())});
}

// Works in three steps: shift or stretch the design rectangles by their locks, let FitCaptions()
// adjust them, then convert them to parent coordinates. It starts from the design each time and
// not from the current geometry, so repeated calls do not add up.
void Preferences::Relayout() {
    // setGeometry() below can raise resize events that come back here through FilterEvent(); the
    // flag ends such nested calls.
    if (mInRelayout || !mContent) {
        return;
    }
    mInRelayout = true;
    const int dx = mContent->width() - kDesignWidth;
    const int dy = mContent->height() - kDesignHeight;
    QHash<QWidget*, QRect> now; // current rectangles in content coordinates
    for (const Placement& placement : mPlacements) {
        QRect r = placement.design;
        const bool left = placement.locks & kLockLeft;
        const bool right = placement.locks & kLockRight;
        const bool top = placement.locks & kLockTop;
        const bool bottom = placement.locks & kLockBottom;
        // Locked to both edges, a control stretches; locked to the right only, it moves; otherwise
        // it stays. With dx 30, a control at x 400 and 100 wide becomes 130 wide, moves to x 430,
        // or does not change.
        if (left && right) {
            r.setWidth(r.width() + dx);
        } else if (right) {
            r.translate(dx, 0);
        }
        if (top && bottom) {
            r.setHeight(r.height() + dy);
        } else if (bottom) {
            r.translate(0, dy);
        }
        now.insert(placement.control, r);
    }
    mLacking = FitCaptions(now);
    for (const Placement& placement : mPlacements) {
        QWidget* parent = placement.control->parentWidget();
        QPoint origin;
        if (now.contains(parent)) {
            // A placed parent's new rectangle is taken from the table, since its own geometry may
            // not have been set yet. A control at (40, 60) in a group at (20, 20) ends up at (20,
            // 40) inside it.
            origin = now.value(parent).topLeft();
        } else if (parent && parent != mContent && mContent->isAncestorOf(parent)) {
            // Pages of a stack or tab widget may have no record of their own, so their actual
            // position is used. It can change when the page is laid out, hence the Relayout() on
            // page events.
            origin = parent->mapTo(mContent, QPoint(0, 0));
        }
        placement.control->setGeometry(now.value(placement.control).translated(-origin));
    }
    mInRelayout = false;
}

namespace {

// What a caption needs to show its text; 0 for a control that is no caption.
int CaptionWidth(const QWidget* control) {
    // A wrapping label can use more lines instead of more width, so it counts as no caption, and
    // so does an empty one.
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->wordWrap() || label->text().isEmpty() ? 0 : label->sizeHint().width();
    if (qobject_cast<const QCheckBox*>(control) || qobject_cast<const QRadioButton*>(control))
        return static_cast<const QAbstractButton*>(control)->text().isEmpty()
                   ? 0
                   : control->sizeHint().width();
    return 0;
}

bool TextRunsLeft(const QWidget* control) {
    const auto* label = qobject_cast<const QLabel*>(control);
    return label && (label->alignment() & Qt::AlignRight);
}

// The part of a control's rectangle its content takes, left to right.
std::pair<int, int> Extent(const QWidget* control, const QRect& r) {
    const int text = CaptionWidth(control);
    if (text == 0)
        return {r.left(), r.right()};
    // Both ends are inclusive, as with QRect. For a rectangle from 10 to 109 and a text of 40, the
    // extent is 10 to 49, or 70 to 109 when aligned right.
    return TextRunsLeft(control) ? std::pair{r.right() - text + 1, r.right()}
                                 : std::pair{r.left(), r.left() + text - 1};
}

} // namespace

// Handles captions in placement order and changes `now` as it goes, so later captions see the
// rectangles earlier ones have taken. Neighbours are judged by the extent of their text, not by
// their whole rectangle.
int Preferences::FitCaptions(QHash<QWidget*, QRect>& now) const {
    constexpr int kGap = 4;
    int lacking = 0;
    QHash<QWidget*, int> locks;
    for (const Placement& placement : mPlacements)
        locks.insert(placement.control, placement.locks);
    for (const Placement& placement : mPlacements) {
        QWidget* control = placement.control;
        const int need = CaptionWidth(control);
        QRect r = now.value(control);
        if (need == 0)
            continue;
        QWidget* parent = control->parentWidget();
        // The room inside the nearest placed control that holds it.
        QRect holder(QPoint(0, 0), mContent->size());
        // Without a placed ancestor, the content area itself is the limit and needs no margin.
        int margin = 0;
        for (QWidget* up = parent; up && up != mContent; up = up->parentWidget())
            if (now.contains(up)) {
                holder = now.value(up);
                // A direct parent keeps 4 pixels free at its edges; a holder further up, with a
                // page between, keeps 8.
                margin = up == parent ? kGap : 2 * kGap;
                break;
            }
        int leftLimit = holder.left() + margin;
        int rightLimit = holder.right() - margin;
        // What stands beside it on its row; a field or menu can spare what it
        // does not need.
        QWidget* rightField = nullptr;
        int rightSpare = 0;
        for (const Placement& other : mPlacements) {
            QWidget* n = other.control;
            // Only visible siblings count. isHidden() is true for a control hidden itself, not for
            // one on a page out of sight, so the panels not shown are fitted too. Group boxes are
            // left out because they may surround the caption rather than stand beside it.
            if (n == control || n->parentWidget() != parent || n->isHidden() ||
                qobject_cast<QGroupBox*>(n))
                continue;
            const QRect o = now.value(n);
            // Rows must share at least three pixel lines to count as one. For a caption from 20 to
            // 40, a neighbour ending at 21 is ignored and one ending at 22 counts.
            if (o.bottom() < r.top() + 2 || o.top() > r.bottom() - 2)
                continue;
            const auto [left, right] = Extent(n, o);
            // The centres decide the side, so overlapping rectangles still have an order. A left
            // neighbour ending at 100 sets the limit to 105, a right one starting at 200 sets it
            // to 195; four pixels stay free each time.
            if (o.center().x() < r.center().x()) {
                leftLimit = std::max(leftLimit, right + 1 + kGap);
            } else if (left - kGap - 1 < rightLimit) {
                rightLimit = left - kGap - 1;
                // Follows the nearest neighbour on the right, so it goes back to null when a
                // nearer one is a caption or is not locked to the right edge.
                rightField = CaptionWidth(n) == 0 && (other.locks & kLockRight) ? n : nullptr;
                rightSpare =
                    rightField ? std::max(0, o.width() - std::max(60, n->minimumSizeHint().width()))
                               : 0;
            }
        }
        // Its text keeps clear of its neighbours' (rectangles may overlap by design).
        const auto [textLeft, textRight] = Extent(control, r);
        // A caption that already fits keeps its design rectangle unchanged.
        if (need <= r.width() && textLeft >= leftLimit && textRight <= rightLimit)
            continue;
        // Pulls the rectangle back inside the limits first. The inner min and max keep one edge
        // from passing the other when the limits leave no room.
        r.setLeft(std::max(r.left(), std::min(leftLimit, r.right())));
        r.setRight(std::min(r.right(), std::max(rightLimit, r.left())));
        int lack = need - r.width();
        const auto growRight = [&] {
            const int take = std::clamp(rightLimit - r.right(), 0, lack);
            r.setRight(r.right() + take);
            lack -= take;
        };
        const auto growLeft = [&] {
            const int take = std::clamp(r.left() - leftLimit, 0, lack);
            r.setLeft(r.left() - take);
            lack -= take;
        };
        // A right-aligned caption grows to the left first, so its text stays next to whatever
        // follows it.
        if (TextRunsLeft(control)) {
            growLeft();
            growRight();
        } else {
            growRight();
            growLeft();
        }
        if (lack > 0) {
            // What follows on its row moves over, each as far as the one
            // before it pushes, as long as the last stays inside the holder.
            QList<QWidget*> row;
            for (const Placement& other : mPlacements) {
                QWidget* n = other.control;
                if (n == control || n->parentWidget() != parent || n->isHidden() ||
                    qobject_cast<QGroupBox*>(n))
                    continue;
                const QRect o = now.value(n);
                if (o.bottom() < r.top() + 2 || o.top() > r.bottom() - 2 ||
                    o.center().x() < r.center().x())
                    continue;
                row.append(n);
            }
            // push() carries the reach from one control to the next, so the row must run from left
            // to right by where the contents begin.
            std::sort(row.begin(), row.end(), [&](QWidget* a, QWidget* b) {
                return Extent(a, now.value(a)).first < Extent(b, now.value(b)).first;
            });
            const int edge = holder.right() - margin;
            // The row's places when the caption takes `amount`; the right end of the last.
            const auto push = [&](int amount, QHash<QWidget*, QRect>& places) {
                int reach = r.right() + amount;
                for (QWidget* n : row) {
                    QRect o = places.value(n);
                    // Example: the caption ends at 100 and takes 20, so the reach is 120 and the
                    // next content must start at 125. If it starts at 110 it has to move 15; a
                    // field with 10 to spare shrinks by 10 and shifts by 5.
                    const int move = std::max(0, reach + kGap + 1 - Extent(n, o).first);
                    // A field or menu that stretches gives up its spare width first.
                    const int spare =
                        CaptionWidth(n) == 0 && (locks.value(n) & kLockRight)
                            ? std::max(0, o.width() - std::max(60, n->minimumSizeHint().width()))
                            : 0;
                    o.setLeft(o.left() + std::min(move, spare));
                    o.translate(move - std::min(move, spare), 0);
                    places.insert(n, o);
                    reach = std::max(reach, Extent(n, o).second);
                }
                return reach;
            };
            // push() changes the table it is given, so the full amount is tried on a copy first.
            QHash<QWidget*, QRect> trial = now;
            const int over = std::max(0, push(lack, trial) - edge);
            // What runs past the edge is taken off the request: with 20 lacking and an overrun of
            // 5, the real push uses 15.
            const int take = std::max(0, lack - over);
            push(take, now);
            r.setRight(r.right() + take);
            lack -= take;
        }
        if (lack > 0 && rightField) {
            const int take = std::min(lack, rightSpare);
            QRect o = now.value(rightField);
            o.setLeft(o.left() + take);
            now.insert(rightField, o);
            r.setRight(r.right() + take);
            lack -= take;
        }
        now.insert(control, r);
        // The largest shortage is kept, not the sum, because widening the window gives room to all
        // rows at once.
        lacking = std::max(lacking, lack);
    }
    return lacking;
}

// Groups the records by parent, sorts each group by tab value and walks the tree depth first, so a
// container's contents follow it before its next sibling.
void Preferences::ApplyTabOrder() {
    QHash<QWidget*, QVector<Placement>> byParent;
    for (const Placement& placement : mPlacements) {
        byParent[placement.control->parentWidget()].append(placement);
    }
    for (auto& group : byParent) {
        std::stable_sort(group.begin(), group.end(), [](const Placement& a, const Placement& b) {
            return a.tab != b.tab ? a.tab < b.tab : a.order < b.order;
        });
    }
    QVector<QWidget*> chain;
    // A std::function, because the lambda calls itself by name.
    std::function<void(QWidget*)> walk = [&](QWidget* container) {
        for (const Placement& placement : byParent.value(container)) {
            QWidget* control = placement.control;
            // A control that does not take Tab is left out of the chain but still walked, so
            // fields inside a group box are reached.
            if (control->focusPolicy() & Qt::TabFocus) {
                chain.append(control);
            }
            walk(control);
            // Controls on a page are grouped under the page and not under the stack or tab widget,
            // so each page is walked as a container of its own.
            if (auto* stack = qobject_cast<QStackedWidget*>(control)) {
                for (int i = 0; i < stack->count(); ++i) {
                    walk(stack->widget(i));
                }
            } else if (auto* tabs = qobject_cast<QTabWidget*>(control)) {
                for (int i = 0; i < tabs->count(); ++i) {
                    walk(tabs->widget(i));
                }
            }
        }
    };
    walk(mContent);
    for (int i = 0; i + 1 < chain.size(); ++i) {
        QWidget::setTabOrder(chain[i], chain[i + 1]);
    }
}

bool Preferences::eventFilter(QObject* watched, QEvent* event) {
    // Stays false unless FilterEvent() gives its answer, so otherwise the event goes on to the
    // base class.
    bool handled = false;
    RunGuarded([&] { handled = FilterEvent(watched, event); });
    return handled || QMainWindow::eventFilter(watched, event);
}

bool Preferences::OnHiddenPanel(const QWidget* control) const {
    // Controls outside the stack, such as the toolbar, are not on a panel and keep their keys.
    if (!control || !mPreferencesPanel || !mPreferencesPanel->isAncestorOf(control))
        return false;
    const QWidget* shown = mPreferencesPanel->currentWidget();
    return !shown || !(control == shown || shown->isAncestorOf(control));
}

QWidget* Preferences::FocusShownPanel() {
    QWidget* shown = mPreferencesPanel ? mPreferencesPanel->currentWidget() : nullptr;
    if (!shown)
        return nullptr;
    // The first of the panel's controls in the keyboard order.
    QWidget* first = nullptr;
    // The focus chain is a ring, so the walk ends when it comes back to the page. It follows the
    // order ApplyTabOrder() set. isVisibleTo() ignores whether the window is shown but skips
    // controls hidden on the page.
    for (QWidget* control = shown->nextInFocusChain(); control && control != shown && !first;
         control = control->nextInFocusChain())
        if (shown->isAncestorOf(control) && (control->focusPolicy() & Qt::TabFocus) &&
            control->isVisibleTo(shown) && control->isEnabled() && !control->focusProxy())
            first = control;
    QWidget* target = first ? first : shown;
    // A line edit selects its whole text when focus comes by Tab; this reason avoids that, so a
    // key passed on afterwards does not replace the text.
    target->setFocus(Qt::OtherFocusReason);
    return target;
}

bool Preferences::FilterEvent(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod: {
        // Whether it came by the focus or straight to the control (after the
        // shortcuts' look, which moved the focus already, or with no look at
        // all, as an input method's text), nothing is typed out of sight.
        auto* control = qobject_cast<QWidget*>(watched);
        if (!OnHiddenPanel(control))
            break;
        QWidget* target = FocusShownPanel();
        // A key the shortcuts may want goes on to them; the rest is typed on
        // the shown panel.
        if (event->type() != QEvent::ShortcutOverride && target && target != control)
            QCoreApplication::sendEvent(target, event);
        // Keys and input method text are swallowed at the hidden control, even when no target was
        // found. Sending them to the target passes this filter again but does not loop, because
        // the target lies on the shown panel.
        return event->type() != QEvent::ShortcutOverride;
    }
    default:
        break;
    }
    // A table receives mouse events on its viewport, so the viewport is compared and not the table
    // itself.
    if (mPathsbox && watched == mPathsbox->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* press = static_cast<QMouseEvent*>(event);
            const QModelIndex cell = mPathsbox->indexAt(press->position().toPoint());
            // A press on the empty area below the rows gives an invalid index and is left to the
            // table.
            if (cell.isValid()) {
                // With the cell's corner at (100, 40), a press at (108, 52) is passed on as (8,
                // 12).
                const QPoint inCell =
                    press->position().toPoint() - mPathsbox->visualRect(cell).topLeft();
                if (Pathsbox_CellClick(cell.row(), cell.column(), inCell.x(), inCell.y())) {
                    return true;
                }
            }
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            // Qt sends the second press of a double click as this event, not as another press, so
            // the cell handler does not run twice. The event still goes on to the table.
            Pathsbox_DoubleClick();
        }
    } else if (mFontMenu && watched == mFontMenu && event->type() == QEvent::Show) {
        // Listed once the menu stays on screen: a window shown and hidden at
        // once (at start-up) does not list the fonts.
        QTimer::singleShot(0, this, Guarded([this] {
                               if (mFontMenu->isVisible())
                                   FontMenu_Open();
                           }));
    } else if (event->type() == QEvent::Resize || event->type() == QEvent::Move) {
        // The content area changed its height, or a page of the Entry panel's
        // tabs was laid out: put the controls where their locks want them.
        auto* widget = qobject_cast<QWidget*>(watched);
        // The tab widget itself is left out; its pages are what matter, since they get their size
        // from it after it was placed.
        if (widget && (widget == mContent || (mEditorPanel && widget != mEditorPanel &&
                                              mEditorPanel->isAncestorOf(widget)))) {
            Relayout();
        }
    }
    return false;
}

void Preferences::closeEvent(QCloseEvent* event) {
    // The word `class` is needed because the function App hides the type of the same name.
    const class App* app = App();
    // A failed question keeps the window, so nothing unsaved goes with it.
    bool refused = true;
    // Without an application object, the close counts as an ordinary one and not as quitting.
    RunGuarded([&] { refused = Event_CancelClose(app && app->Quitting); });
    if (refused) {
        event->ignore();
        return;
    }
    RunGuarded([this] { Event_Close(); });
    // Deletion after a close is deferred, so the entry is cleared here already; a call to
    // Instance() in between builds a new window instead of returning this one.
    if (LiveWindow().data() == this) {
        LiveWindow() = nullptr;
    }
    event->accept();
}

void Preferences::changeEvent(QEvent* event) {
    RunGuarded([&] {
        // The event comes both when the window gains and when it loses activation; only gaining it
        // counts.
        if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
            Event_Activate();
        } else if (event->type() == QEvent::WindowStateChange) {
            const auto* change = static_cast<QWindowStateChangeEvent*>(event);
            // The old state is compared so that other state changes of an already minimised window
            // do not run the handler again.
            if ((windowState() & Qt::WindowMinimized) &&
                !(change->oldState() & Qt::WindowMinimized)) {
                Event_Minimize();
            }
        }
    });
    QMainWindow::changeEvent(event);
}

// ---------------------------------------------------------------------------
// Control-array accessors

QPushButton* Preferences::SaveButton(int index) const {
    // value() gives null for an index outside the array, where the index operator would not be
    // valid. The arrays start out filled with null, so a member not yet created reads as null too.
    return mSaveButton.value(index);
}
QRadioButton* Preferences::CaptureModeRB(int index) const {
    return mCaptureModeRB.value(index);
}
QRadioButton* Preferences::ThumbnailRB(int index) const {
    return mThumbnailRB.value(index);
}
QRadioButton* Preferences::ReductionRB(int index) const {
    return mReductionRB.value(index);
}
QRadioButton* Preferences::PDFThumbnailRB(int index) const {
    return mPDFThumbnailRB.value(index);
}
QRadioButton* Preferences::DeployTextFormatRB(int index) const {
    return mDeployTextFormatRB.value(index);
}
QToolButton* Preferences::ViewButton(int index) const {
    return mViewButton.value(index);
}

// ---------------------------------------------------------------------------

QString Preferences::DefaultTemplateText() {
    static const char* const kLines[] = {
        "<html>",
        "<head>",
        "<style type=\"text/css\">",
        "body{",
        "    font-family:'Lucida Grande', Meiryo, sans-serif;",
        "    font-size: 90%;",
        "}",
        "pre {",
        "    padding: 0.2em;",
        "    border: 1px solid gray;",
        "    width: auto;",
        "    overflow-x: auto;",
        "    color: inherit;",
        "    background-color: #f6f6f6;",
        "    font-family: monospace;",
        "    margin : 0.4em;",
        "}",
        "table {",
        "    border-collapse: collapse;",
        "    font-size: 90%;",
        "    margin : 0.4em;",
        "}",
        "th {",
        "    color: #333;",
        "    background-color: #eee;",
        "    border: 1px solid #b9b9b9;",
        "    padding: 4px;",
        "}",
        "td {",
        "    background-color: #fff;",
        "    border: 1px solid #b9b9b9;",
        "    padding: 4px;",
        "}",
        "blockquote {",
        "    background-color: #ddd;",
        "    padding: 1em 0.7em 0.7em 2em;",
        "    position: relative;",
        "}",
        "blockquote:before{",
        "    content:\"\u201C\";",
        "    font-size: 520%;",
        "    line-height: 1em;",
        "    color: #999;",
        "    position: absolute;",
        "    left: 0;",
        "    top:0;",
        "}",
        "</style>",
        "<title>VORN</title>",
        "</head>",
        "<body>",
        "{{EditorArea}}",
        "## Title",
        "",
        "{{/EditorArea}}",
        "</body>",
        "</html>",
    };
    QStringList lines;
    for (const char* line : kLines) {
        // Decoded as UTF-8 because the blockquote rule holds a quotation mark outside ASCII, which
        // a Latin-1 conversion would turn into several wrong characters.
        lines.append(QString::fromUtf8(line));
    }
    // Joined by carriage returns with none at the end: 57 lines give 56 separators.
    return lines.join(QChar(13));
}
