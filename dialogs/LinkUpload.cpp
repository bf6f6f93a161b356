/*
 * Supplies the real prompts of an upload and turns its result into what the dialog should show.
 * RealSteps fills in the two replaceable callbacks, and ReadResult maps a finished upload to an
 * Outcome without touching a window.
 */
#include "dialogs/LinkUpload.h"

#include "app/App.h"
#include "dialogs/UploadPathDialog.h"

#include <QFileDialog>
#include <QJsonValue>
#include <QLineEdit>

namespace LinkUpload {

Steps RealSteps() {
    Steps steps;
    steps.ChooseFile = [](QWidget* parent) { return QFileDialog::getOpenFileName(parent); };
    steps.AskUploadPath = [](QWidget* parent, const QString& name,
                             const QString& path) -> std::optional<PathAnswer> {
        UploadPathDialog sheet(parent);
        sheet.PathField()->setText(path);
        sheet.NameField()->setText(name);
        sheet.setWindowModality(Qt::WindowModal);
        // Blocks until the sheet closes; its fields are read afterwards, while the local sheet
        // still exists.
        sheet.exec();
        if (sheet.ButtonPressed != QLatin1String("OK"))
            return std::nullopt;
        return PathAnswer{sheet.NameField()->text(), sheet.PathField()->text()};
    };
    return steps;
}

Outcome ReadResult(const UploadFileResult& result, const QString& label, const QString& name) {
    Outcome outcome;
    if (result.Uploaded) {
        outcome.What = Outcome::Kind::Filled;
        outcome.URL = result.Asset.value(QStringLiteral("url")).toVariant().toString();
        outcome.Label = label.isEmpty() ? name : label;
        return outcome;
    }
    // The outcome starts as Beep, so returning it untouched means a beep. A message needs both a
    // code and a non-empty line.
    if (!result.Error.contains(QStringLiteral("code")) || result.ErrorLine.isEmpty())
        return outcome;
    outcome.What = Outcome::Kind::Message;
    outcome.Message = result.ErrorLine;
    outcome.Detail = result.Error.value(QStringLiteral("network")).toString();
    return outcome;
}

} // namespace LinkUpload
