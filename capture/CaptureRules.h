#pragma once

#include <QDateTime>
#include <QString>

// What a screen capture is, decided before any screen is touched: the kind of
// capture from the modifier keys and the settings, the capture file's name and
// place, and which way the screen is read on this desktop. Plain functions, no
// windows.
namespace CaptureRules {

enum class Kind {
    Selection,  // the user drags a rectangle
    Window,     // the user picks one window
    FullScreen, // the primary screen
};

// The modifier keys that count, read when the capture is asked for.
struct Keys {
    bool Shift = false;
    bool Command = false; // Ctrl
    bool Option = false;  // Alt
};

// The capture settings or the Capture panel's controls, as texts compared
// ignoring case ("true" is on, anything else off).
struct Settings {
    QString Format = QStringLiteral("png");
    QString Mode = QStringLiteral("Selection"); // "selection", "object", else the whole screen
    QString Basename = QStringLiteral("screen");
    QString AddTS = QStringLiteral("true");
    QString WithDontShadow;
    QString HideMe = QStringLiteral("true");
    QString Resize = QStringLiteral("false");
};

struct Decision {
    Kind Mode = Kind::Selection;
    bool Minimise = false;
    bool NoShadow = false; // kept for window captures; the X11 grab has no shadow to leave out
    bool Halve = false;
};

bool IsOn(const QString& setting);

// The capture settings' decision. Shift and Command together take the whole
// screen, Shift alone a selection; otherwise the mode setting decides and
// Hide Me minimises the window. Command alone counts for nothing here, since
// the capture command's shortcut holds it: a window is picked by Command held
// at the click on the selection overlay. Option always minimises.
Decision Decide(const Keys& keys, const Settings& settings);

// The Capture panel's decision: its controls alone, no keys.
Decision DecidePanel(const Settings& controls);

// The capture file's name: the base name, "-" and the 14-character time stamp
// (yyyyMMddhhmmss, local time) when the time stamp is on, "." and the format.
// "/" and NUL in the base name become "_".
QString FileName(const Settings& settings, const QDateTime& localNow);

// A new capture file in `captureFolder` (the working folder's "screencapture"
// folder): a unique folder of its own is made (128 random bits and the
// seconds since 1904, never one that exists) and the file's path returned; the
// file is not made. Empty when the folders cannot be made or the name would
// leave the unique folder ("." or "..").
QString NewCaptureFile(const QString& captureFolder, const Settings& settings,
                       const QDateTime& localNow);

// How the screen is read.
enum class Backend {
    Grab,   // QScreen::grabWindow and our own overlay (X11, and the test platforms)
    Portal, // the desktop's screenshot portal (Wayland, and X11 clients in a Wayland session)
};
Backend ChooseBackend(const QString& platformName, const QString& sessionType);

// The format word as a file extension and writer name, lower case: png, jpeg,
// gif or pdf; any other word is kept as it is.
QString FormatWord(const QString& format);

} // namespace CaptureRules
