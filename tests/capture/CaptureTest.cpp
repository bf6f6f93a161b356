// A capture from start to file on the offscreen platform: the overlay driven
// with QTest, the capture formats, the halving, and the screenshot portal
// played by a fake on a private session bus.

#include "capture/CaptureFiles.h"
#include "capture/CaptureOverlay.h"
#include "capture/PortalScreenshot.h"
#include "capture/Register.h"
#include "capture/ScreenCapture.h"
#include "platform/ImageFiles.h"
#include "uploads/Register.h"

#include "tests/capture/CaptureEnding.h"
#include "tests/support/AppTestSupport.h"
#include "tests/support/Printers.h"
#include "tests/support/TestFiles.h"
#include "tests/support/Waits.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace {

// The lambda is handed over while this namespace-scope object is constructed, during static
// initialisation, so no fixture or test has to call the registrations itself.
const AppTestSupport::AtStart kRegister([] {
    RegisterUploadPipeline();
    RegisterCaptureLibrary();
});

// A picture whose every pixel tells where it is: red = x, green = y (mod 256).
QImage Coordinates(int width, int height) {
    // RGB32 has no transparency, so pixel() returns opaque colours that compare equal to qRgb(). A
    // picture read back from a lossless file can be checked pixel by pixel.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, 128));
    }
    return image;
}

// Base of the overlay and portal fixtures. It gives each test a fresh folder and error list, and
// builds the environment and request that ScreenCapture::Start takes.
class CaptureTest : public AppTestSupport::WindowTest {
protected:
    // Removed with everything in it when the fixture is destroyed, so files written here need no
    // cleaning up.
    QTemporaryDir dir;
    // Filled by the ShowError hook below, so a test can count and read the messages a user would
    // have seen.
    QStringList errors;

    ScreenCapture::Environment Environment() {
        ScreenCapture::Environment environment;
        environment.Backend = CaptureRules::Backend::Grab;
        // Captures the fixture, so an environment must not be used after the test that made it.
        environment.ShowError = [this](QWidget*, const QString& message) { errors << message; };
        return environment;
    }
    ScreenCapture::Request Request(CaptureRules::Kind kind, const QString& format) {
        ScreenCapture::Request request;
        request.Decision.Mode = kind;
        request.Format = format;
        // The name depends on the format alone: "png" gives capture.png. Two requests of one
        // format in the same test therefore share a path, and the later capture replaces the
        // earlier one.
        request.File = dir.filePath(QStringLiteral("capture.") + format);
        return request;
    }
};

// ---- The overlay over a frozen picture ----

class OverlayTest : public CaptureTest {
protected:
    // Becomes null by itself when the overlay is deleted, which is how the tests see that it has
    // gone.
    QPointer<CaptureOverlay::Overlay> overlay;

    // Starts a capture whose overlay shows `picture` in place of the screen.
    void Show(CaptureRules::Kind kind, const QList<QRect>& windows, CaptureEnding& ending,
              const QString& format = QStringLiteral("png")) {
        // The area and the picture are both 400 by 300 and start at the origin, so a point in the
        // window is the same pixel in the picture.
        CaptureOverlay::ScreenGrab grab{nullptr, QRect(0, 0, 400, 300),
                                        QPixmap::fromImage(Coordinates(400, 300))};
        // It gets no parent here. Whichever of the two handlers below runs disposes of it.
        overlay = new CaptureOverlay::Overlay({grab}, kind, windows);
        // The overlay is also the context object, so the connection ends with it. `ending` is held
        // by reference and must live until a signal has come; the tests declare it before calling
        // Show.
        QObject::connect(overlay, &CaptureOverlay::Overlay::Taken, overlay,
                         [this, format, &ending](const QImage& image) {
                             const QString file = dir.filePath(QStringLiteral("o.") + format);
                             const QString error = CaptureFiles::Write(image, file, format);
                             // An unset File means the capture is still running, while an empty
                             // string means it ended without a file. A failed write is reported
                             // the second way, like a cancel.
                             ending.File = error.isEmpty() ? file : QString();
                             // The overlay is still emitting the signal at this point, so it must
                             // not be deleted directly; deleteLater waits for the event loop.
                             overlay->deleteLater();
                         });
        QObject::connect(overlay, &CaptureOverlay::Overlay::Cancelled, overlay, [this, &ending] {
            ending.File = QString();
            overlay->deleteLater();
        });
        overlay->Show();
        // The ASSERT macros need a function that returns void, which is why Show leaves its result
        // in the `overlay` member. One grab has to give exactly one window, since Window() takes
        // the first.
        ASSERT_EQ(overlay->Windows().size(), 1);
        // The mouse events of the tests are sent to this window, so it has to be on the screen
        // before Show returns.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay->Windows().first()));
    }
    // Usable only after Show and while the overlay exists; it follows the QPointer without a
    // check.
    CaptureOverlay::OverlayWindow* Window() { return overlay->Windows().first(); }
};

TEST_F(OverlayTest, ADraggedSelectionIsWrittenAtItsSize) {
    CaptureEnding ending;
    Show(CaptureRules::Kind::Selection, {}, ending);
    auto* window = Window();
    // A click alone selects nothing and the overlay stays.
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(50, 50));
    // Still unset, which is different from the empty string a cancel would give.
    EXPECT_FALSE(ending.File);
    // The drag runs from the bottom right to the top left, so the corners have to be put in order
    // before they make a rectangle.
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(109, 69));
    QTest::mouseMove(window, QPoint(60, 40));
    // QRect counts both corners as inside: x from 60 to 109 and y from 40 to 69 light an area of
    // 50 by 30 while the button is still down.
    EXPECT_EQ(window->Lit(), QRect(QPoint(60, 40), QPoint(109, 69)));
    QTest::mouseMove(window, QPoint(10, 20));
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(10, 20));
    ASSERT_TRUE(ending.Wait());
    const QImage written(*ending.File);
    ASSERT_FALSE(written.isNull()) << *ending.File;
    // Both end points belong to the selection: 109 - 10 + 1 = 100 wide and 69 - 20 + 1 = 50 high.
    EXPECT_EQ(written.size(), QSize(100, 50));
    // The frozen picture's pixels, from its top left corner on.
    EXPECT_EQ(written.pixel(0, 0), qRgb(10, 20, 128));
    // The last pixel comes from (10 + 99, 20 + 49) = (109, 69), the point where the drag began. A
    // selection one pixel short or shifted would fail here.
    EXPECT_EQ(written.pixel(99, 49), qRgb(109, 69, 128));
    // The deferred delete needs a running event loop, which qWaitFor provides.
    EXPECT_TRUE(QTest::qWaitFor([&] { return overlay.isNull(); })) << "the overlay never went";
}

TEST_F(OverlayTest, EscOrARightClickCancels) {
    // The first round cancels with the key, the second with the right button. Both do so in the
    // middle of a drag, when a selection is already lit.
    for (const bool byKey : {true, false}) {
        CaptureEnding ending;
        Show(CaptureRules::Kind::Selection, {}, ending);
        QTest::mousePress(Window(), Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseMove(Window(), QPoint(80, 80));
        if (byKey)
            QTest::keyClick(Window(), Qt::Key_Return); // not a cancel
        EXPECT_FALSE(ending.File);
        if (byKey)
            QTest::keyClick(Window(), Qt::Key_Escape);
        else
            QTest::mousePress(Window(), Qt::RightButton, {}, QPoint(80, 80));
        ASSERT_TRUE(ending.Wait());
        // The file is set but empty: the capture has ended and gave nothing.
        EXPECT_EQ(*ending.File, QString());
        // The next round puts a new overlay into the same pointer, so the old one has to be gone
        // before that.
        EXPECT_TRUE(QTest::qWaitFor([&] { return overlay.isNull(); })) << "the overlay never went";
    }
}

TEST_F(OverlayTest, AClickTakesTheTopmostWindowUnderThePointer) {
    CaptureEnding ending;
    // The list runs from the topmost window down. The first rectangle lies wholly inside the
    // second, and the third reaches past the right and bottom edges of the 400 by 300 picture.
    const QList<QRect> windows = {QRect(150, 100, 60, 40), QRect(100, 80, 200, 150),
                                  QRect(350, 250, 100, 100)};
    Show(CaptureRules::Kind::Window, windows, ending);
    QTest::mouseMove(Window(), QPoint(120, 90));
    // (120, 90) lies in the second rectangle only, as the first begins at x = 150.
    EXPECT_EQ(Window()->Lit(), windows.at(1));
    QTest::mouseMove(Window(), QPoint(160, 110));
    // (160, 110) lies in both of the first two rectangles, and the earlier one in the list wins.
    EXPECT_EQ(Window()->Lit(), windows.at(0));
    // Nothing under the pointer: nothing lit, and a click takes nothing.
    QTest::mouseMove(Window(), QPoint(20, 20));
    EXPECT_TRUE(Window()->Lit().isEmpty());
    QTest::mouseClick(Window(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_FALSE(ending.File);
    // A window partly off the screen is taken as far as it is shown.
    QTest::mouseClick(Window(), Qt::LeftButton, {}, QPoint(380, 280));
    ASSERT_TRUE(ending.Wait());
    const QImage written(*ending.File);
    // Of the 100 by 100 window at (350, 250), only 400 - 350 = 50 columns and 300 - 250 = 50 rows
    // are in the picture.
    EXPECT_EQ(written.size(), QSize(50, 50));
    // Red wraps at 256, so column 350 is stored as 94.
    EXPECT_EQ(written.pixel(0, 0), qRgb(350 % 256, 250, 128));
}

// In a selection, a click with Ctrl held takes the window under the pointer;
// a drag without it stays a selection.
TEST_F(OverlayTest, ACtrlClickInASelectionTakesTheWindowUnderThePointer) {
    CaptureEnding ending;
    // The rectangle covers x from 100 to 299 and y from 80 to 229, so the first click below misses
    // it and the second hits it.
    Show(CaptureRules::Kind::Selection, {QRect(100, 80, 200, 150)}, ending);
    QTest::mouseClick(Window(), Qt::LeftButton, Qt::ControlModifier, QPoint(20, 20));
    EXPECT_FALSE(ending.File) << "nothing under the pointer";
    QTest::mouseClick(Window(), Qt::LeftButton, Qt::ControlModifier, QPoint(120, 90));
    ASSERT_TRUE(ending.Wait());
    const QImage written(*ending.File);
    // The size is that of the whole window rectangle, though the pointer was never dragged.
    EXPECT_EQ(written.size(), QSize(200, 150));
    EXPECT_EQ(written.pixel(0, 0), qRgb(100, 80, 128));
}

// ---- Files ----

TEST_F(CaptureTest, EachFormatIsWrittenAtThePictureSize) {
    const QImage picture = Coordinates(120, 80);
    // The upper-case entry checks that a format is recognised whatever its case.
    for (const char* format : {"png", "jpeg", "gif", "pdf", "PNG"}) {
        const QString file = dir.filePath(QStringLiteral("w.") + QLatin1String(format));
        ASSERT_EQ(CaptureFiles::Write(picture, file, QLatin1String(format)), QString()) << format;
        const auto size = ImageFiles::UprightSize(file);
        // The size is optional and unset when it cannot be read, so this must hold before it is
        // dereferenced.
        ASSERT_TRUE(size) << format;
        EXPECT_EQ(*size, QSize(120, 80)) << format;
    }
    EXPECT_TRUE(ImageFiles::IsPdf(dir.filePath(QStringLiteral("w.pdf"))));
    // The first bytes prove that the content has the format and not just the file name. "GIF8"
    // begins both GIF87a and GIF89a, and FF D8 opens a JPEG.
    EXPECT_TRUE(TestFiles::Read(dir.filePath(QStringLiteral("w.gif"))).startsWith("GIF8"));
    EXPECT_TRUE(TestFiles::Read(dir.filePath(QStringLiteral("w.jpeg"))).startsWith("\xFF\xD8"));
    // A write that cannot be made says why and leaves nothing.
    const QString nowhere = dir.filePath(QStringLiteral("missing/w.png"));
    EXPECT_FALSE(CaptureFiles::Write(picture, nowhere, QStringLiteral("png")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(nowhere));
    // The folder exists this time, so the error can only be about the format.
    EXPECT_FALSE(CaptureFiles::Write(picture, dir.filePath("w.xyz"), "xyz").isEmpty());
}

TEST_F(CaptureTest, HalvingDropsTheFractionAndKeepsWhatItCannotHalve) {
    const QString wide = dir.filePath(QStringLiteral("wide.png"));
    // Both sides are odd, to show the rounding: 1001 / 2 = 500.5 becomes 500 and 301 / 2 = 150.5
    // becomes 150.
    ASSERT_TRUE(Coordinates(1001, 301).save(wide));
    // The returned path is the one passed in: the picture is halved in place.
    EXPECT_EQ(CaptureFiles::Halve(wide), wide);
    EXPECT_EQ(QImage(wide).size(), QSize(500, 150));

    const QString gif = dir.filePath(QStringLiteral("g.gif"));
    ASSERT_EQ(CaptureFiles::Write(Coordinates(64, 32), gif, QStringLiteral("gif")), QString());
    EXPECT_EQ(CaptureFiles::Halve(gif), gif);
    EXPECT_EQ(ImageFiles::UprightSize(gif), QSize(32, 16));
    // The halved file has to be a GIF again, not another format under the old name.
    EXPECT_TRUE(TestFiles::Read(gif).startsWith("GIF8"));

    // A PDF and a file that is no picture stay as they are.
    const QString pdf = dir.filePath(QStringLiteral("p.pdf"));
    ASSERT_EQ(CaptureFiles::Write(Coordinates(100, 50), pdf, QStringLiteral("pdf")), QString());
    // Kept to compare byte for byte, since a file that was merely written anew could still show
    // the same size.
    const QByteArray pdfBytes = TestFiles::Read(pdf);
    EXPECT_EQ(CaptureFiles::Halve(pdf), pdf);
    EXPECT_EQ(TestFiles::Read(pdf), pdfBytes);
    const QString junk = TestFiles::Write(dir.filePath(QStringLiteral("j.png")), "not a picture");
    // The path comes back here too, so the return value does not tell a caller whether anything
    // was halved.
    EXPECT_EQ(CaptureFiles::Halve(junk), junk);
    EXPECT_EQ(TestFiles::Read(junk), QByteArray("not a picture"));
}

TEST_F(CaptureTest, AFullScreenCaptureIsWrittenAndHalvedWhenAsked) {
    // Both rounds write to the same path. The unhalved capture comes first and the halved one
    // replaces it.
    for (const bool halve : {false, true}) {
        auto request = Request(CaptureRules::Kind::FullScreen, QStringLiteral("png"));
        request.Decision.Halve = halve;
        CaptureEnding ending;
        ScreenCapture::Start(request, Environment(), ending.Done());
        // Never from within the call.
        EXPECT_FALSE(ending.File);
        ASSERT_TRUE(ending.Wait());
        ASSERT_EQ(*ending.File, request.File);
        // The screen size is in device-independent pixels; times the pixel ratio it gives the
        // pixels that are really captured.
        const QSize screen = QGuiApplication::primaryScreen()->size() *
                             QGuiApplication::primaryScreen()->devicePixelRatio();
        // Integer division drops the fraction just as the halving does: a screen 801 pixels wide
        // would give 400.
        EXPECT_EQ(QImage(request.File).width(), halve ? screen.width() / 2 : screen.width());
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(' ').toStdString();
}

TEST_F(CaptureTest, AFailedWriteIsShownAndGivesNoFile) {
    auto request = Request(CaptureRules::Kind::FullScreen, QStringLiteral("png"));
    // The folder "gone" is never made, so the grab succeeds and the write is what fails.
    request.File = dir.filePath(QStringLiteral("gone/capture.png"));
    CaptureEnding ending;
    ScreenCapture::Start(request, Environment(), ending.Done());
    ASSERT_TRUE(ending.Wait());
    // The callback still runs after a failure, so a caller waiting for the end is not left
    // hanging.
    EXPECT_EQ(*ending.File, QString());
    ASSERT_EQ(errors.size(), 1);
    // The message has a "[_1]" placeholder that is filled in when it is shown, so only the text in
    // front of it can be compared.
    EXPECT_TRUE(errors.first().startsWith(
        AppTexts::kErrorCaptureWrite().left(AppTexts::kErrorCaptureWrite().indexOf("[_1]"))))
        << errors.first().toStdString();
}

TEST_F(CaptureTest, TheSettingsCaptureMinimisesByTheSettingsAndNamesItsFile) {
    // These settings live on `app` itself, switches included as the text "true" or "false". The
    // last line of the test assigns default settings over them, so they do not carry on into later
    // use.
    app->CaptureMode = QStringLiteral("fullscreen");
    app->CaptureHideMe = QStringLiteral("true");
    app->CaptureBasename = QStringLiteral("shot");
    app->CaptureAddTS = QStringLiteral("false");
    app->CaptureFormat = QStringLiteral("png");
    QWidget window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    CaptureEnding ending;
    app->GetCapture(&window, ending.Done());
    ASSERT_TRUE(ending.Wait());
    ASSERT_FALSE(ending.File->isEmpty());
    // With the time stamp off, the name is exactly the base name and the extension of the format.
    EXPECT_EQ(QFileInfo(*ending.File).fileName(), QStringLiteral("shot.png"));
    EXPECT_TRUE(ending.File->startsWith(app->GetWorkingDir() + QStringLiteral("/screencapture/")));
    EXPECT_TRUE(QFileInfo::exists(*ending.File));
    // The window is still minimised once the capture has ended; nothing brings it back.
    EXPECT_TRUE(window.isMinimized());
    // The next capture has a folder of its own.
    const QString item = app->GetCaptureItem();
    // The base name is fixed here, so two captures would both be called shot.png; separate folders
    // keep the later one from overwriting the earlier.
    EXPECT_NE(QFileInfo(item).absolutePath(), QFileInfo(*ending.File).absolutePath());
    app->CaptureHideMe = QStringLiteral("false");
    // Undoes the first capture's minimising. Otherwise the check after the second capture would
    // see the old state.
    window.showNormal();
    CaptureEnding second;
    app->GetCapture(&window, second.Done());
    ASSERT_TRUE(second.Wait());
    EXPECT_FALSE(window.isMinimized());
    *static_cast<AppSettings*>(app) = AppSettings();
}

// ---- The screenshot portal on a private bus ----

// A private session bus (dbus-daemon) for the time of a test.
class PrivateBus {
public:
    // Does not report failure itself: if the program is not found, does not start or prints
    // nothing, Address stays empty, and the user of the class has to check that.
    PrivateBus() {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (program.isEmpty())
            return;
        // Without forking, the daemon stays a child of this process, which the destructor can then
        // end. It prints its address on standard output, the only way the tests learn where to
        // connect.
        mDaemon.start(program, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                QStringLiteral("--nopidfile"), QStringLiteral("--print-address")});
        if (!mDaemon.waitForStarted(5000))
            return;
        QByteArray line;
        // Waits at most 100 times 100 ms, about ten seconds, and stops at the first newline. The
        // address may arrive in pieces, so they are collected until the line is whole.
        for (int i = 0; i < 100 && !line.contains('\n'); ++i) {
            mDaemon.waitForReadyRead(100);
            line += mDaemon.readAllStandardOutput();
        }
        Address = QString::fromUtf8(line).trimmed();
    }
    // The connections are closed before the daemon goes. Qt keeps them in a process-wide list by
    // name, so closing them also lets the next test use the same names for a new bus.
    ~PrivateBus() {
        for (const QString& name : mNames)
            QDBusConnection::disconnectFromBus(name);
        if (mDaemon.state() != QProcess::NotRunning) {
            mDaemon.terminate();
            // Asks first and gives the daemon three seconds before killing it; the wait after that
            // lets the process be reaped before QProcess is destroyed.
            if (!mDaemon.waitForFinished(3000))
                mDaemon.kill();
            mDaemon.waitForFinished(3000);
        }
    }
    // Each name gets a connection of its own, so the bus sees the callers as separate peers
    // although they share one process.
    QDBusConnection Connect(const QString& name) {
        mNames << name;
        return QDBusConnection::connectToBus(Address, name);
    }
    // Empty for as long as there is no usable bus.
    QString Address;

private:
    QProcess mDaemon;
    QStringList mNames;
};

// The portal: answers Screenshot with the request path of the caller's token
// and then sends the Response it is told to.
class FakePortal : public QObject {
    Q_OBJECT
public:
    FakePortal(QDBusConnection bus) : mBus(bus) {}
    // The first argument of the signal. The default 0 stands for a picture taken, and the tests
    // set 1 for a cancel.
    uint Response = 0;
    // The second argument, with the picture's address under "uri". Both are read when the timer
    // fires, not when the call arrives.
    QVariantMap Results;
    int DelayMs = 20;
    QList<QVariantMap> Calls;

public slots:
    // Qt fills in the trailing QDBusMessage from the incoming call; it is not an argument the
    // caller sends. It is needed here for the caller's bus name.
    QDBusObjectPath Screenshot(const QString&, const QVariantMap& options,
                               const QDBusMessage& message) {
        Calls << options;
        // Built by the same function the tests use, from the caller's bus name and its token, so
        // that the answer goes out on the path for this one request.
        const QString path = PortalScreenshot::RequestPath(
            message.service(), options.value(QStringLiteral("handle_token")).toString());
        // Sent from a timer so that the method's own reply leaves first. With `this` as context, a
        // portal that is destroyed early sends nothing.
        QTimer::singleShot(DelayMs, this, [this, path] {
            // The path differs for each request and no object is registered there, so the signal
            // is put together by hand.
            QDBusMessage signal = QDBusMessage::createSignal(
                path, PortalScreenshot::kRequestInterface, QStringLiteral("Response"));
            signal << Response << Results;
            mBus.send(signal);
        });
        return QDBusObjectPath(path);
    }

private:
    QDBusConnection mBus;
};

// Adds a private bus with two peers to the capture fixture: `client` for the code being tested and
// `portalSide` for the fake. Serving the portal is a separate step, so a test can also run without
// one.
class PortalTest : public CaptureTest {
protected:
    // Declared first and so destroyed last: the portal and the connection handles go before the
    // bus closes its connections and ends the daemon.
    PrivateBus bus;
    // Optional because QDBusConnection has no default constructor and the address is known only
    // once the bus runs.
    std::optional<QDBusConnection> client;
    std::optional<QDBusConnection> portalSide;
    std::unique_ptr<FakePortal> portal;

    void SetUp() override {
        CaptureTest::SetUp();
        // Skipping in SetUp keeps the test body from running, which matters because Environment()
        // dereferences `client`.
        if (bus.Address.isEmpty())
            GTEST_SKIP() << "no dbus-daemon";
        client = bus.Connect(QStringLiteral("client"));
        ASSERT_TRUE(client->isConnected());
    }
    void ServePortal() {
        portalSide = bus.Connect(QStringLiteral("portal"));
        portal = std::make_unique<FakePortal>(*portalSide);
        // The object is registered before the service name, so whoever finds the name can already
        // call the object.
        ASSERT_TRUE(portalSide->registerObject(PortalScreenshot::kPath,
                                               PortalScreenshot::kInterface, portal.get(),
                                               QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(portalSide->registerService(PortalScreenshot::kService));
    }
    // Hides the base version rather than overriding it. It keeps the error hook and changes only
    // the backend and the bus.
    ScreenCapture::Environment Environment() {
        auto environment = CaptureTest::Environment();
        environment.Backend = CaptureRules::Backend::Portal;
        environment.Bus = *client;
        return environment;
    }
};

TEST_F(PortalTest, ATakenPictureIsCopiedInTheCaptureFormat) {
    ServePortal();
    const QString portalFile = dir.filePath(QStringLiteral("Screenshot.png"));
    ASSERT_TRUE(Coordinates(90, 60).save(portalFile));
    const QByteArray portalBytes = TestFiles::Read(portalFile);
    portal->Results.insert(QStringLiteral("uri"), QUrl::fromLocalFile(portalFile).toString());
    // The order counts: the recorded calls are checked by index below, the selection first.
    for (const auto kind : {CaptureRules::Kind::Selection, CaptureRules::Kind::FullScreen}) {
        // The portal hands over a PNG while the request wants JPEG, so a plain copy of the file
        // would fail the check of the first bytes.
        auto request = Request(kind, QStringLiteral("jpeg"));
        CaptureEnding ending;
        ScreenCapture::Start(request, Environment(), ending.Done());
        ASSERT_TRUE(ending.Wait());
        ASSERT_EQ(*ending.File, request.File);
        EXPECT_TRUE(TestFiles::Read(request.File).startsWith("\xFF\xD8"));
        EXPECT_EQ(QImage(request.File).size(), QSize(90, 60));
    }
    // Interactive for a selection, not for the whole screen; a token each time.
    ASSERT_EQ(portal->Calls.size(), 2);
    EXPECT_TRUE(portal->Calls.at(0).value(QStringLiteral("interactive")).toBool());
    EXPECT_FALSE(portal->Calls.at(1).value(QStringLiteral("interactive")).toBool());
    // The token is part of the request path, so different tokens keep the answer to one request
    // from being taken for another's.
    EXPECT_NE(portal->Calls.at(0).value(QStringLiteral("handle_token")),
              portal->Calls.at(1).value(QStringLiteral("handle_token")));
    // The portal's own file is left alone.
    EXPECT_EQ(TestFiles::Read(portalFile), portalBytes);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(PortalTest, ACancelGivesNoneAndSaysNothing) {
    ServePortal();
    portal->Response = 1;
    auto request = Request(CaptureRules::Kind::Selection, QStringLiteral("png"));
    CaptureEnding ending;
    ScreenCapture::Start(request, Environment(), ending.Done());
    ASSERT_TRUE(ending.Wait());
    EXPECT_EQ(*ending.File, QString());
    EXPECT_FALSE(QFileInfo::exists(request.File));
    // A cancel is the user's own choice, so it ends the capture with no message.
    EXPECT_TRUE(errors.isEmpty());
}

// ServePortal is not called, so the test puts no portal on the bus. Unlike a cancel, this has to
// give a message, and exactly one.
TEST_F(PortalTest, NoPortalIsSaid) {
    auto request = Request(CaptureRules::Kind::Selection, QStringLiteral("png"));
    CaptureEnding ending;
    ScreenCapture::Start(request, Environment(), ending.Done());
    ASSERT_TRUE(ending.Wait());
    EXPECT_EQ(*ending.File, QString());
    EXPECT_EQ(errors, QStringList{AppTexts::kErrorCaptureNoPortal()});
}

TEST_F(PortalTest, OnlyThePortalItselfCanAnswer) {
    ServePortal();
    // The portal answers late, a cancel; another peer on the bus answers first,
    // naming a file of the user's.
    portal->Response = 1;
    // Long enough for the other peer to send its signal before the real answer goes out.
    portal->DelayMs = 400;
    const QString secret = TestFiles::Write(dir.filePath(QStringLiteral("secret.png")), "x");
    auto intruder = bus.Connect(QStringLiteral("intruder"));
    // Used directly, without ScreenCapture, because the outcome itself is what has to be seen.
    PortalScreenshot screenshot(*client);
    std::optional<PortalScreenshot::Outcome> outcome;
    QObject::connect(&screenshot, &PortalScreenshot::Finished,
                     [&](PortalScreenshot::Outcome o, const QString&) { outcome = o; });
    screenshot.Start(true);
    // The token is known only once the portal has received the call, and the path below depends on
    // it.
    ASSERT_TRUE(WaitForEqual([&] { return portal->Calls.size(); }, 1))
        << "portal calls: the screenshot request";
    // The same path the client listens on. The other signal therefore matches in path, interface
    // and name, and differs only in its sender.
    const QString path = PortalScreenshot::RequestPath(
        client->baseService(), portal->Calls.first().value("handle_token").toString());
    QDBusMessage fake =
        QDBusMessage::createSignal(path, PortalScreenshot::kRequestInterface, "Response");
    // The 0 says that a picture was taken. Had it been accepted, the outcome would have been set
    // at once and not be a cancel.
    fake << uint(0) << QVariantMap{{QStringLiteral("uri"), QUrl::fromLocalFile(secret).toString()}};
    intruder.send(fake);
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }))
        << "the forged answer never ended the screenshot";
    // Only the portal sends a cancel, so this outcome shows that the client passed over the first
    // signal and went on waiting.
    EXPECT_EQ(*outcome, PortalScreenshot::Outcome::Cancelled);
}

} // namespace

#include "CaptureTest.moc"
