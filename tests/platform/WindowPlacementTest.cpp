// Remembered window origins on a real X server with a window manager. Runs
// under xvfb-run with openbox (run-with-openbox.sh); the offscreen platform
// has no frames and cannot show what goes wrong here.

#include "platform/WindowPlacement.h"

#include "tests/support/DesktopSession.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable points in failure messages.
inline void PrintTo(const QPoint& point, std::ostream* os) {
    *os << "(" << point.x() << ", " << point.y() << ")";
}

namespace {

constexpr int kStarts = 10;

bool SkipWithoutDesktop() {
    QString why;
    if (DesktopSession::Available(&why))
        return false;
    std::cout << "[  SKIPPED ] " << why.toStdString() << "\n";
    return true;
}

QString WindowId(QWidget* window) {
    return QString::number(window->winId());
}

// A window like the ones that remember their place: a menu bar and a body.
std::unique_ptr<QMainWindow> MakeWindow() {
    auto window = std::make_unique<QMainWindow>();
    window->setMenuBar(new QMenuBar);
    window->menuBar()->addMenu(QStringLiteral("File"));
    auto* body = new QWidget;
    body->setFixedSize(480, 300);
    window->setCentralWidget(body);
    return window;
}

// One "start" of a window in this process: made, placed from the remembered
// origin, shown (also shown and hidden at once first, as VORN's start-up does
// with a window not in use), and read back once the window manager has placed it.
struct Shown {
    QPoint Remembered;         // what the window would write
    DesktopSession::Spot Seen; // where the X server has it
};
Shown StartWindow(const QPoint& origin, bool flicker,
                  const std::function<void(QMainWindow&, const QString&)>& meanwhile = {}) {
    std::unique_ptr<QMainWindow> window = MakeWindow();
    WindowPlacement::Restore(window.get(), origin);
    window->show();
    if (flicker) {
        // Hidden before the window manager has framed it, and shown again
        // once start-up has run on.
        window->hide();
        QTest::qWait(100);
        window->show();
    }
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get(), 30000));
    const QString id = WindowId(window.get());
    DesktopSession::WaitSettled(id);
    if (meanwhile)
        meanwhile(*window, id);
    Shown shown;
    shown.Seen = DesktopSession::WaitSettled(id);
    // Qt hears of the window manager's placement a moment after the X server.
    (void)QTest::qWaitFor(
        [&] { return WindowPlacement::Origin(window.get()) == shown.Seen.Client; });
    shown.Remembered = WindowPlacement::Origin(window.get());
    window->close();
    return shown;
}

// ------------------------------------------------------------- in this process

TEST(RememberedOrigin, TenStartsLeaveTheWindowWhereItWas) {
    if (SkipWithoutDesktop())
        return;
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QPoint remembered = available.topLeft() + QPoint(300, 180);
    const QPoint first = remembered;
    for (int start = 0; start < kStarts; ++start) {
        SCOPED_TRACE(start);
        const Shown shown = StartWindow(remembered, start % 2 == 1);
        EXPECT_EQ(shown.Seen.Client, first);
        EXPECT_EQ(shown.Remembered, first);
        remembered = shown.Remembered;
    }
}

TEST(RememberedOrigin, AMovedWindowComesBackWhereItWasMoved) {
    if (SkipWithoutDesktop())
        return;
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QPoint remembered = available.topLeft() + QPoint(300, 180);
    const QPoint frameTarget = available.topLeft() + QPoint(120, 90);
    QPoint moved;
    for (int start = 0; start < kStarts; ++start) {
        SCOPED_TRACE(start);
        const Shown shown =
            StartWindow(remembered, start % 2 == 1, [&](QMainWindow&, const QString& id) {
                if (start == 0)
                    DesktopSession::MoveFrame(id, frameTarget);
            });
        if (start == 0) {
            EXPECT_EQ(shown.Seen.FrameOrigin(), frameTarget);
            moved = shown.Seen.Client;
        }
        EXPECT_EQ(shown.Seen.Client, moved);
        EXPECT_EQ(shown.Remembered, moved);
        remembered = shown.Remembered;
    }
}

TEST(RememberedOrigin, AnOriginOffTheScreenComesBackWithItsTitleBarInView) {
    if (SkipWithoutDesktop())
        return;
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char* Name;
        QPoint Origin;
    } cases[] = {
        {"above", available.topLeft() + QPoint(512, -38)},
        {"left and above", available.topLeft() + QPoint(-4000, -4000)},
        {"past the bottom right", available.bottomRight() + QPoint(100, 100)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const Shown shown = StartWindow(c.Origin, false);
        const QRect frame(shown.Seen.FrameOrigin(),
                          shown.Seen.Size +
                              QSize(shown.Seen.FrameOffset.x() * 2, shown.Seen.FrameOffset.y()));
        EXPECT_TRUE(available.contains(frame.topLeft())) << frame.x() << "," << frame.y();
        EXPECT_TRUE(available.contains(
            shown.Seen.Client + QPoint(shown.Seen.Size.width() - 1, shown.Seen.Size.height() - 1)));
        // Once in view it stays: the next start does not move it again.
        const Shown again = StartWindow(shown.Remembered, false);
        EXPECT_EQ(again.Seen.Client, shown.Seen.Client);
    }
}

// Windows that remember nothing, placed by the program or the window manager,
// open wholly on the screen too (App keeps every window there as it shows).
class KeptAtEveryShow : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType())
            WindowPlacement::KeepOnScreen(static_cast<QWidget*>(watched));
        return false;
    }
};

TEST(WindowsThatRememberNothing, OpenWhollyOnTheScreenWithTheTitleBarInReach) {
    if (SkipWithoutDesktop())
        return;
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char* Name;
        QRect Asked;
    } cases[] = {
        {"past the bottom right",
         QRect(available.right() - 480, available.bottom() - 385, 480, 400)},
        {"taller than the screen", QRect(200, 415, 800, available.height() + 200)},
        {"above and left of the screen", QRect(-300, -200, 600, 400)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QWidget window;
        window.setMinimumSize(200, 150);
        KeptAtEveryShow keeper;
        window.installEventFilter(&keeper);
        window.setGeometry(c.Asked);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
        const DesktopSession::Spot seen = DesktopSession::WaitSettled(WindowId(&window));
        const QRect frame(seen.FrameOrigin(),
                          seen.Size + QSize(seen.FrameOffset.x() * 2,
                                            seen.FrameOffset.y() + seen.FrameOffset.x()));
        EXPECT_TRUE(available.contains(frame.topLeft()))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        EXPECT_TRUE(
            available.contains(seen.Client + QPoint(seen.Size.width() - 1, seen.Size.height() - 1)))
            << seen.Client.x() << "," << seen.Client.y() << " " << seen.Size.width() << "x"
            << seen.Size.height();
        // Shown again, it stays where it is.
        window.hide();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
        EXPECT_EQ(DesktopSession::WaitSettled(WindowId(&window)).Client, seen.Client);
    }
}

// ----------------------------------------------------------- VORN itself

// The settings window of the real program, started again and again with the
// same settings folder, as a user starts VORN.
class SettingsWindowStarts : public ::testing::Test {
protected:
    void SetUp() override {
        mFolder =
            QDir::cleanPath(qEnvironmentVariable("XDG_CONFIG_HOME")) + QStringLiteral("/VORN");
        QDir(mFolder).removeRecursively();
        mEnvironment = QProcessEnvironment::systemEnvironment();
        mEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
    void TearDown() override { QDir(mFolder).removeRecursively(); }

    // The origin in the window state file.
    QPoint Stored() const {
        QFile file(mFolder + QStringLiteral("/vorn.window.preferences"));
        if (!file.open(QIODevice::ReadOnly))
            return QPoint(INT_MIN, INT_MIN);
        const QJsonObject state = QJsonDocument::fromJson(file.readAll()).object();
        return QPoint(state.value(QStringLiteral("left")).toString().toInt(),
                      state.value(QStringLiteral("top")).toString().toInt());
    }

    // One start, closed with the window's Close command (the settings window is
    // not in use at the next start: shown and hidden at once, then shown again)
    // or with Quit (it is in use and shown once).
    DesktopSession::Run Start(bool quit, const QPoint& moveFrameTo = QPoint(INT_MIN, INT_MIN)) {
        return DesktopSession::StartAndClose(
            QStringLiteral(VORN_PROGRAM), mEnvironment,
            [&](const QString& window, const DesktopSession::Spot&) {
                if (moveFrameTo.x() != INT_MIN) {
                    DesktopSession::MoveFrame(window, moveFrameTo);
                    DesktopSession::WaitSettled(window);
                    mMovedTo = DesktopSession::Inspect(window).Client;
                }
                DesktopSession::SendKeys(window, quit ? QStringLiteral("ctrl+q")
                                                      : QStringLiteral("ctrl+w"));
            });
    }

    QString mFolder;
    QProcessEnvironment mEnvironment;
    QPoint mMovedTo;
};

TEST_F(SettingsWindowStarts, TenStartsLeaveTheWindowWhereItWas) {
    if (SkipWithoutDesktop())
        return;
    QPoint first;
    for (int start = 0; start < kStarts; ++start) {
        SCOPED_TRACE(start);
        const DesktopSession::Run run = Start(start % 3 == 2);
        ASSERT_FALSE(run.Window.isEmpty()) << "no settings window came up";
        EXPECT_TRUE(run.Ended);
        if (start == 0)
            first = run.Shown.Client;
        EXPECT_EQ(run.Shown.Client, first);
        EXPECT_EQ(Stored(), first);
    }
}

TEST_F(SettingsWindowStarts, AMovedWindowComesBackWhereItWasMoved) {
    if (SkipWithoutDesktop())
        return;
    const QPoint frameTarget =
        QGuiApplication::primaryScreen()->availableGeometry().topLeft() + QPoint(140, 60);
    ASSERT_TRUE(Start(false, frameTarget).Ended);
    const QPoint moved = mMovedTo;
    EXPECT_EQ(Stored(), moved);
    for (int start = 1; start < kStarts; ++start) {
        SCOPED_TRACE(start);
        const DesktopSession::Run run = Start(start % 3 == 2);
        ASSERT_FALSE(run.Window.isEmpty());
        EXPECT_EQ(run.Shown.Client, moved);
        EXPECT_EQ(Stored(), moved);
    }
}

} // namespace

int main(int argc, char** argv) {
    // The real display when there is one; the cases skip without it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    TestEnvironment::Prepare();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
