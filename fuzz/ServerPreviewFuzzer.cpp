// The server's preview of an entry: the administration script's reply (the
// input's NUL-separated pieces are the status as text, the Location header
// and the body, then a second reply for the retry after a refused sign-in),
// and the form made from an entry object the server or a document gave.
// Whatever comes back, the exchange ends with an address or a reason, and
// posts at most twice.
#include "editor/ServerPreview.h"
#include "fuzz/FuzzSupport.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

ServerPreview::Reply ReplyOf(const QList<QByteArray>& pieces, int first) {
    ServerPreview::Reply reply;
    reply.Status = pieces.value(first).left(3).toInt();
    reply.Location = pieces.value(first + 1);
    reply.Body = pieces.value(first + 2);
    return reply;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<QByteArray> pieces = FuzzSupport::Pieces(FuzzSupport::Bytes(data, size), 7);
    ServerPreview::Entry entry;
    entry.BodyText = QStringLiteral("# Title\n\nBody");
    entry.Object = QJsonDocument::fromJson(pieces.value(6)).object();
    entry.BlogID = 3;
    entry.OGImageCF = QStringLiteral("og_image");
    ServerPreview::Account account;
    account.AdminCGI = QStringLiteral("https://blog.example/mt/mt.cgi");
    account.Username = QStringLiteral("melody");
    account.Password = QStringLiteral("secret");
    ServerPreview::Encode(ServerPreview::Form(entry, account));

    int posted = 0;
    ServerPreview::Steps steps;
    steps.Post = [&](const QUrl&, const QByteArray&) { return ReplyOf(pieces, 3 * posted++); };
    steps.AskPassword = [](const QString&) { return std::optional<QString>(QStringLiteral("p")); };
    const ServerPreview::Outcome outcome = ServerPreview::Request(entry, account, steps);
    if (posted > 2)
        FuzzSupport::Fail("the preview posted more than twice");
    if (outcome.Address.isEmpty() == outcome.Error.isEmpty())
        FuzzSupport::Fail("the preview ended with neither an address nor a reason");
    return 0;
}
