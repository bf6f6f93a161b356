// Real captures on an X server with a window manager: runs under xvfb-run
// with openbox (tests/platform/run-with-openbox.sh). The screen is grabbed for
// real, the overlay gets real keys, and windows come from the window
// manager's stacking list with their frames.

#include "capture/CaptureOverlay.h"
#include "capture/Register.h"
#include "capture/ScreenCapture.h"
#include "capture/X11Windows.h"
#include "uploads/Register.h"

#include "tests/capture/CaptureEnding.h"
#include "tests/support/AppTestSupport.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/Printers.h"
#include "tests/support/Waits.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

const AppTestSupport::AtStart kRegister([] {
    RegisterUploadPipeline();
    RegisterCaptureLibrary();
});

// A plain window of one colour, its client area at `at`.
std::unique_ptr<QWidget> Painted(const QColor& colour, const QRect& at) {
    auto window = std::make_unique<QWidget>();
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, colour);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    window->setGeometry(at);
    window->show();
    return window;
}

// The screen as it stands.
QImage Screen() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

// Waits until the screen shows `colour` at `point` (the window manager has
// framed and painted the window), or not, when `shows` is false.
bool ScreenShows(const QPoint& point, const QColor& colour, bool shows = true) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        if ((Screen().pixelColor(point) == colour) == shows)
            return true;
        QTest::qWait(20);
    }
    return false;
}

// The frame of the window as the X server shows it (xwininfo), device pixels.
QRect FrameOnScreen(QWidget* window) {
    const DesktopSession::Spot spot = DesktopSession::WaitSettled(QString::number(window->winId()));
    const QSize frameSize = window->frameGeometry().size() * window->devicePixelRatio();
    return QRect(spot.FrameOrigin(), frameSize);
}

class DesktopCapture : public AppTestSupport::WindowTest {
protected:
    QTemporaryDir dir;
    QStringList errors;
    QPointer<QObject> overlay;

    void SetUp() override {
        WindowTest::SetUp();
        QString why;
        if (!DesktopSession::Available(&why) ||
            QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << why.toStdString() << " (needs X11 with a window manager)";
    }

    void Start(CaptureRules::Kind kind, CaptureEnding& ending, QWidget* minimise = nullptr) {
        ScreenCapture::Request request;
        request.Decision.Mode = kind;
        request.Decision.Minimise = minimise != nullptr;
        request.Window = minimise;
        request.Format = QStringLiteral("png");
        request.File = dir.filePath(QStringLiteral("capture%1.png").arg(++mCount));
        ScreenCapture::Environment environment;
        environment.Backend = CaptureRules::Backend::Grab;
        environment.ShowError = [this](QWidget*, const QString& message) { errors << message; };
        overlay = nullptr;
        environment.OverlayShown = [this](QObject* shown) { overlay = shown; };
        ScreenCapture::Start(request, environment, ending.Done());
    }

    CaptureOverlay::OverlayWindow* OverlayOnScreen() {
        QElapsedTimer clock;
        clock.start();
        while (!overlay && clock.elapsed() < 5000)
            QTest::qWait(5);
        auto* shown = qobject_cast<CaptureOverlay::Overlay*>(overlay.data());
        if (!shown || shown->Windows().isEmpty())
            return nullptr;
        CaptureOverlay::OverlayWindow* window = shown->Windows().first();
        if (!QTest::qWaitForWindowExposed(window))
            return nullptr;
        return window;
    }

private:
    int mCount = 0;
};

TEST_F(DesktopCapture, TheFullScreenHoldsAWindowOfKnownColour) {
    auto red = Painted(Qt::red, QRect(300, 200, 320, 240));
    ASSERT_TRUE(ScreenShows(QPoint(460, 320), Qt::red));
    CaptureEnding ending;
    Start(CaptureRules::Kind::FullScreen, ending);
    ASSERT_TRUE(ending.Wait());
    const QImage shot(*ending.File);
    EXPECT_EQ(shot.size(), QGuiApplication::primaryScreen()->size());
    EXPECT_EQ(shot.pixelColor(460, 320), QColor(Qt::red));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(DesktopCapture, ADraggedSelectionHasTheRectanglesSize) {
    auto blue = Painted(Qt::blue, QRect(200, 200, 400, 300));
    ASSERT_TRUE(ScreenShows(QPoint(400, 350), Qt::blue));
    CaptureEnding ending;
    Start(CaptureRules::Kind::Selection, ending);
    auto* window = OverlayOnScreen();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->geometry(), QGuiApplication::primaryScreen()->geometry());
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(250, 260));
    QTest::mouseMove(window, QPoint(300, 300));
    QTest::mouseMove(window, QPoint(449, 339));
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(449, 339));
    ASSERT_TRUE(ending.Wait());
    const QImage shot(*ending.File);
    EXPECT_EQ(shot.size(), QSize(200, 80));
    // The frozen screen, not the dimmed overlay.
    EXPECT_EQ(shot.pixelColor(100, 40), QColor(Qt::blue));
}

TEST_F(DesktopCapture, EscTypedOnTheOverlayGivesNone) {
    CaptureEnding ending;
    Start(CaptureRules::Kind::Selection, ending);
    auto* window = OverlayOnScreen();
    ASSERT_NE(window, nullptr);
    // A real key through the X server: the overlay holds the keyboard.
    QTest::qWait(100);
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                                {QStringLiteral("key"), QStringLiteral("Escape")}),
              0);
    ASSERT_TRUE(ending.Wait());
    EXPECT_EQ(*ending.File, QString());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(DesktopCapture, APickedWindowIsTakenWithItsFrame) {
    auto green = Painted(Qt::green, QRect(500, 300, 360, 220));
    green->setWindowTitle(QStringLiteral("Pick me"));
    ASSERT_TRUE(ScreenShows(QPoint(680, 410), Qt::green));
    const QRect frame = FrameOnScreen(green.get());
    // The window manager's list has it on top, framed as the X server shows it.
    const auto windows = X11Windows::ShownWindowsTopFirst();
    ASSERT_FALSE(windows.isEmpty());
    EXPECT_EQ(windows.first().Id, green->winId());
    EXPECT_EQ(windows.first().Frame, frame);
    EXPECT_GT(frame.height(), 220); // openbox gives it a title bar

    CaptureEnding ending;
    Start(CaptureRules::Kind::Window, ending);
    auto* window = OverlayOnScreen();
    ASSERT_NE(window, nullptr);
    // The real pointer, through the X server.
    ASSERT_EQ(QProcess::execute(
                  QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QStringLiteral("680"), QStringLiteral("410")}),
              0);
    ASSERT_TRUE(WaitForEqual([&] { return window->Lit(); }, frame))
        << "the frame lit under the pointer";
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                                {QStringLiteral("click"), QStringLiteral("1")}),
              0);
    ASSERT_TRUE(ending.Wait());
    const QImage shot(*ending.File);
    EXPECT_EQ(shot.size(), frame.size());
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() - 30), QColor(Qt::green));
}

TEST_F(DesktopCapture, TheStackingListPutsTheRaisedWindowFirst) {
    auto a = Painted(Qt::yellow, QRect(100, 100, 300, 200));
    auto b = Painted(Qt::cyan, QRect(200, 150, 300, 200));
    ASSERT_TRUE(ScreenShows(QPoint(350, 250), Qt::cyan));
    const auto order = [&] {
        QList<quintptr> ids;
        for (const auto& w : X11Windows::ShownWindowsTopFirst()) {
            if (w.Id == a->winId() || w.Id == b->winId())
                ids << w.Id;
        }
        return ids;
    };
    EXPECT_EQ(order(), (QList<quintptr>{b->winId(), a->winId()}));
    a->raise();
    a->activateWindow();
    ASSERT_TRUE(ScreenShows(QPoint(350, 250), Qt::yellow));
    EXPECT_EQ(order(), (QList<quintptr>{a->winId(), b->winId()}));
    // A minimised window is not there to pick.
    a->showMinimized();
    ASSERT_TRUE(ScreenShows(QPoint(350, 250), Qt::cyan));
    EXPECT_EQ(order(), (QList<quintptr>{b->winId()}));
}

TEST_F(DesktopCapture, AMinimisedWindowIsNotInItsOwnCapture) {
    auto red = Painted(Qt::red, QRect(0, 0, 1600, 1000));
    red->setWindowState(Qt::WindowMaximized);
    ASSERT_TRUE(ScreenShows(QPoint(800, 500), Qt::red));
    CaptureEnding ending;
    Start(CaptureRules::Kind::FullScreen, ending, red.get());
    ASSERT_TRUE(ending.Wait());
    EXPECT_TRUE(red->isMinimized());
    const QImage shot = QImage(*ending.File).convertToFormat(QImage::Format_RGB32);
    EXPECT_NE(shot.pixelColor(800, 500), QColor(Qt::red));
    // Nothing of the window either, not even its frame on its way down: the
    // capture is the screen as it stands once everything has settled.
    QTest::qWait(1000);
    EXPECT_EQ(shot, Screen().convertToFormat(QImage::Format_RGB32));
}

// Run by hand: pictures of the overlay for people, in $VORN_SCREENSHOT_DIR.
TEST_F(DesktopCapture, DISABLED_Screenshots) {
    const QString folder = qEnvironmentVariable("VORN_SCREENSHOT_DIR");
    ASSERT_FALSE(folder.isEmpty());
    QDir().mkpath(folder);
    auto blue = Painted(QColor(40, 90, 200), QRect(150, 120, 700, 450));
    blue->setWindowTitle(QStringLiteral("A window"));
    auto yellow = Painted(QColor(240, 200, 40), QRect(700, 380, 600, 400));
    yellow->setWindowTitle(QStringLiteral("Another window"));
    ASSERT_TRUE(ScreenShows(QPoint(1000, 580), QColor(240, 200, 40)));
    const auto shoot = [&](const QString& name) {
        QTest::qWait(150);
        QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"),
                                                     QStringLiteral("root"), folder + u'/' + name});
    };
    CaptureEnding selection;
    Start(CaptureRules::Kind::Selection, selection);
    auto* window = OverlayOnScreen();
    ASSERT_NE(window, nullptr);
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(400, 300));
    QTest::mouseMove(window, QPoint(700, 450));
    QTest::mouseMove(window, QPoint(1000, 640));
    shoot(QStringLiteral("overlay-selection.png"));
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(selection.Wait());
    // The windows below repaint once the overlay is gone.
    QTest::qWait(300);

    CaptureEnding picking;
    Start(CaptureRules::Kind::Window, picking);
    window = OverlayOnScreen();
    ASSERT_NE(window, nullptr);
    QTest::mouseMove(window, QPoint(1000, 600));
    shoot(QStringLiteral("overlay-window.png"));
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(picking.Wait());
}

} // namespace
