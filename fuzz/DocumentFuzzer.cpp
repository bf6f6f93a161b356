// An entry document as File > Open reads it: the checks and the parse, then
// the plan for the editor against a current server (the same one, another
// one, none), and the document the editor would write back. Whatever the
// text holds, a document is taken or refused with a reason, and a taken one
// is written again as a document that is taken too.
#include "editor/EntryDocument.h"
#include "fuzz/FuzzSupport.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

EntryDocument::Current CurrentAt(const QString& endpoint) {
    EntryDocument::Current current;
    if (!endpoint.isEmpty())
        current.Endpoint = endpoint;
    current.AppBlogID = QStringLiteral("3");
    current.AppOgImageCF = QStringLiteral("og_image");
    current.Blogs = QJsonArray{QJsonObject{{"id", "3"}, {"name", "Home"}},
                               QJsonObject{{"id", 7}, {"name", "Travel"}}};
    current.OGImageBasename = [](const QString&, int blogID) {
        return QStringLiteral("og_%1").arg(blogID);
    };
    return current;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(FuzzSupport::Bytes(data, size));
    EntryDocument::Document document;
    QString error;
    if (!EntryDocument::Parse(text, &document, &error)) {
        if (error.isEmpty())
            FuzzSupport::Fail("a refused document without a reason");
        return 0;
    }
    for (const QString& endpoint :
         {QStringLiteral("https://blog.example/mt/mt-data-api.cgi"), QString()}) {
        EntryDocument::Plan plan;
        QString planError;
        if (!EntryDocument::MakePlan(document, CurrentAt(endpoint), &plan, &planError))
            continue;
        EntryDocument::SaveState state;
        if (plan.Window) {
            state.Window = *plan.Window;
            int top = state.Window.Top, height = state.Window.Height;
            EntryDocument::KeepBelowTop(top, height);
        }
        state.Server = {endpoint, plan.BlogID, plan.EntryID, true};
        if (plan.HasEntry)
            state.Entry = plan.Entry;
        state.Body = plan.BodyText.value_or(QString());
        state.More = plan.MoreText.value_or(QString());
        state.Date = plan.Date.value_or(QString());
        EntryDocument::Document again;
        QString againError;
        if (!EntryDocument::Parse(QString::fromUtf8(EntryDocument::Write(state)), &again,
                                  &againError))
            FuzzSupport::Fail("a document VORN wrote is refused when read");
    }
    return 0;
}
