/*
 * Sends one file to the server and turns what comes back into a result kind, a JSON record, report
 * lines and completion notes. UploadOne drives it: it wraps the client call in a callback for
 * UploadRecords::Upload, then tests the returned state in a fixed order, where the first match
 * decides the outcome. The other functions build the texts for those branches and share only
 * Filled for putting names and reasons into them. No state is kept between calls apart from two
 * constant patterns.
 */
#include "uploads/UploadLoop.h"

#include "dataapi/DataApiClient.h"
#include "dataapi/ErrorReason.h"
#include "dataapi/MTWire.h"
#include "texts/AppTexts.h"
#include "uploads/UploadRecords.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>

namespace UploadLoop {
namespace {

// Turns a JSON value into text for an error line. Whole numbers come out without a decimal point,
// so a code of 403 reads "403"; null or a missing key gives an empty string.
QString ValueText(const QJsonValue& value) {
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 16);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return {};
}

} // namespace

QString Filled(QString text, const QString& first, const QString& second) {
    qsizetype at = text.indexOf(QLatin1String("[_1]"));
    if (at >= 0)
        text.replace(at, 4, first);
    // The search goes on behind the inserted text, so a file named "[_2].png" keeps its name
    // instead of having part of it replaced. A "[_2]" standing before "[_1]" is therefore not
    // filled.
    at = text.indexOf(QLatin1String("[_2]"), at < 0 ? 0 : at + first.size());
    if (at >= 0)
        text.replace(at, 4, second);
    return text;
}

QString FailedLine(const QString& errorUploading, const QString& name, const QString& reason) {
    return ::Texts::WithoutStop(Filled(errorUploading, name)) + QStringLiteral(" : ") + reason;
}

QString RefusalLine(const QString& errorUploading, const QString& name, const QJsonObject& reply) {
    const QJsonValue error = reply.value(QLatin1String("error"));
    if (!error.isObject())
        return {};
    const QJsonObject object = error.toObject();
    // An empty result tells UploadOne to fall back to the NoAsset text.
    if (!object.contains(QLatin1String("code")))
        return {};
    // A server that was never reached gave no code: the kind of failure instead.
    const QString network = ValueText(object.value(QLatin1String("network")));
    if (!network.isEmpty())
        return FailedLine(errorUploading, name, ::Texts::NetworkFailureText(network));
    return FailedLine(errorUploading, name,
                      ValueText(object.value(QLatin1String("code"))) + QStringLiteral(" : ") +
                          ValueText(object.value(QLatin1String("message"))));
}

bool RenamedForTakenName(const QString& sent, const QString& kept, bool autoRename) {
    if (!autoRename || kept == sent)
        return false;
    // The server keeps an extension of letters and digits and hashes the rest.
    static const QRegularExpression extension(QStringLiteral("\\.[A-Za-z0-9]+$"));
    // Only the last extension counts: "a.tar.gz" gives ".gz". Without one the ending is empty, and
    // the whole kept name must be the hash.
    const QRegularExpressionMatch match = extension.match(sent);
    const QString ending = match.hasMatch() ? match.captured() : QString();
    static const QRegularExpression hash(QStringLiteral("^[0-9a-f]{40}$"));
    // Both tests are case-sensitive: for "a.JPG", 40 lowercase digits with ".jpg" do not match.
    return kept.endsWith(ending) && hash.match(kept.chopped(ending.size())).hasMatch();
}

QString UnsentLine(const UploadRecords::Sent& sent, const QString& name, const Texts& texts) {
    if (sent.LookupFailure)
        return Filled(
            texts.LookupFailed, name,
            ::Texts::AsSentence(ErrorReason(*sent.LookupFailure, &::Texts::NetworkFailureText)));
    if (!sent.Reply && !sent.RecordError.isEmpty())
        return FailedLine(texts.ErrorUploading, name, sent.RecordError);
    // No reply and no record error also ends here; UploadOne then reports the file as unreadable.
    return {};
}

FileOutcome UploadOne(DataApiClient& client, const Upload& upload, const QJsonObject& thumbnailMap,
                      const Texts& texts) {
    // Kind starts as NotSent, so the early returns below need not set it.
    FileOutcome outcome;
    const QFileInfo info(upload.File);
    const QString name = info.fileName();
    if (!info.exists()) {
        outcome.Lines.append(Filled(texts.ErrorUploading, name) + QLatin1Char('\n'));
        return outcome;
    }
    // Starts as true so that the address line appears only if the upload call clears it.
    bool answered = true;
    const UploadRecords::Sent sent = UploadRecords::Upload(
        client, upload.SiteID, upload.File, name, upload.UploadPath, upload.AutoRename, [&] {
            return client.UploadAsset(upload.SiteID, upload.File, upload.UploadPath,
                                      upload.AutoRename, upload.Normalize, name, true, 0,
                                      std::nullopt, &answered);
        });
    const std::optional<QJsonObject>& reply = sent.Reply;
    if (const QString line = UnsentLine(sent, name, texts); !line.isEmpty()) {
        outcome.Lines.append(line);
        return outcome;
    }
    // Added before the reply is judged, so this line can accompany a successful outcome as well as
    // a failed one.
    if (!sent.Candidates.isEmpty())
        outcome.Lines.append(
            Filled(texts.Candidates, name, sent.Candidates.join(QStringLiteral(", "))));
    if (!reply) {
        outcome.Lines.append(FailedLine(texts.ErrorUploading, name, texts.Unreadable));
        return outcome;
    }
    if (reply->contains(QLatin1String("url"))) {
        outcome.Kind = sent.Found ? Result::Found : Result::Sent;
        if (sent.Found)
            outcome.Notes.append(Filled(texts.Found, name));
        QJsonObject record = *reply;
        const QString native = QDir::toNativeSeparators(info.absoluteFilePath());
        record.insert(QStringLiteral("localpath"), native);
        // The map is looked up by absolute path with native separators, so its keys must be
        // written in that same form.
        if (thumbnailMap.contains(native))
            record.insert(QStringLiteral("original"), thumbnailMap.value(native).toString());
        outcome.Record = QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact));
        const QString kept = reply->value(QLatin1String("file_name")).toString();
        // The kept name is compared with the local name, but the rename test gets the name from
        // MTWire::UploadFileName. If the server kept exactly that name and it differs from the
        // local one, the note is StoredAs.
        if (!kept.isEmpty() && kept != name)
            outcome.Notes.append(
                Filled(RenamedForTakenName(MTWire::UploadFileName(name), kept, upload.AutoRename)
                           ? texts.Renamed
                           : texts.StoredAs,
                       name, kept));
        if (!answered)
            outcome.Lines.append(
                Filled(texts.Address, name, reply->value(QLatin1String("url")).toString()));
        return outcome;
    }
    // Must come before the refusal branch, which would leave the file counted as NotSent although
    // the server may have it.
    if (UploadRecords::AnswerNeverCame(*reply)) {
        outcome.Kind = Result::MayHaveArrived;
        outcome.Lines.append(Filled(texts.Unanswered, name, ::Texts::UnansweredReason(*reply)));
        return outcome;
    }
    const QString refusal = RefusalLine(texts.ErrorUploading, name, *reply);
    outcome.Lines.append(refusal.isEmpty() ? FailedLine(texts.ErrorUploading, name, texts.NoAsset)
                                           : refusal);
    return outcome;
}

} // namespace UploadLoop
