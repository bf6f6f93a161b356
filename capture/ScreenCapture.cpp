/*
 * Carries a screen capture from the request to the written file. GetCapture reads the keys and
 * settings, reserves the file's path and passes a Request to Start, which sets a CaptureRun going.
 * The run may first hide the window, then reads the screen by a direct grab, the overlay or the
 * portal, and writes the picture. Success, cancelling and failure all meet in End, which hands the
 * caller the file's path or an empty string. UploadedText stands apart: it words the message about
 * files already uploaded.
 */
#include "capture/ScreenCapture.h"

#include "app/App.h"
#include "capture/CaptureFiles.h"
#include "capture/CaptureOverlay.h"
#include "capture/PortalScreenshot.h"
#include "capture/X11Windows.h"
#include "platform/ImageFiles.h"
#include "texts/AppTexts.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace ScreenCapture {

namespace {

// How long a minimised window may take to leave the screen, and the frame
// allowed after it so that the screen shows what lies below.
constexpr int kMinimiseWaitMs = 500;
constexpr int kMinimisePollMs = 10;
constexpr int kOneFrameMs = 40;

// One capture, alive from Start until it has called `done`.
class CaptureRun : public QObject {
public:
    // The run has no parent and is deleted by its own End, so each new way through it must lead to
    // End or Fail; otherwise the object stays and the caller waits for good.
    CaptureRun(const Request& request, const Environment& environment, CaptureDone done)
        : mRequest(request), mEnvironment(environment), mDone(std::move(done)) {}

    // Both branches reach Read through a timer, so `done` is never called before Start has
    // returned.
    void Begin() {
        if (mRequest.Decision.Minimise && mRequest.Window) {
            // On X11 the window manager is asked to minimise the window and
            // nothing more (see X11Windows::Iconify); it stays maximised.
            QWindow* handle = mRequest.Window->windowHandle();
            // showMinimized is the fallback for a window without a visible native handle, or one
            // that Iconify did not take.
            if (!handle || !handle->isVisible() ||
                !X11Windows::Iconify(std::uint32_t(handle->winId())))
                mRequest.Window->showMinimized();
            mClock.start();
            WaitUntilHidden();
            return;
        }
        QTimer::singleShot(0, this, [this] { Read(); });
    }

private:
    void WaitUntilHidden() {
        // Without a window or a native handle, `shown` is false and the wait ends at once.
        QWindow* handle = mRequest.Window ? mRequest.Window->windowHandle() : nullptr;
        // The window is off the screen once it is not exposed and the window
        // manager no longer shows its frame (it may animate the minimising).
        const bool shown = handle && (handle->isExposed() ||
                                      X11Windows::FrameShown(std::uint32_t(handle->winId())));
        if (shown && mClock.elapsed() < kMinimiseWaitMs) {
            QTimer::singleShot(kMinimisePollMs, this, [this] { WaitUntilHidden(); });
            return;
        }
        // Also reached when the time runs out: a window that will not go away delays the capture
        // by about half a second but does not stop it.
        QTimer::singleShot(kOneFrameMs, this, [this] { Read(); });
    }

    void Read() {
        if (mEnvironment.Backend == CaptureRules::Backend::Portal) {
            ReadThroughPortal();
            return;
        }
        QScreen* primary = QGuiApplication::primaryScreen();
        if (!primary) {
            Fail(AppTexts::kErrorCaptureFailed());
            return;
        }
        if (mRequest.Decision.Mode == CaptureRules::Kind::FullScreen) {
            QImage image = primary->grabWindow(0).toImage();
            // From here on the picture counts in plain pixels: a grab of 800 x 600 logical at
            // ratio 2 is an image of 1600 x 1200. The call does nothing on a null image, so the
            // test can follow it.
            image.setDevicePixelRatio(1);
            if (image.isNull()) {
                Fail(AppTexts::kErrorCaptureFailed());
                return;
            }
            Save(image);
            return;
        }
        QList<CaptureOverlay::ScreenGrab> grabs;
        for (QScreen* screen : QGuiApplication::screens()) {
            QPixmap pixels = screen->grabWindow(0);
            // A screen that gives no picture is left out and gets no overlay window; the capture
            // fails only when no screen gave one.
            if (pixels.isNull())
                continue;
            grabs << CaptureOverlay::ScreenGrab{screen, screen->geometry(), pixels};
        }
        if (grabs.isEmpty()) {
            Fail(AppTexts::kErrorCaptureFailed());
            return;
        }
        QList<QRect> windows;
        // A selection takes a window too, on a click with Ctrl held.
        if (mRequest.Decision.Mode != CaptureRules::Kind::FullScreen) {
            // The window manager's rectangles are in device pixels.
            const qreal ratio = primary->devicePixelRatio();
            // The top-first order is kept, as WindowAt relies on it. The division is done in
            // floating point and toAlignedRect rounds outwards, so no edge of a window is lost: at
            // ratio 2 a frame at 200,100 of 801 x 600 becomes 100,50 of 401 x 300.
            for (const X11Windows::ShownWindow& window : X11Windows::ShownWindowsTopFirst()) {
                const QRectF frame = window.Frame;
                windows << QRectF(frame.topLeft() / ratio, frame.size() / ratio).toAlignedRect();
            }
        }
        // As a child of the run the overlay goes when the run is deleted. Its signals are
        // connected before Show, so an early answer is not missed.
        auto* overlay = new CaptureOverlay::Overlay(grabs, mRequest.Decision.Mode, windows, this);
        connect(overlay, &CaptureOverlay::Overlay::Taken, this,
                [this](const QImage& image) { Save(image); });
        // Cancelling is no error: the caller gets an empty path and no message is shown.
        connect(overlay, &CaptureOverlay::Overlay::Cancelled, this, [this] { End(QString()); });
        overlay->Show();
        if (mEnvironment.OverlayShown)
            mEnvironment.OverlayShown(overlay);
    }

    void ReadThroughPortal() {
        auto* portal = new PortalScreenshot(mEnvironment.Bus, this);
        // Connected before Start, since Start emits Finished straight away when the bus is not
        // connected.
        connect(portal, &PortalScreenshot::Finished, this,
                [this](PortalScreenshot::Outcome outcome, const QString& file) {
                    switch (outcome) {
                    case PortalScreenshot::Outcome::Taken: {
                        // The portal's file stays where it is; ours is a copy in
                        // the capture's format.
                        const QImage image = ImageFiles::ReadUpright(file);
                        if (image.isNull())
                            Fail(AppTexts::kErrorCaptureFailed());
                        else
                            Save(image);
                        return;
                    }
                    case PortalScreenshot::Outcome::Cancelled:
                        End(QString());
                        return;
                    case PortalScreenshot::Outcome::NoPortal:
                        Fail(AppTexts::kErrorCaptureNoPortal());
                        return;
                    case PortalScreenshot::Outcome::Failed:
                        Fail(AppTexts::kErrorCaptureFailed());
                        return;
                    }
                });
        QString parent;
        // winId is an X11 window id only on the xcb platform, and a minimised window is no use as
        // a parent for the portal's dialog. The id goes in as hex, so 255 gives "x11:ff"; in other
        // cases the parent stays empty.
        if (mRequest.Window && !mRequest.Decision.Minimise &&
            QGuiApplication::platformName() == QLatin1String("xcb"))
            parent = QStringLiteral("x11:%1").arg(quint64(mRequest.Window->winId()), 0, 16);
        // A selection and a window capture are the same to the portal: both ask it to let the user
        // choose.
        portal->Start(mRequest.Decision.Mode != CaptureRules::Kind::FullScreen, parent);
    }

    void Save(const QImage& image) {
        // Write answers with an error text, empty on success; that text fills the "[_1]" of the
        // message.
        const QString error = CaptureFiles::Write(image, mRequest.File, mRequest.Format);
        if (!error.isEmpty()) {
            Fail(AppTexts::kErrorCaptureWrite().replace(QLatin1String("[_1]"), error));
            return;
        }
        QString file = mRequest.File;
        if (mRequest.Decision.Halve)
            file = CaptureFiles::Halve(file);
        End(file);
    }

    // The single end of a run; later calls do nothing. deleteLater is used because End runs inside
    // signals sent by the run's own children, the overlay or the portal, which a plain delete
    // would destroy while they are still emitting.
    void End(const QString& file) {
        if (mEnded)
            return;
        mEnded = true;
        deleteLater();
        if (mDone)
            mDone(file);
    }

    // Calls `done` through End before showing the message, so the caller can bring its window back
    // first. The parent and the function are copied beforehand, so nothing is read from the run
    // after End; the QPointer turns null if `done` destroys the window.
    void Fail(const QString& message) {
        if (mEnded)
            return;
        const QPointer<QWidget> parent = mRequest.Window;
        const auto showError = mEnvironment.ShowError;
        End(QString());
        if (showError)
            showError(parent, message);
    }

    Request mRequest;
    Environment mEnvironment;
    CaptureDone mDone;
    // Started when the minimising is asked for; WaitUntilHidden measures its limit from there.
    QElapsedTimer mClock;
    bool mEnded = false;
};

} // namespace

Environment DesktopEnvironment() {
    Environment environment;
    // When the variable is not set its text is empty, and the platform name alone decides.
    environment.Backend = CaptureRules::ChooseBackend(QGuiApplication::platformName(),
                                                      qEnvironmentVariable("XDG_SESSION_TYPE"));
    // Only the portal needs the session bus; the grab never waits for one.
    if (environment.Backend == CaptureRules::Backend::Portal)
        environment.Bus = QDBusConnection::sessionBus();
    // Without an App object the error is not shown; the caller still learns of the failure from
    // the empty path.
    environment.ShowError = [](QWidget* parent, const QString& message) {
        if (class App* app = App())
            app->MessageBox(parent, message, false, QString(), QStringLiteral("OK"),
                            QStringLiteral("Cancel"), QString(), QStringLiteral("Caution"));
    };
    return environment;
}

void Start(const Request& request, CaptureDone done) {
    Start(request, DesktopEnvironment(), std::move(done));
}

void Start(const Request& request, const Environment& environment, CaptureDone done) {
    auto* run = new CaptureRun(request, environment, std::move(done));
    run->Begin();
}

// Each record is the JSON text of one upload. A text that is no JSON object parses to an empty one
// and adds nothing. A file with a thumbnail gives two sentences, the file's first. When no asset
// is named the result is empty, even if markup was copied.
QString UploadedText(const QStringList& records, bool markupCopied) {
    QStringList sentences;
    // One uploaded asset: the name the server gave it (else the local name) and its address.
    auto name = [&](const QJsonObject& asset) {
        const QString url = asset.value(QLatin1String("url")).toString();
        // This also covers a record without a thumbnail, whose missing value becomes an empty
        // object.
        if (url.isEmpty())
            return;
        QString name = asset.value(QLatin1String("filename")).toString();
        if (name.isEmpty())
            name = QFileInfo(asset.value(QLatin1String("localpath")).toString()).fileName();
        sentences << App::Translate(AppTexts::kMessageCaptureUploaded(), name, url);
    };
    for (const QString& text : records) {
        const QJsonObject record = QJsonDocument::fromJson(text.toUtf8()).object();
        if (record.contains(QLatin1String("original")))
            continue; // a thumbnail without its file: the file's record names both
        name(record);
        name(record.value(QLatin1String("thumbnail")).toObject());
    }
    if (sentences.isEmpty())
        return QString();
    if (markupCopied)
        sentences << AppTexts::kMessageCaptureMarkup();
    return sentences.join(QLatin1Char(' '));
}

CaptureRules::Keys KeysOf(Qt::KeyboardModifiers modifiers) {
    CaptureRules::Keys keys;
    keys.Shift = modifiers.testFlag(Qt::ShiftModifier);
    keys.Command = modifiers.testFlag(Qt::ControlModifier);
    keys.Option = modifiers.testFlag(Qt::AltModifier);
    return keys;
}

namespace {

// The texts are read afresh at each call, so a changed setting counts from the next capture.
CaptureRules::Settings CaptureSettings(const class App& app) {
    CaptureRules::Settings settings;
    settings.Format = app.CaptureFormat;
    settings.Mode = app.CaptureMode;
    settings.Basename = app.CaptureBasename;
    settings.AddTS = app.CaptureAddTS;
    settings.WithDontShadow = app.CaptureWithDontShadow;
    settings.HideMe = app.CaptureHideMe;
    settings.Resize = app.CaptureResize;
    return settings;
}

} // namespace

QString CaptureFolder() {
    class App* app = App();
    if (!app)
        return QString();
    try {
        return app->GetWorkingDir() + QStringLiteral("/screencapture");
    } catch (const std::exception&) {
        return QString(); // the working folder cannot be made
    }
}

// More than a getter: each successful call makes another unique folder on disk.
QString GetCaptureItem() {
    class App* app = App();
    if (!app)
        return QString();
    return CaptureRules::NewCaptureFile(CaptureFolder(), CaptureSettings(*app), App::CurrentTime());
}

// The keys are asked for at once, before any waiting, so the user may let go of them while the
// window minimises. queryKeyboardModifiers reads their present state rather than that of the last
// event.
void GetCapture(QWidget* window, CaptureDone done) {
    class App* app = App();
    const Environment environment = DesktopEnvironment();
    const CaptureRules::Keys keys = KeysOf(QGuiApplication::queryKeyboardModifiers());
    Request request;
    request.Window = window;
    if (app) {
        const CaptureRules::Settings settings = CaptureSettings(*app);
        request.Decision = CaptureRules::Decide(keys, settings);
        request.Format = settings.Format;
        // The path is reserved before the window is hidden or the screen read, so a folder that
        // cannot be made is reported without disturbing the desktop. Without an App object it
        // stays empty and takes the same way out.
        request.File = GetCaptureItem();
    }
    if (request.File.isEmpty()) {
        // No place to write to: say so once the caller has its window back.
        QTimer::singleShot(0, qApp,
                           [window = QPointer<QWidget>(window), environment, done = std::move(done),
                            folder = CaptureFolder()] {
                               // The same order as in Fail: first the caller, then the message.
                               // The window is held by a QPointer, as it may be destroyed before
                               // the timer fires.
                               if (done)
                                   done(QString());
                               if (environment.ShowError)
                                   environment.ShowError(window,
                                                         AppTexts::kErrorCaptureWrite().replace(
                                                             QLatin1String("[_1]"), folder));
                           });
        return;
    }
    Start(request, environment, std::move(done));
}

} // namespace ScreenCapture
