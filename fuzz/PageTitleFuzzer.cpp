// The title of a page the link dialog fetched: the input's first piece is the
// Content-Type header (none when it is empty), the rest the body as it
// arrived. The charset, the decoding and the title element never fail, and
// the title is what the dialog may insert: one line, no control characters,
// at most 300 characters.
#include "dialogs/PageTitle.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<QByteArray> pieces = FuzzSupport::Pieces(FuzzSupport::Bytes(data, size), 2);
    PageTitle::Headers headers;
    if (!pieces.first().isEmpty())
        headers.append({QByteArrayLiteral("Content-Type"), pieces.first()});
    const QByteArray body = pieces.value(1);
    PageTitle::HasTitleEnd(body);
    const QString title = PageTitle::FromReply(headers, body);
    if (title.size() > 300)
        FuzzSupport::Fail("a title longer than 300 characters");
    for (const QChar c : title)
        if (c.category() == QChar::Other_Control)
            FuzzSupport::Fail("a control character in a title");
    if (title.contains(QLatin1Char('\n')) || title.contains(QLatin1Char('\r')))
        FuzzSupport::Fail("a title of more than one line");
    return 0;
}
