// The blog list of the settings window: pages of sites as a server sends
// them (the input's NUL-separated pieces, in order; after the last one the
// server answers with an empty object). The load ends, and what it keeps is a
// list of blog objects the menu can show.
#include "dataapi/MTWire.h"
#include "fuzz/FuzzSupport.h"
#include "preferences/ServerActions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<QByteArray> pages = FuzzSupport::Pieces(FuzzSupport::Bytes(data, size), 16);
    int asked = 0;
    const ServerActions::BlogList list = ServerActions::LoadAllBlogs([&](const QString&) {
        const QByteArray page = pages.value(asked++);
        return MTWire::ParseReply(page).value_or(QJsonObject());
    });
    if (asked > 1001)
        FuzzSupport::Fail("the blog list asked for too many pages");
    if (!list.Ok)
        return 0;
    for (const QJsonValue& blog : list.Items) {
        if (!ServerActions::IsBlogObject(blog))
            FuzzSupport::Fail("the blog list kept something that is no blog");
        ServerActions::BlogRowText(blog.toObject());
        ServerActions::BlogIdText(blog.toObject().value(QStringLiteral("id")));
    }
    return 0;
}
