#pragma once

#include "app/EntryPoints.h"
#include "capture/CaptureRules.h"

#include <QDBusConnection>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

// One screen capture from start to file: minimise the window when asked (and
// wait until it is off the screen), read the screen the way this desktop
// allows (our overlay over a frozen grab, or the screenshot portal), write the
// capture file in its format, halve it when asked, and hand the file on.
namespace ScreenCapture {

struct Request {
    CaptureRules::Decision Decision;
    QString File;             // the capture file to write (made by CaptureRules::NewCaptureFile)
    QString Format;           // png, jpeg, gif or pdf
    QPointer<QWidget> Window; // minimised when the decision asks; also the message parent
};

// What a capture is run with; tests replace the parts that need a desktop.
struct Environment {
    CaptureRules::Backend Backend = CaptureRules::Backend::Grab;
    // The bus of the screenshot portal (the session bus; none for the grab).
    QDBusConnection Bus = QDBusConnection(QString());
    // Shows the reason of a failure over the window (a cancel shows nothing).
    std::function<void(QWidget* parent, const QString& message)> ShowError;
    // Called with the overlay once it is up (tests and the benchmark drive it).
    std::function<void(QObject* overlay)> OverlayShown;
};

// The environment of this desktop: the backend by the platform and the
// session type, the session bus, App::MessageBox for failures.
Environment DesktopEnvironment();

// Starts the capture and returns at once. `done` is called once, from the
// event loop, with the capture file, or an empty text when none came.
void Start(const Request& request, CaptureDone done);
void Start(const Request& request, const Environment& environment, CaptureDone done);

// The settings-driven capture of App::GetCapture: the decision from the
// capture settings and the keys held now, a new file in the working folder's
// "screencapture" folder.
void GetCapture(QWidget* window, CaptureDone done);
// A new capture file for the capture settings (App::GetCaptureItem).
QString GetCaptureItem();
// The working folder's "screencapture" folder.
QString CaptureFolder();

// What the completion of a capture's upload says: each uploaded file by its
// name on the server and its address (thumbnails with their files), and that
// the markup went to the clipboard when it did. Empty for no file record.
QString UploadedText(const QStringList& records, bool markupCopied);

// The modifier keys as they count for a capture (Ctrl is Command, Alt Option).
CaptureRules::Keys KeysOf(Qt::KeyboardModifiers modifiers);

} // namespace ScreenCapture
