/*
 * Shows upload progress in a small floating window of its own, for runs without the settings
 * window. Shared creates the single instance on demand, while Existing just looks it up, so
 * feedback arriving without a window creates none. Begin resets, places and shows it, the setters
 * update it during the run, and End hides it and restores the resting state. The instance lives
 * until the application quits.
 */
#include "preferences/UploadProgressWindow.h"

#include "app/App.h"
#include "preferences/Preferences.h"
#include "texts/AppTexts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

UploadProgressWindow::UploadProgressWindow() : QWidget(nullptr) {
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    // Together with the flag that refuses focus, this lets the window appear on top without taking
    // the keyboard from the window the user is working in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(AppTexts::kLabelUploadingDefault());
    if (class App* app = App())
        app->SetWindowRole(this, WindowRole::Service);

    mWheel = new ProgressWheel(this);
    mWheel->setFixedSize(33, 33);
    mWheel->setEnabled(false);
    mStatus = new QLabel(AppTexts::kLabelUploadingDefault(), this);
    mStatus->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // As plain text, a status containing characters such as "<" is shown literally instead of
    // being read as markup.
    mStatus->setTextFormat(Qt::PlainText);
    mStatus->setTextInteractionFlags(Qt::NoTextInteraction);
    PreferencesLook::MakeGrey(mStatus);
    mProgress = PreferencesLook::NewBusyBar(this);
    mProgress->setVisible(true);

    // The drop box's order: the wheel above, the status line, the bar.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 18);
    column->setSpacing(6);
    auto* wheelRow = new QHBoxLayout();
    wheelRow->addStretch();
    wheelRow->addWidget(mWheel);
    wheelRow->addStretch();
    column->addLayout(wheelRow);
    column->addWidget(mStatus);
    column->addWidget(mProgress);
    setFixedWidth(420);
}

namespace {
UploadProgressWindow* gShared = nullptr;
} // namespace

UploadProgressWindow* UploadProgressWindow::Shared() {
    // A widget cannot be made without an application object, so before that exists the result is
    // null and callers must allow for it.
    if (!gShared && QCoreApplication::instance()) {
        gShared = new UploadProgressWindow();
        // The window has no parent to delete it and must go before the application object does.
        // Clearing the pointer makes later lookups return null.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
            delete gShared;
            gShared = nullptr;
        });
    }
    return gShared;
}

UploadProgressWindow* UploadProgressWindow::Existing() {
    return gShared;
}

void UploadProgressWindow::Begin() {
    // Clears the text and bar of a previous run, so the new one does not open with old values.
    End();
    // The size must be settled before the move below, which centres by it: with the target's
    // centre at x = 960 and the width 420, the left edge lands at 750.
    adjustSize();
    QRect over;
    // The active window is the place to centre on, unless it is this one; failing that, the
    // primary screen's free area serves. With neither, the window is shown unmoved.
    if (QWidget* front = QApplication::activeWindow(); front && front != this)
        over = front->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        over = screen->availableGeometry();
    if (!over.isEmpty())
        move(over.center() - QPoint(width() / 2, height() / 2));
    show();
    raise();
}

void UploadProgressWindow::SetStatus(const QString& text) {
    mStatus->setText(text);
}

void UploadProgressWindow::SetProgressMaximum(int maximum) {
    mProgress->setMaximum(maximum);
}

void UploadProgressWindow::SetProgressValue(int value) {
    mProgress->setValue(value);
}

void UploadProgressWindow::End() {
    hide();
    mStatus->setText(AppTexts::kLabelUploadingDefault());
    // A range from 0 to 0 makes the bar show a moving busy indicator; a positive maximum set
    // during the run turns it into a measured one.
    mProgress->setMaximum(0);
    mProgress->setValue(0);
}
