#include "dialogs/LinkUpload.h"

#include "app/App.h"
#include "dialogs/UploadPathWin.h"
#include "texts/AppTexts.h"

#include <QFileDialog>
#include <QJsonValue>
#include <QLineEdit>

namespace LinkUpload {

Steps RealSteps() {
    Steps steps;
    steps.ChooseFile = [](QWidget* parent) { return QFileDialog::getOpenFileName(parent); };
    steps.AskUploadPath = [](QWidget* parent, const QString& name,
                             const QString& path) -> std::optional<PathAnswer> {
        UploadPathWin sheet(parent);
        sheet.PathField()->setText(path);
        sheet.NameField()->setText(name);
        sheet.setWindowModality(Qt::WindowModal);
        sheet.exec();
        if (sheet.ButtonPressed != QLatin1String("OK"))
            return std::nullopt;
        return PathAnswer{sheet.NameField()->text(), sheet.PathField()->text()};
    };
    return steps;
}

Outcome ReadReply(const std::optional<QJsonObject>& reply, const QString& fileName,
                  const QString& label, const QString& name) {
    Outcome outcome;
    const QString failed = App::Translate(AppTexts::kErrorUploading(), fileName);
    if (!reply) {
        outcome.What = Outcome::Kind::Message;
        outcome.Message = failed;
        outcome.Detail = AppTexts::kErrorFileUnreadable();
        return outcome;
    }
    if (reply->contains(QStringLiteral("url"))) {
        outcome.What = Outcome::Kind::Filled;
        outcome.URL = reply->value(QStringLiteral("url")).toVariant().toString();
        outcome.Label = label.isEmpty() ? name : label;
        return outcome;
    }
    const QJsonValue error = reply->value(QStringLiteral("error"));
    if (!error.isObject() || !error.toObject().contains(QStringLiteral("code")))
        return outcome;
    const QJsonObject detail = error.toObject();
    outcome.What = Outcome::Kind::Message;
    outcome.Message = failed + QLatin1String(" : ") +
                      detail.value(QStringLiteral("code")).toVariant().toString() +
                      QLatin1String(" : ") +
                      detail.value(QStringLiteral("message")).toVariant().toString();
    outcome.Detail = detail.value(QStringLiteral("network")).toString();
    return outcome;
}

bool SettingOn(const QString& setting) {
    return setting.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

} // namespace LinkUpload
