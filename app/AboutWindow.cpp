/*
 * Builds a small fixed-size window of labels and keeps track of the one that is open. The first
 * request constructs it, which sets its frame and then fills it with child labels placed by pixel
 * coordinates. Those labels are not stored in members: each gets an object name, and the accessors
 * search the children for that name. A mouse press on the link label arrives through an event
 * filter, which passes it on to the application's URL opener.
 */
#include "app/AboutWindow.h"

#include "app/App.h"
#include "texts/AppTexts.h"
#include "texts/Pictures.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QUrl>

namespace {
// The weak pointer turns null by itself when the window is destroyed, which is how Instance()
// knows to build another. A plain pointer would dangle after a close.
QPointer<AboutWindow>& TheWindow() {
    static QPointer<AboutWindow> window;
    return window;
}
} // namespace

AboutWindow* AboutWindow::Instance() {
    QPointer<AboutWindow>& window = TheWindow();
    if (!window) {
        window = new AboutWindow;
        window->show();
    }
    return window;
}

AboutWindow* AboutWindow::Existing() {
    return TheWindow();
}

QString AboutWindow::RightsNotice() {
    // As LICENSE has it: GPL-2.0-or-later.
    return QStringLiteral("\u00A9 2026 The VORN developers \u00B7 GPLv2+");
}

QString AboutWindow::WebAddress() {
    // The project has no web page of its own yet.
    return QString();
}

AboutWindow::AboutWindow() : QWidget(nullptr, Qt::Window) {
    // Deletion goes through the event loop, so the shared pointer is cleared shortly after the
    // close, not during it.
    setAttribute(Qt::WA_DeleteOnClose);
    Layout();
    CreateControls();
}

void AboutWindow::Layout() {
    setObjectName(QStringLiteral("AboutWindow"));
    setWindowTitle(QString());
    // A fixed-size document window with a close button only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(306, 194);
    // Needs the fixed size set above, since size() gives the frame to centre. With an available
    // area of 1920 x 1040 at the origin, the centre is (959, 519) and the window goes to (807,
    // 423). Without a screen the position is left alone.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void AboutWindow::CreateControls() {
    _CreateControls0();
}

// The window owns the label as its parent. The name must match the string its accessor searches
// for, or that accessor returns null. Plain text format keeps markup characters in a text from
// being interpreted.
QLabel* AboutWindow::MakeLabel(const char* name, const QRect& frame, int pointSize,
                               Qt::Alignment alignment, const QString& text) {
    auto* label = new QLabel(text, this);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(frame);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    QFont font = label->font();
    font.setPointSize(pointSize);
    label->setFont(font);
    return label;
}

void AboutWindow::_CreateControls0() {
    QLabel* name = MakeLabel("AboutName", QRect(46, 82, 214, 41), 15, Qt::AlignHCenter,
                             QStringLiteral("VORN"));
    // font() gives a copy, so the change takes effect only through setFont(); the point size set
    // by MakeLabel is kept.
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);

    // The pair meets around a gap: this one is right-aligned and ends at x = 149, the number
    // starts at 159.
    MakeLabel("AboutVersion", QRect(28, 118, 121, 20), 11, Qt::AlignRight, AppTexts::kVersion());
    MakeLabel("AboutVersionNumber", QRect(159, 118, 122, 20), 11, Qt::AlignLeft,
              AppTexts::AppVersion());
    MakeLabel("AboutCopy", QRect(0, 142, 306, 20), 11, Qt::AlignHCenter, RightsNotice());

    QLabel* url =
        MakeLabel("AboutURL", QRect(80, 169, 153, 16), 11, Qt::AlignHCenter, WebAddress());
    QFont underlined = url->font();
    underlined.setUnderline(true);
    url->setFont(underlined);
    QPalette palette = url->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    url->setPalette(palette);
    url->setCursor(Qt::PointingHandCursor);
    // The desktop's fonts may run wider than the frame: widen the link around
    // its centre rather than cut the address.
    const int needed = url->fontMetrics().horizontalAdvance(url->text()) + 8;
    // A 200-pixel text needs 208: the centre is 156, so the left edge moves from 80 to 52. A text
    // needing 400 is capped at the window's 306 and starts at 0.
    if (needed > url->width()) {
        const int width = qMin(needed, this->width());
        QRect frame = url->geometry();
        const int centre = frame.center().x();
        frame.setWidth(width);
        frame.moveLeft(qBound(0, centre - width / 2, this->width() - width));
        url->setGeometry(frame);
    }
    url->installEventFilter(this);
    // Without an address there is no link to show.
    url->setVisible(!url->text().isEmpty());

    auto* canvas = new QLabel(this);
    canvas->setObjectName(QStringLiteral("AboutCanvas"));
    // Centred across the window: 117 + 72 + 117 = 306.
    canvas->setGeometry(117, 14, 72, 72);
    canvas->setFocusPolicy(Qt::NoFocus);
    canvas->setAttribute(Qt::WA_TranslucentBackground);
    canvas->setAlignment(Qt::AlignCenter);
    const QPixmap picture = AboutVurn(); // a missing picture leaves the canvas empty
    if (!picture.isNull())
        canvas->setPixmap(picture);
}

QLabel* AboutWindow::AboutName() const {
    return findChild<QLabel*>(QStringLiteral("AboutName"));
}
QLabel* AboutWindow::AboutVersion() const {
    return findChild<QLabel*>(QStringLiteral("AboutVersion"));
}
QLabel* AboutWindow::AboutVersionNumber() const {
    return findChild<QLabel*>(QStringLiteral("AboutVersionNumber"));
}
QLabel* AboutWindow::AboutCopy() const {
    return findChild<QLabel*>(QStringLiteral("AboutCopy"));
}
QLabel* AboutWindow::AboutURL() const {
    return findChild<QLabel*>(QStringLiteral("AboutURL"));
}
QLabel* AboutWindow::AboutCanvas() const {
    return findChild<QLabel*>(QStringLiteral("AboutCanvas"));
}

bool AboutWindow::AboutURL_MouseDown(QLabel* label, int x, int y) {
    Q_UNUSED(x);
    Q_UNUSED(y);
    // The application's opener says so when no browser takes the address.
    if (class App* app = App(); app && !label->text().isEmpty())
        app->OpenURL(this, QUrl(label->text()));
    return false;
}

// Only the press event is matched, so a double click, whose second press has its own event type,
// opens the address once. Returning true keeps the press from the label, whatever the handler
// returned.
bool AboutWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && watched == AboutURL()) {
        const auto* press = static_cast<QMouseEvent*>(event);
        const QPoint at = press->position().toPoint();
        AboutURL_MouseDown(AboutURL(), at.x(), at.y());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
