#pragma once

#include <QWidget>

class ProgressWheel;
class QLabel;
class QProgressBar;

// The upload display of a run of handed-over files, apart from the settings
// window. The drop box shows a run only while the settings window is on the
// screen at its Upload panel, and files are handed over whatever window is in
// front: then this small window shows what the drop box would, in the same
// controls (the turning wheel, the status line "Uploading [name] ...", and
// the bar, which moves once a run has six files or more) from the start of
// the run to its end, where the run's usual sign (a notification or a
// message) takes over.
//
// It never takes the focus: typing goes on in the window in front. Closing it
// hides the display only; the run goes on. It is no window of its own for
// the program: it keeps no menu bar, is not counted among the open windows
// and no message is shown over it.
class UploadProgressWindow : public QWidget {
    Q_OBJECT
public:
    UploadProgressWindow();

    // The one display, made on first use. It outlives the settings window,
    // so a run goes on showing itself when that window closes; it goes when
    // the application quits.
    static UploadProgressWindow* Shared();
    // The display when it has been made, else null.
    static UploadProgressWindow* Existing();

    // Shows the display at the start of a run: the status "Uploading...", a
    // bar without a known end, centred over the window in front (or on the
    // screen).
    void Begin();
    void SetStatus(const QString& text);
    void SetProgressMaximum(int maximum);
    void SetProgressValue(int value);
    // Hides the display and resets it.
    void End();

    ProgressWheel* Wheel() const { return mWheel; }
    QLabel* StatusLabel() const { return mStatus; }
    QProgressBar* Progress() const { return mProgress; }

private:
    ProgressWheel* mWheel = nullptr;
    QLabel* mStatus = nullptr;
    QProgressBar* mProgress = nullptr;
};
