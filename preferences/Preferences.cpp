#include "preferences/Preferences.h"

#include "app/App.h"
#include "app/ServerErrorBox.h"
#include "platform/WindowPlacement.h"
#include "preferences/UploadProgressWindow.h"
#include "settings/FileHelpers.h"
#include "texts/AppTexts.h"
#include "texts/Pictures.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHash>
#include <QLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QWindowStateChangeEvent>
#include <QtMath>

#include <algorithm>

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
        item->setObjectName(QString::fromLatin1(button.name));
        item->setCheckable(true);
        mGroup->addAction(item);
    }
    Item(QStringLiteral("APIToolButton"))->setChecked(true);
}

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
        const int age = (mStep - i + 12) % 12;
        spoke.setAlphaF(1.0 - age / 13.0);
        painter.setPen(QPen(spoke, qMax<qreal>(1.5, side / 12.0), Qt::SolidLine, Qt::RoundCap));
        const qreal angle = qDegreesToRadians(i * 30.0);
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
    const QRectF frame = QRectF(rect()).adjusted(half, half, -half, -half);
    painter.setBrush(FillColor);
    if (BorderWidth > 0) {
        painter.setPen(QPen(BorderColor, BorderWidth));
    } else {
        painter.setPen(Qt::NoPen);
    }
    painter.drawRoundedRect(frame, OvalWidth / 2.0, OvalHeight / 2.0);
}

void RoundRectangle::dragEnterEvent(QDragEnterEvent* event) {
    mDragged = event->mimeData();
    mAction = int(event->proposedAction());
    bool refused = true;
    RunGuarded([&] { refused = DragEnter ? DragEnter(mDragged, mAction) : true; });
    if (refused) {
        event->ignore();
        mDragged = nullptr;
    } else {
        event->acceptProposedAction();
    }
}

void RoundRectangle::dragMoveEvent(QDragMoveEvent* event) {
    if (mDragged) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void RoundRectangle::dragLeaveEvent(QDragLeaveEvent*) {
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
    static QPointer<Preferences> window;
    return window;
}
} // namespace

Preferences* Preferences::Instance() {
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
        delete window;
        throw;
    }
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
    Layout();
    CreateControls();
    AddMenuHandlers();
    // Centred on the main screen; the stored window state may place it later.
    // Placed by its client origin only, as the state file remembers it.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        const QSize size = sizeHint();
        WindowPlacement::Restore(this,
                                 available.center() - QPoint(size.width() / 2, size.height() / 2));
    }
}

Preferences::~Preferences() {
    if (LiveWindow().data() == this) {
        LiveWindow() = nullptr;
    }
}

void Preferences::Layout() {
    setObjectName(QStringLiteral("Preferences"));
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
    mContent->setFixedSize(kDesignWidth, kDesignHeight);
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
    mContent->setFixedSize(kDesignWidth, qMax(0, height));
    Relayout();
}

void Preferences::CreateControls() {
    _CreateControls0();
    _CreateControls1();
    _CreateControls2();
    _CreateControls3();
    _CreateControls4();
    ApplyTabOrder();
    Relayout();
    // Every control of the panels: a key for one out of sight goes to the shown panel.
    for (QWidget* control : mPreferencesPanel->findChildren<QWidget*>())
        control->installEventFilter(this);
    // The drop box's own Open event, once all controls exist. The font menu's
    // comes when the menu is first on screen.
    DropBoxRectangle_Open();
}

void Preferences::Place(QWidget* control, const QString& name, QWidget* parent, const QRect& design,
                        int locks, int tab) {
    control->setObjectName(name);
    if (control->parentWidget() != parent) {
        control->setParent(parent);
    }
    mPlacements.append({control, design, locks, tab, int(mPlacements.size())});
}

void Preferences::Relayout() {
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

        QWidget* parent = placement.control->parentWidget();
        QPoint origin;
        if (now.contains(parent)) {
            origin = now.value(parent).topLeft();
        } else if (parent && parent != mContent && mContent->isAncestorOf(parent)) {
            origin = parent->mapTo(mContent, QPoint(0, 0));
        }
        placement.control->setGeometry(r.translated(-origin));
    }
    mInRelayout = false;
}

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
    std::function<void(QWidget*)> walk = [&](QWidget* container) {
        for (const Placement& placement : byParent.value(container)) {
            QWidget* control = placement.control;
            if (control->focusPolicy() & Qt::TabFocus) {
                chain.append(control);
            }
            walk(control);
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
    bool handled = false;
    RunGuarded([&] { handled = FilterEvent(watched, event); });
    return handled || QMainWindow::eventFilter(watched, event);
}

bool Preferences::OnHiddenPanel(const QWidget* control) const {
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
    for (QWidget* control = shown->nextInFocusChain(); control && control != shown && !first;
         control = control->nextInFocusChain())
        if (shown->isAncestorOf(control) && (control->focusPolicy() & Qt::TabFocus) &&
            control->isVisibleTo(shown) && control->isEnabled() && !control->focusProxy())
            first = control;
    QWidget* target = first ? first : shown;
    target->setFocus(Qt::OtherFocusReason);
    return target;
}

bool Preferences::FilterEvent(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod: {
        auto* control = qobject_cast<QWidget*>(watched);
        if (!OnHiddenPanel(control))
            break;
        QWidget* target = FocusShownPanel();
        // A key the shortcuts may want goes on to them; the rest is typed on
        // the shown panel.
        if (event->type() != QEvent::ShortcutOverride && target && target != control)
            QCoreApplication::sendEvent(target, event);
        return event->type() != QEvent::ShortcutOverride;
    }
    default:
        break;
    }
    if (mPathsbox && watched == mPathsbox->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* press = static_cast<QMouseEvent*>(event);
            const QModelIndex cell = mPathsbox->indexAt(press->position().toPoint());
            if (cell.isValid()) {
                const QPoint inCell =
                    press->position().toPoint() - mPathsbox->visualRect(cell).topLeft();
                if (Pathsbox_CellClick(cell.row(), cell.column(), inCell.x(), inCell.y())) {
                    return true;
                }
            }
        } else if (event->type() == QEvent::MouseButtonDblClick) {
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
        if (widget && (widget == mContent || (mEditorPanel && widget != mEditorPanel &&
                                              mEditorPanel->isAncestorOf(widget)))) {
            Relayout();
        }
    }
    return false;
}

void Preferences::closeEvent(QCloseEvent* event) {
    const class App* app = App();
    // A failed question keeps the window, so nothing unsaved goes with it.
    bool refused = true;
    RunGuarded([&] { refused = Event_CancelClose(app && app->Quitting); });
    if (refused) {
        event->ignore();
        return;
    }
    RunGuarded([this] { Event_Close(); });
    if (LiveWindow().data() == this) {
        LiveWindow() = nullptr;
    }
    event->accept();
}

void Preferences::changeEvent(QEvent* event) {
    RunGuarded([&] {
        if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
            Event_Activate();
        } else if (event->type() == QEvent::WindowStateChange) {
            const auto* change = static_cast<QWindowStateChangeEvent*>(event);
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
        lines.append(QString::fromUtf8(line));
    }
    return lines.join(QChar(13));
}
