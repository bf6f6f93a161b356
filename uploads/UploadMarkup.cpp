/*
 * Works on upload records held as JSON texts, parsing each one when it is needed and writing it
 * back as compact JSON where it changes. Pair comes before Markup: it nests a thumbnail's record
 * into its file's record, and Markup looks for that nested object to build a linked thumbnail. The
 * thumbnail records stay in the list after pairing, so FileRecordCount and Markup both pass over
 * records that hold "original".
 */
#include "uploads/UploadMarkup.h"

#include "uploads/UploadRules.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace UploadMarkup {
namespace {

QJsonObject Parse(const QString& text) {
    // Text that is no JSON object gives an empty object, so a malformed record counts as a file
    // record with no fields.
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

QString Text(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString Str(const QJsonObject& object, const char* name) {
    return object.value(QLatin1String(name)).toString();
}

} // namespace

QStringList Pair(const QStringList& records) {
    QStringList paired = records;
    for (const QString& text : records) {
        const QJsonObject thumbnail = Parse(text);
        if (!thumbnail.contains(QLatin1String("original")))
            continue;
        const QString original = Str(thumbnail, "original");
        // The search runs over the copy being edited, so a second thumbnail of the same original
        // finds the same record and replaces the first one's "thumbnail".
        for (QString& candidate : paired) {
            QJsonObject record = Parse(candidate);
            // The presence test keeps a record without "localpath" from matching an empty
            // "original".
            if (!record.contains(QLatin1String("localpath")) ||
                Str(record, "localpath") != original)
                continue;
            record.insert(QStringLiteral("thumbnail"), thumbnail);
            candidate = Text(record);
            break;
        }
    }
    return paired;
}

int FileRecordCount(const QStringList& records) {
    int count = 0;
    for (const QString& text : records)
        if (!Parse(text).contains(QLatin1String("original")))
            ++count;
    return count;
}

QString Markup(const QStringList& records, const QMap<QString, QString>& fileMap,
               const QString& linkText, const Steps& steps) {
    const auto fileOf = [&](const QJsonObject& record) {
        const QString local = Str(record, "localpath");
        return record.contains(QLatin1String("localpath")) && fileMap.contains(local)
                   ? fileMap.value(local)
                   : QString();
    };
    const auto sizeOf = [&](const QString& file) {
        // The picture is measured only if the callback is called. It copies the path but refers to
        // steps, so it must not outlive this call.
        return [&steps, file] { return steps.ImageSize ? steps.ImageSize(file) : QStringList(); };
    };
    QStringList pieces;
    for (const QString& text : records) {
        const QJsonObject record = Parse(text);
        if (record.contains(QLatin1String("original")))
            continue;
        const QString file = fileOf(record);
        const QString fileName = file.isEmpty() ? QString() : QFileInfo(file).fileName();
        const QString base = UploadRules::Basename(fileName);
        const QString label = linkText.isEmpty() ? base : linkText;
        const QString url = Str(record, "url");
        if (record.value(QLatin1String("thumbnail")).isObject()) {
            const QJsonObject thumbnail = record.value(QLatin1String("thumbnail")).toObject();
            const QString thumbFile = fileOf(thumbnail);
            const QString image = UploadRules::ImageTag(
                Str(thumbnail, "url"), base,
                thumbFile.isEmpty() ? QString() : QFileInfo(thumbFile).fileName(), steps.AsHTML,
                sizeOf(thumbFile));
            pieces.append(UploadRules::LinkTag(url, image, QString(), -1, steps.AsHTML,
                                               QStringLiteral("_blank"), true));
        } else if (steps.IsImage && steps.IsImage(Str(record, "file_name"))) {
            pieces.append(UploadRules::ImageTag(url, label, fileName, steps.AsHTML, sizeOf(file)));
        } else {
            const QFileInfo info(file);
            // -1 says the size is unknown, as no local file is mapped or it no longer exists; an
            // empty file gives 0.
            const qint64 bytes = file.isEmpty() || !info.exists() ? -1 : info.size();
            pieces.append(
                UploadRules::LinkTag(url, label, fileName, bytes, steps.AsHTML, QString()));
        }
    }
    return pieces.join(QLatin1Char('\n'));
}

} // namespace UploadMarkup
