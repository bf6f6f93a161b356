// An entry the entry list opens in an editor, as the server sent it: the
// reply checked, the title and body placed in the template, the texts
// converted by the entry's format (the converters stand in as given), and
// its og:image field read. Whatever the reply holds, the opening ends with an
// editor's fill or the message that stops it.
#include "dataapi/MTWire.h"
#include "entrylist/EntryOpening.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<QJsonObject> parsed = MTWire::ParseReply(FuzzSupport::Bytes(data, size));
    if (!parsed)
        return 0;
    const QJsonObject reply = MTWire::EntryReplyFromServer(*parsed);
    EntryOpening::Inputs inputs;
    inputs.TemplateText = QStringLiteral("# <$MTEntryTitle$>\n\n<$MTEntryBody$>\n");
    inputs.OgImageCF = QStringLiteral("og_image");
    const auto same = [](const QString& text) {
        ConversionResult result;
        result.OK = true;
        result.Text = text;
        return result;
    };
    inputs.Convert.ConvertBreaks = same;
    inputs.Convert.HTMLToMarkdown = same;
    for (bool toMarkdown : {false, true}) {
        inputs.HTMLToMarkdownSetting = toMarkdown;
        const EntryOpening::Prepared prepared = EntryOpening::PrepareEntry(reply, inputs);
        if (prepared.OK &&
            prepared.Fill.TitleStart + prepared.Fill.TitleLength > prepared.Fill.BodyText.size())
            FuzzSupport::Fail("the title's place lies beyond the body");
    }
    EntryOpening::ReadOgImage(reply, QStringLiteral("og_image"));
    EntryOpening::ReadOgImage(reply, QStringLiteral("OG_IMAGE"));
    return 0;
}
