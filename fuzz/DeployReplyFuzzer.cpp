// The server's answer to a deploy, as the editor reads it: the input's
// NUL-separated pieces are the reply, the og:image asset's id and address
// that went out in the custom field, and the field's basename. The og:image
// markup reads back as what was sent, a reply that drops the field is told
// apart from one that keeps it, the entry keeps the user's own texts whatever
// the reply holds, and the reply's dates give the blog's clock or none.
#include "dataapi/DataApiClient.h"
#include "dataapi/MTWire.h"
#include "editor/Deploy.h"
#include "editor/DeployRecords.h"
#include "fuzz/FuzzSupport.h"
#include "texts/AppTexts.h"

#include <QJsonArray>

namespace {

// The forms in which an attribute changes outside text by design: one line,
// and no NUL.
bool KeptAsItStands(const QString& text) {
    return !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')) &&
           !text.contains(QChar(0));
}

void CheckMarkup(const QString& id, const QString& url) {
    const QString markup = Deploy::OGImageMarkup(id, url);
    const Deploy::OGImage image = Deploy::ParseOGImageMarkup(markup);
    if (KeptAsItStands(id) && KeptAsItStands(url) && (image.ID != id || image.URL != url))
        FuzzSupport::Fail("the og:image markup does not read back as what was sent");
    // Whatever the server keeps in the field, the read is the two texts or none.
    Deploy::ParseOGImageMarkup(id);
    Deploy::ParseOGImageMarkup(url);
}

bool HasField(const QJsonObject& entry, const QString& basename) {
    for (const QJsonValue& field : entry.value(QStringLiteral("customFields")).toArray())
        if (field.toObject()
                .value(QStringLiteral("basename"))
                .toString()
                .compare(basename, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void CheckTaken(const QJsonObject& sent, const QJsonObject& reply) {
    for (bool userExcerpt : {false, true}) {
        const QJsonObject taken = Deploy::TakeReply(sent, sent, reply, userExcerpt);
        for (const char* key : {"title", "body", "more", "customFields"})
            if (taken.value(QLatin1String(key)) != sent.value(QLatin1String(key)))
                FuzzSupport::Fail("the reply replaced the user's own text");
        if (taken.contains(QStringLiteral("save_revision")))
            FuzzSupport::Fail("the revision fields stayed");
    }
}

void CheckDates(const QJsonObject& sent, const QJsonObject& reply) {
    for (const char* key : {"date", "createdDate", "modifiedDate"}) {
        const QString date = reply.value(QLatin1String(key)).toString();
        const std::optional<int> clock = Deploy::ClockOfServerDate(date);
        if (clock && (*clock < -16 * 3600 || *clock > 16 * 3600))
            FuzzSupport::Fail("a blog's clock beyond sixteen hours");
    }
    const QString known = sent.value(QStringLiteral("modifiedDate")).toString();
    const QString server = reply.value(QStringLiteral("modifiedDate")).toString();
    if (Deploy::ServerIsNewer(known, server) && Deploy::ServerIsNewer(server, known))
        FuzzSupport::Fail("two versions each newer than the other");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<QByteArray> pieces = FuzzSupport::Pieces(FuzzSupport::Bytes(data, size), 4);
    const QJsonObject reply = MTWire::EntryReplyFromServer(
        MTWire::ParseReply(pieces.value(0)).value_or(DataApiClient::FailureOf(QJsonObject())));
    const QString id = QString::fromUtf8(pieces.value(1));
    const QString url = QString::fromUtf8(pieces.value(2));
    const QString basename = QString::fromUtf8(pieces.value(3));
    CheckMarkup(id, url);

    Deploy::Pieces entry;
    entry.Title = QStringLiteral("Hello");
    entry.Body = QStringLiteral("Body");
    entry.Status = QStringLiteral("Publish");
    entry.OGImageCF = basename;
    entry.OGImageID = id;
    entry.OGImageURL = url;
    QJsonObject sent = Deploy::BuildEntry(
        QJsonObject{{QStringLiteral("modifiedDate"), QStringLiteral("2026-12-27T22:57:28+09:00")}},
        entry);
    Deploy::AddRevisionFields(&sent, true, QStringLiteral("first"));
    const bool notKept = Deploy::OGImageNotKept(sent, reply, basename);
    if (notKept && HasField(reply, basename))
        FuzzSupport::Fail("a kept og:image field said to be dropped");
    CheckTaken(sent, reply);
    CheckDates(sent, reply);

    Deploy::Succeeded(reply);
    Deploy::OutcomeUnknown(reply);
    Deploy::WasCancelled(reply);
    Deploy::Unreachable(reply);
    Deploy::HoldsSentText(sent, reply);
    DeployRecords::MayHaveArrived(reply);
    Texts::UnansweredReason(reply);
    Deploy::ErrorDetail(reply, QStringLiteral("An Error Occurred."));
    // What the reply's own customFields say of the og:image.
    for (const QJsonValue& field : reply.value(QStringLiteral("customFields")).toArray())
        Deploy::ParseOGImageMarkup(field.toObject().value(QStringLiteral("value")).toString());
    return 0;
}
