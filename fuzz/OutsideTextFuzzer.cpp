// Outside text in an entry: the input's first piece is a text from outside
// (a page's title, a file's name, an asset's label, an entry's title from
// the server), the second an address the server gave: after
// "http://example.org/", or, when a third piece follows, after one of the
// prefixes below that the third piece's length picks (other schemes, the
// converter's own "abbr:" and the like, none at all). Every markup builder,
// in its Markdown and its HTML form, puts them into one Markdown document;
// the preview's converter in the server's form and with its extensions (the
// entries sent as HTML), and the blog server's own Markdown.pl (run from the
// Movable Type tarball of shared/realmt when it is there) each turn it into
// HTML, and that HTML holds exactly the elements the builders made, with
// their own attributes and only web addresses: nothing the text or the
// address brought.
#include "assets/AssetManagerModel.h"
#include "dialogs/LinkMarkup.h"
#include "editor/Converters.h"
#include "entrylist/EntryListModel.h"
#include "fuzz/FuzzSupport.h"
#include "imagesheet/ImageSheetRules.h"
#include "tests/support/ServerMarkdown.h"
#include "uploads/UploadRules.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace {

// The address prefixes a third piece picks from.
const char* const kPrefixes[] = {
    "",  "abbr:",    "class:",          "id:", "raw:",   "lang:", "javascript:", " javascript:",
    "/", "HTTPS://", "data:text/html,", "//",  "mailto:"};

// An attribute's value as a browser reads it: its references as their
// characters, tabs and line ends dropped, blanks and control characters in
// front skipped.
QString AsBrowserReads(const QString& value) {
    static const QRegularExpression reference(
        QStringLiteral("&(#[0-9]+|#[xX][0-9a-fA-F]+|amp|lt|gt|quot|apos|colon|Tab|NewLine);?"));
    QString out;
    qsizetype at = 0;
    for (auto it = reference.globalMatch(value); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += value.mid(at, match.capturedStart() - at);
        const QString name = match.captured(1);
        static const QHash<QString, QChar> named{{"amp", '&'},  {"lt", '<'},      {"gt", '>'},
                                                 {"quot", '"'}, {"apos", '\''},   {"colon", ':'},
                                                 {"Tab", '\t'}, {"NewLine", '\n'}};
        if (named.contains(name))
            out += named.value(name);
        else if (name.at(1) == QLatin1Char('x') || name.at(1) == QLatin1Char('X'))
            out += QChar(char16_t(name.mid(2).toUInt(nullptr, 16)));
        else
            out += QChar(char16_t(name.mid(1).toUInt()));
        at = match.capturedEnd();
    }
    out += value.mid(at);
    out.remove(QRegularExpression(QStringLiteral("[\t\r\n]")));
    qsizetype start = 0;
    while (start < out.size() && out.at(start).unicode() <= 0x20)
        ++start;
    return out.mid(start);
}

// A link's or an image's address: a web address or a relative one, with no
// scheme of its own.
bool IsWebAddress(const QString& quoted) {
    const QString value = AsBrowserReads(quoted.mid(1, quoted.size() - 2));
    if (value.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
        value.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return true;
    for (const QChar c : value) {
        if (c == QLatin1Char('/') || c == QLatin1Char('?') || c == QLatin1Char('#'))
            return true;
        if (c == QLatin1Char(':'))
            return false;
    }
    return true;
}

// Each tag of the HTML: its name and whether its attributes are only the
// builders' own, each once, with a quoted value, the addresses web addresses.
bool TagsAreTheBuilders(const QString& html, QStringList* names) {
    static const QRegularExpression tag(QStringLiteral("<(/?)([A-Za-z][A-Za-z0-9]*)([^<>]*)>"));
    static const QRegularExpression attribute(
        QStringLiteral("^\\s+([A-Za-z-]+)=(\"[^\"]*\"|'[^']*')"));
    static const QSet<QString> allowed{"href",   "src",   "alt",   "title", "width",
                                       "height", "class", "style", "target"};
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.captured(1).isEmpty())
            names->append(match.captured(2).toLower());
        QString rest = match.captured(3);
        QSet<QString> seen;
        for (;;) {
            const QRegularExpressionMatch one = attribute.match(rest);
            if (!one.hasMatch())
                break;
            const QString name = one.captured(1).toLower();
            if (!allowed.contains(name) || seen.contains(name))
                return false;
            if ((name == QLatin1String("href") || name == QLatin1String("src")) &&
                !IsWebAddress(one.captured(2)))
                return false;
            seen.insert(name);
            rest = rest.mid(one.capturedLength());
        }
        if (!rest.trimmed().isEmpty() && rest.trimmed() != QLatin1String("/"))
            return false;
    }
    // A "<" that starts no tag the browser would read as one.
    return !html.contains(QRegularExpression(QStringLiteral("<[A-Za-z/!?][^>]*$")));
}

ServerMarkdown* Server = nullptr;

// Both converters' HTML of the document hold the builders' elements alone.
void Check(const char* converter, const QByteArray& document, const QString& html,
           const QStringList& expected) {
    QStringList names;
    const bool builders = TagsAreTheBuilders(html, &names);
    names.removeAll(QStringLiteral("p"));
    if (builders && names == expected)
        return;
    std::fprintf(stderr, "markup:\n%s\nHTML of %s:\n%s\n", document.constData(), converter,
                 html.toUtf8().constData());
    FuzzSupport::Fail(builders ? "elements other than the ones the markup made"
                               : "an attribute or a tag the outside text brought");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    const QString tarball = ServerMarkdown::FindTarball(QStringLiteral(VORN_SOURCE_DIR));
    if (tarball.isEmpty()) {
        std::fprintf(stderr, "outsidetext: no shared/realmt/movabletype.tar.xz: only the "
                             "preview's converter is asked\n");
        return 0;
    }
    static ServerMarkdown server(QStringLiteral(VORN_SOURCE_DIR), tarball);
    if (!server.Ready() ||
        server.Convert(QStringLiteral("*a*")).trimmed() != QLatin1String("<p><em>a</em></p>")) {
        std::fprintf(stderr, "outsidetext: Markdown.pl does not run: %s\n",
                     server.Error().toUtf8().constData());
        std::abort();
    }
    Server = &server;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<QByteArray> pieces = FuzzSupport::Pieces(FuzzSupport::Bytes(data, size), 3);
    const QString text = QString::fromUtf8(pieces.value(0));
    const QString fromServer = QString::fromUtf8(pieces.value(1));
    // A link needs some text of its own to be one; a blank label gives none
    // in either converter.
    if (text.trimmed().isEmpty())
        return 0;
    const QString address =
        (pieces.size() > 2
             ? QString::fromLatin1(kPrefixes[size_t(pieces.at(2).size()) % std::size(kPrefixes)])
             : QStringLiteral("http://example.org/")) +
        fromServer;

    LinkMarkup::Input link;
    link.Label = text;
    link.FromPage = QList<bool>(text.size(), true);
    link.URL = QStringLiteral("http://example.org/a");
    QStringList markup{LinkMarkup::Build(link)};
    link.AsHTML = true;
    markup << LinkMarkup::Build(link);
    // The dialog with a text format other than Markdown writes HTML; the
    // entry is still read as Markdown.
    link.AsHTML = false;
    link.MarkdownFormat = false;
    markup << LinkMarkup::Build(link);
    markup << UploadRules::ImageTag(address, text, QString(), false, {})
           << UploadRules::LinkTag(address, text, QString(), 10, false, QString())
           << AssetManager::DragText(text, address, "1", "1", false)
           << EntryList::DragLinkText(text, address, false, true)
           << EntryList::DragLinkText(text, address, true, true)
           // The HTML forms: an upload's picture, the image sheet's element
           // (an empty alternative text takes the file's name) linked to the
           // original, and the asset manager's tag.
           << UploadRules::ImageTag(address, QString(), text, true, {})
           << ImageSheetRules::LinkedElement(
                  address, ImageSheetRules::BuildImgHTML(address, text, QStringLiteral("10"),
                                                         QStringLiteral("20"),
                                                         QStringLiteral("Center"), true))
           << AssetManager::DragText(text, address, "1", "1", true)
           // Link text as the text of an element: an upload's link (its text,
           // and a file's name where it has none) and an entry dragged from the
           // list with a text format other than Markdown.
           << UploadRules::LinkTag(address, text, QString(), 10, true, QString())
           << UploadRules::LinkTag(address, QString(), text, 10, true, QStringLiteral("_blank"))
           << EntryList::DragLinkText(text, address, false, false);
    const QStringList expected{"a",   "a", "a",   "img", "a", "img", "a", "a",
                               "img", "a", "img", "img", "a", "a",   "a"};

    const QByteArray document = markup.join(QStringLiteral("\n\n")).toUtf8() + '\n';
    const QString file = FuzzSupport::InputFile(QStringLiteral("outside.md"),
                                                reinterpret_cast<const uint8_t*>(document.data()),
                                                size_t(document.size()));
    Converters::Options options;
    options.ScriptsFolder = QStringLiteral(VORN_SOURCE_DIR "/resources/src");
    for (const bool extensions : {false, true}) {
        options.Extensions = extensions;
        const ConversionResult html = Converters::Run(Converters::Kind::MarkdownToHTML,
                                                      ConversionSource::FromFile(file), options);
        if (!html.OK)
            FuzzSupport::Fail("the converter failed");
        Check(extensions ? "the converter with its extensions" : "the preview's converter",
              document, html.Text, expected);
    }
    if (Server) {
        const QString published = Server->Convert(QString::fromUtf8(document));
        if (!Server->Ready())
            FuzzSupport::Fail("Markdown.pl failed");
        Check("Markdown.pl", document, published, expected);
    }
    return 0;
}
