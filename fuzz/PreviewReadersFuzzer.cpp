// The converters' output as the live preview reads it: two pages (the
// input's NUL-separated pieces, the page shown and the next render) compared
// for the changed elements, and the source view's colours of the next one.
// A patch found lies within the pages' elements and its HTML is a piece of
// the next page; the colours give one letter per character, with every "<",
// ">" and double quote coloured as such.
#include "editor/PreviewRender.h"
#include "editor/SourceColouring.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<QByteArray> pieces = FuzzSupport::Pieces(FuzzSupport::Bytes(data, size), 2);
    const QString shown = QString::fromUtf8(pieces.value(0));
    const QString next = QString::fromUtf8(pieces.value(1));
    const PreviewRender::Patch patch = PreviewRender::Difference(shown, next);
    if (patch.OK) {
        if (patch.From < 0 || patch.From > patch.To || patch.To > patch.Count || patch.Added < 0)
            FuzzSupport::Fail("a patch outside the page's elements");
        if (!next.contains(patch.HTML))
            FuzzSupport::Fail("a patch that is not a piece of the next page");
    }
    const PreviewRender::Patch same = PreviewRender::Difference(next, next);
    if (same.OK && (same.From != same.Count || same.To != same.Count || same.Added != 0 ||
                    !same.HTML.isEmpty()))
        FuzzSupport::Fail("a page differs from itself");
    const QByteArray colours = SourceColouring::Colours(next);
    if (colours.size() != next.size())
        FuzzSupport::Fail("not one colour per character");
    for (qsizetype i = 0; i < next.size(); ++i) {
        const QChar c = next.at(i);
        const char want = c == QLatin1Char('<') || c == QLatin1Char('>') ? 'C'
                          : c == QLatin1Char('"')                        ? 'P'
                                                                         : 0;
        if (want && colours.at(i) != want)
            FuzzSupport::Fail("a bracket or quote without its colour");
        if (!QByteArray("WYPC").contains(colours.at(i)))
            FuzzSupport::Fail("a colour that is none of the four");
    }
    return 0;
}
