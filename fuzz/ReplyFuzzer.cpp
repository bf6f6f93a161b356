// A server reply as the client reads it: the JSON check, the parse, the
// trimmed error message and the refused-token test, then MTWire's reads of
// entries and assets, the ids and dates they carry, and the entry written
// back to the server.
#include "dataapi/DataApiClient.h"
#include "dataapi/JsonText.h"
#include "dataapi/MTWire.h"
#include "fuzz/FuzzSupport.h"

#include <QJsonArray>

namespace {

void ReadObject(QJsonObject object) {
    MTWire::IdText(object.value(QStringLiteral("id")));
    for (const char* key : {"date", "createdDate", "modifiedDate"}) {
        const QString text = object.value(QString::fromLatin1(key)).toString();
        DataApiClient::DateToStr(DataApiClient::StrToDate(text));
    }
    // What the editor would send back of it.
    MTWire::EntryToServer(object);
    JSONText(object);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body = FuzzSupport::Bytes(data, size);
    if (!DataApiClient::CheckJSON(body))
        return 0;
    const std::optional<QJsonObject> reply = MTWire::ParseReply(body);
    if (!reply)
        return 0;
    MTWire::IsRefusedToken(*reply);
    for (const QJsonObject& read :
         {MTWire::EntryReplyFromServer(*reply), MTWire::AssetReplyFromServer(*reply)}) {
        ReadObject(read);
        for (const QJsonValue& item : read.value(QStringLiteral("items")).toArray())
            ReadObject(item.toObject());
    }
    return 0;
}
