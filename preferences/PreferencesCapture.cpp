// The Capture panel's capture button: a capture by the panel's controls as
// they stand (saved or not, whatever keys are held), uploaded at once.

#include "preferences/Preferences.h"

#include "app/App.h"
#include "capture/CaptureRules.h"
#include "capture/ScreenCapture.h"
#include "texts/AppTexts.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QToolButton>

namespace {

QString Flag(const QCheckBox* box) {
    return box->isChecked() ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

void Preferences::CaptureButton_Action() {
    // One capture at a time: the button waits for the one under way.
    if (!CaptureButton()->isEnabled())
        return;
    CaptureRules::Settings controls;
    controls.Format = FormatMenu()->currentText();
    controls.Mode = CaptureModeRB(0)->isChecked()   ? QStringLiteral("selection")
                    : CaptureModeRB(1)->isChecked() ? QStringLiteral("object")
                                                    : QStringLiteral("fullscreen");
    controls.WithDontShadow = Flag(CaptureWithDontShadowCB());
    controls.HideMe = Flag(CaptureHideMeCB());
    controls.Basename = CaptureBasenameField()->text();
    controls.AddTS = Flag(CaptureAddTSCB());
    controls.Resize = Flag(CaptureResizeCB());

    ScreenCapture::Request request;
    request.Decision = CaptureRules::DecidePanel(controls);
    request.Format = controls.Format;
    request.Window = this;
    const QString folder = ScreenCapture::CaptureFolder();
    request.File = CaptureRules::NewCaptureFile(folder, controls, App::CurrentTime());
    if (request.File.isEmpty()) {
        if (class App* app = App())
            app->MessageBox(this,
                            AppTexts::kErrorCaptureWrite().replace(QLatin1String("[_1]"), folder),
                            false, QString(), QStringLiteral("OK"), QStringLiteral("Cancel"),
                            QString(), QStringLiteral("Caution"));
        return;
    }
    CaptureButton()->setEnabled(false);
    ScreenCapture::Start(request, [self = QPointer<Preferences>(this)](const QString& file) {
        if (!self)
            return;
        self->CaptureButton()->setEnabled(true);
        // Back on screen (restored when it was minimised), at the height it has
        // now; the window's height follows its content's.
        self->showNormal();
        self->raise();
        self->activateWindow();
        const int height = self->ContentArea()->height();
        if (file.isEmpty())
            return;
        self->update();
        self->CautureProgress()->setMaximum(0);
        self->CautureProgress()->setVisible(true);
        self->CaptureStatusLabel()->setVisible(true);
        auto finished = [self, height] {
            if (!self)
                return;
            self->CautureProgress()->setVisible(false);
            self->CaptureStatusLabel()->setVisible(false);
            self->SetContentHeight(height);
            self->update();
        };
        // No entry takes the capture's markup: it goes to the clipboard, and the
        // completion names what went up and where.
        auto uploaded = [](const QStringList& records, const QString& markup) {
            if (!markup.isEmpty())
                QGuiApplication::clipboard()->setText(markup);
            return ScreenCapture::UploadedText(records, !markup.isEmpty());
        };
        self->UploadItems({file}, nullptr, QStringLiteral("0"), QString(), nullptr, finished,
                          uploaded);
    });
}
