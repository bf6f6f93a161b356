/*
 * Turns Markdown into the HTML page of a live preview and makes the scripts that show it. Run
 * writes the text to a file, converts it, builds the page, compares it with the page already shown
 * and renames the result into place. The comparison walks both pages' tags and yields a Patch that
 * PatchScript turns into a small change of the loaded page; ReplaceScript is the broader way, node
 * by node or as a whole document. The functions keep no state between calls, so what a render
 * needs comes in through its Job and leaves through its Outcome.
 */
#include "editor/PreviewRender.h"

#include "editor/MarkdownText.h"
#include "texts/AppTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace PreviewRender {

namespace {

// The pairs go first: with the two steps swapped, "\r\n" would become two line feeds and each line
// of such a text would gain an empty one after it.
QString LineFeedsOnly(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

// Needs a valid `error`, which is written only on failure. The file is truncated on opening, so a
// later failure leaves it empty or cut short; ReplacePage therefore writes to a side file and not
// to the page itself.
bool WriteFile(const QString& path, const QString& text, QString* error) {
    QFile file(path);
    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Reads errorString() at the moment of the call, so each step has to return through it before
    // another file operation changes the error.
    const auto fail = [&] {
        *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, owner))
        return fail();
    // A file that was there keeps its mode on opening: a plain one is made
    // the owner's alone.
    const QFileInfo info(path);
    // Qt reports the current user's rights as ReadUser and WriteUser beside the owner's bits, so
    // these are masked out too; otherwise a file that is already 0600 would look too open. Links
    // and things that are not plain files, such as devices, keep their mode.
    if (info.isFile() && !info.isSymLink() &&
        (info.permissions() & ~(owner | QFileDevice::ReadUser | QFileDevice::WriteUser)) &&
        !file.setPermissions(owner))
        return fail();
    // Counted in bytes after the conversion, since write() returns bytes: "é" is one character in
    // the text but two in UTF-8.
    const QByteArray bytes = text.toUtf8();
    // A full disk shows only when the buffer goes out.
    if (file.write(bytes) != bytes.size() || !file.flush())
        return fail();
    // Closing can fail too, and close() itself returns nothing, so the error state is read
    // afterwards.
    file.close();
    if (file.error() != QFileDevice::NoError)
        return fail();
    return true;
}

namespace {

// The viewer may be reading the last page while the next one is written: the
// new page is written beside it and renamed over it, so the viewer finds the
// one or the other whole. (Not QSaveFile: a page of every keystroke has no
// need of its flush to the disk.)
bool ReplacePage(const QString& path, const QString& page, QString* error) {
    // Beside the page, hence on the same file system, which rename() needs to swap the file in one
    // step.
    const QString part = path + QStringLiteral(".part");
    if (WriteFile(part, page, error)) {
        if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) ==
            0)
            return true;
        *error = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    }
    // No stale page where this one could not be written.
    QFile::remove(part);
    // Both failures come here, the write's and the rename's, with `error` already set by the one
    // that failed. Removing a file that is not there does no harm.
    QFile::remove(path);
    return false;
}

} // namespace

// The id has to stay the same here, in EscapedAnchor, in AnchorFragment and in the lookup of
// kShowTheAnchor; a change in one alone means that the page no longer scrolls to the caret.
QString Anchor() {
    return QStringLiteral("<span id=\"VURNViewPoint\"></span>");
}

QString EscapedAnchor() {
    return QStringLiteral("&lt;span id=\"VURNViewPoint\"&gt;&lt;/span&gt;");
}

// Matches WriteFile, which encodes the page as UTF-8.
QString CharsetElement() {
    return QStringLiteral(
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" />");
}

// Works on a copy of the text, so offsets found in `text` hold for the insertion. A caret outside
// the text is moved to its nearest end before the lines are counted.
Anchored InsertAnchor(const QString& text, int caret) {
    Anchored result;
    result.Text = text;
    caret = std::clamp(caret, 0, int(text.size()));
    // The caret's line n, counted from 1.
    int n = 1;
    for (int i = 0; i < caret; ++i)
        if (text.at(i) == QLatin1Char('\n'))
            ++n;
    // Leaves AnchorText empty, which makes RepairAnchor return the HTML as it is.
    if (n < 8)
        return result;
    // The end of line n - 6 and whether that line is empty.
    const int target = n - 6;
    int line = 1;
    int lineStart = 0;
    for (int i = 0; i < text.size() && line < target; ++i) {
        if (text.at(i) == QLatin1Char('\n')) {
            ++line;
            lineStart = i + 1;
        }
    }
    qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), lineStart);
    if (lineEnd < 0)
        lineEnd = text.size();
    QString anchor = Anchor();
    // With its own two line feeds the anchor gets an empty line above and below: "a\n\nb" becomes
    // "a\n\n<span…></span>\n\nb". Without them it would stand directly on top of the next line and
    // join that paragraph.
    if (lineEnd == lineStart)
        anchor = QLatin1Char('\n') + anchor + QLatin1Char('\n');
    result.Text.insert(lineEnd, anchor);
    result.Inserted = true;
    result.AnchorText = anchor;
    return result;
}

// Looks for the anchor exactly as inserted, line feeds included. If a converter drops those line
// feeds but keeps the span, the test misses it, yet no escaped form is found either and the HTML
// comes back unchanged.
QString RepairAnchor(const QString& html, const QString& anchorText) {
    if (anchorText.isEmpty() || html.contains(anchorText))
        return html;
    QString repaired = html;
    const qsizetype at = repaired.indexOf(EscapedAnchor());
    if (at >= 0)
        repaired.replace(at, EscapedAnchor().size(), anchorText);
    return repaired;
}

QString PageHeader(const QString& header) {
    const QString head = LineFeedsOnly(header);
    static const QRegularExpression headTag(QStringLiteral("<head>"),
                                            QRegularExpression::CaseInsensitiveOption);
    // Only the first match is used, and the insertion goes right behind it: "<html><HEAD><title>"
    // becomes "<html><HEAD><meta … /><title>", the tag's own letter case kept.
    const QRegularExpressionMatch match = headTag.match(head);
    if (!match.hasMatch())
        return CharsetElement() + head;
    QString page = head;
    page.insert(match.capturedEnd(), CharsetElement());
    return page;
}

// The same header and footer give the same text around the HTML each time; Difference relies on
// this, since it refuses pages whose heads or tails differ.
QString BuildPage(const QString& header, const QString& html, const QString& footer) {
    return PageHeader(header) + LineFeedsOnly(html) + LineFeedsOnly(footer);
}

// Both texts are escaped, so a "<" in a converter's message shows as a character and cannot break
// the page. The `pre` keeps the message's line breaks, and `pre-wrap` still folds long lines.
QString ErrorPage(const QString& message) {
    return QStringLiteral("<!DOCTYPE html>\n<html><head>") + CharsetElement() +
           QStringLiteral("<title>") + AppTexts::kErrorMessage().toHtmlEscaped() +
           QStringLiteral("</title></head>\n<body style=\"font-family: sans-serif; color: #800;\">"
                          "<h3>") +
           AppTexts::kErrorMessage().toHtmlEscaped() +
           QStringLiteral("</h3>\n<pre style=\"white-space: pre-wrap;\">") +
           message.toHtmlEscaped() + QStringLiteral("</pre></body></html>\n");
}

// value(0) gives an empty string for an empty list, so a text without a title and a title of
// spaces both end as the untitled name.
QString WindowTitle(const QString& bodyText, const QString& blogName) {
    // The first line, also while it is the only one (the text was replaced
    // as a whole): the Window menu names the editor by the same line.
    QString title = MarkdownText::GetTitleBody(bodyText, false).value(0).trimmed();
    if (title.isEmpty())
        title = AppTexts::kUntitled();
    return Texts::WithBlogName(title, blogName);
}

// A key the entry lacks leaves its placeholder in the text, while a key that is there with a null
// value empties it.
QString BuildMTML(const QString& text, const QJsonValue& entry) {
    if (text.isEmpty() || !entry.isObject())
        return text;
    const QJsonObject object = entry.toObject();
    QString result = text;
    const struct {
        const char* Placeholder;
        const char* Key;
    } fills[] = {{"<!--MTEntryExcerpt-->", "excerpt"},
                 {"<!--MTEntryMore-->", "more"},
                 {"<!--MTEntryKeywords-->", "keywords"},
                 {"<!--MTEntryDate-->", "date"}};
    // Each pass searches the result of the one before, so a "<!--MTEntryMore-->" that comes in
    // with the excerpt is filled in the next pass. The order of the table therefore matters.
    for (const auto& fill : fills) {
        const QString key = QString::fromLatin1(fill.Key);
        if (!object.contains(key))
            continue;
        const QJsonValue value = object.value(key);
        // QJsonValue::toString() is empty for anything but a string; going through QVariant makes
        // the number 5 show as "5".
        const QString shown = value.isString() ? value.toString() : value.toVariant().toString();
        result.replace(QString::fromLatin1(fill.Placeholder), shown);
    }
    return result;
}

// The fields of the outcome are independent: when the converter fails but its error page is
// written, Converted is false, PageWritten is true and Error holds the converter's message.
// PageWritten alone does not mean that the render succeeded.
Outcome Run(const Job& job) {
    Outcome out;
    const QDir folder(job.Folder);
    const QString markdownPath = folder.filePath(QStringLiteral("entry.md"));
    out.PagePath = folder.filePath(QStringLiteral("entry.html"));
    // Removed first, so that WriteFile makes a new file with the owner's mode from the start and
    // does not write into what stood there.
    QFile::remove(markdownPath);
    if (!WriteFile(markdownPath, job.Markdown, &out.Error)) {
        if (!job.SourceView) {
            out.Page = ErrorPage(out.Error);
            // ReplacePage touches Error only when it fails, so after a successful write the reason
            // the Markdown could not be written is still in it.
            out.PageWritten = ReplacePage(out.PagePath, out.Page, &out.Error);
        }
        return out;
    }
    // Calling an empty std::function would throw; a missing converter becomes an ordinary failed
    // conversion with its own error page.
    const ConversionResult converted =
        job.Convert ? job.Convert(ConversionSource::FromFile(markdownPath))
                    : ConversionResult{false, QString(), QStringLiteral("No converter.")};
    QString page;
    if (converted.OK) {
        out.Converted = true;
        out.HTML = LineFeedsOnly(RepairAnchor(converted.Text, job.AnchorText));
        page = BuildPage(job.Header, out.HTML, job.Footer);
    } else {
        out.Error = converted.Error;
        page = ErrorPage(converted.Error);
    }
    // Source view ends here with HTML or Error filled; Page, PageWritten and Change keep their
    // defaults and the page file is not touched.
    if (job.SourceView)
        return out;
    QString error;
    out.Page = page;
    // An error page gets no patch, nor does the first page when nothing is shown yet; Change.OK
    // then stays false.
    if (converted.OK && !job.Shown.isEmpty())
        out.Change = Difference(job.Shown, page);
    // A failed write takes the place of a converter's error in the outcome, since no page is left
    // to show that one.
    out.PageWritten = ReplacePage(out.PagePath, page, &error);
    if (!out.PageWritten)
        out.Error = error;
    return out;
}

namespace {

// Appends the text as a script's string literal, in one pass: pages are
// large and their scripts are made on the window's thread.
void AppendScriptString(QString& quoted, const QString& text) {
    // Room for the text, its two quotes and one extra character in sixteen for escapes: 1600
    // characters reserve 1702. A text with more escapes still works, as the string grows by
    // itself.
    quoted.reserve(quoted.size() + text.size() + text.size() / 16 + 2);
    quoted += QLatin1Char('"');
    for (const QChar c : text) {
        // A bare quote would end the literal, a bare backslash would swallow the next character,
        // and a raw line break is not allowed inside it.
        switch (c.unicode()) {
        case '"':
            quoted += QLatin1String("\\\"");
            break;
        case '\\':
            quoted += QLatin1String("\\\\");
            break;
        case '\n':
            quoted += QLatin1String("\\n");
            break;
        case '\r':
            quoted += QLatin1String("\\r");
            break;
        default:
            if (c.unicode() < 0x20)
                quoted += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                quoted += c;
        }
    }
    quoted += QLatin1Char('"');
}

// Lays the viewer's page out whole before a script scrolls it (see
// LazyDrawingScript).
const QString kLayOutWhole = QStringLiteral("if (window.VURNDrawing)\n  VURNDrawing.lift();\n");

// The end of both page scripts: the page shows the caret's anchor when one
// was inserted, else its top.
const QString kShowTheAnchor =
    QStringLiteral(R"JS(  var anchor = anchored && document.getElementById('VURNViewPoint');
)JS") +
    kLayOutWhole + QStringLiteral(R"JS(  if (anchor)
    anchor.scrollIntoView();
  else
    window.scrollTo(0, 0);
  return true;
}))JS");

} // namespace

// In the body, `update` skips equal nodes from both ends; if one element is left on each side with
// the same tag and attributes, it goes down into it. A word changed in the 40th of 100 paragraphs
// thus replaces only that paragraph's text node. Scripts are never entered, because a script runs
// only when a newly made element goes in, which is what `adopt` provides. Without a body in the
// loaded page the whole document is written.
QString ReplaceScript(const QString& page, bool anchored, bool inBody) {
    static const QString script = QStringLiteral(R"JS((function (page, anchored, inBody) {
  // A parsed document's scripts do not run when moved: new ones in their place do.
  function adopt(node) {
    var copy = document.importNode(node, true);
    if (copy.nodeType !== 1)
      return copy;
    var scripts = copy.tagName === 'SCRIPT' ? [copy]
                                            : Array.prototype.slice.call(copy.querySelectorAll('script'));
    scripts.forEach(function (old) {
      var script = document.createElement('script');
      for (var i = 0; i < old.attributes.length; i++)
        script.setAttribute(old.attributes[i].name, old.attributes[i].value);
      script.text = old.text;
      if (old === copy)
        copy = script;
      else
        old.parentNode.replaceChild(script, old);
    });
    return copy;
  }
  function sameElement(a, b) {
    if (a.nodeType !== 1 || b.nodeType !== 1 || a.tagName !== b.tagName || a.tagName === 'SCRIPT' ||
        a.attributes.length !== b.attributes.length)
      return false;
    for (var i = 0; i < a.attributes.length; i++)
      if (b.getAttribute(a.attributes[i].name) !== a.attributes[i].value)
        return false;
    return true;
  }
  // Replaces the children of `to` that differ from those of `from`.
  function update(to, from) {
    var a = to.childNodes, b = from.childNodes;
    var start = 0, endA = a.length, endB = b.length;
    while (start < endA && start < endB && a[start].isEqualNode(b[start]))
      start++;
    while (endA > start && endB > start && a[endA - 1].isEqualNode(b[endB - 1])) {
      endA--;
      endB--;
    }
    if (endA - start === 1 && endB - start === 1 && sameElement(a[start], b[start])) {
      update(a[start], b[start]);
      return;
    }
    var before = endA < a.length ? a[endA] : null;
    for (var i = endA - 1; i >= start; i--)
      to.removeChild(a[i]);
    var added = [];
    for (var j = start; j < endB; j++)
      added.push(b[j]);
    added.forEach(function (node) { to.insertBefore(adopt(node), before); });
  }
  if (inBody && document.body) {
    update(document.body, new DOMParser().parseFromString(page, 'text/html').body);
  } else {
    document.open();
    document.write(page);
    document.close();
  }
)JS") + kShowTheAnchor;
    // kShowTheAnchor closes the function expression the script opens, so what is appended here is
    // its argument list, in the order page, anchored, inBody. The page is appended and not filled
    // in with arg(), which would take a "%1" in the entry for a place marker.
    QString call = script + QLatin1Char('(');
    AppendScriptString(call, page);
    call += anchored ? QLatin1String(", true, ") : QLatin1String(", false, ");
    call += inBody ? QLatin1String("true)") : QLatin1String("false)");
    return call;
}

// The end may use only what the start left of the shorter text: for "aaa" and "aaaa" Start is 3
// and End is 0, so no character is counted twice.
SharedEnds Shared(const QString& a, const QString& b) {
    const qsizetype limit = std::min(a.size(), b.size());
    SharedEnds shared;
    while (shared.Start < limit && a.at(shared.Start) == b.at(shared.Start))
        ++shared.Start;
    while (shared.End < limit - shared.Start &&
           a.at(a.size() - 1 - shared.End) == b.at(b.size() - 1 - shared.End))
        ++shared.End;
    return shared;
}

// Doubles the shared count and so avoids a rounded half: pages of 100 and 150 characters that
// share 80 pass (160 against 150), with 70 shared they do not. An empty shown page fails even
// against an empty next one.
bool MostlyAlike(const QString& shown, const QString& next) {
    const SharedEnds shared = Shared(shown, next);
    return !shown.isEmpty() &&
           2 * (shared.Start + shared.End) >= std::max(shown.size(), next.size());
}

namespace {

// The body's elements in a page, as spans of the page's text, found by
// following its tags: an element ends where its end tag closes it. Fails
// (empty optional) on anything a browser would build otherwise than as
// written: an end tag that closes no open element, an element left open.
struct Span {
    // Offset of the element's opening "<"; End is just past its last ">", so End - Start is the
    // length of its source.
    qsizetype Start;
    qsizetype End;
};

// Digits belong to the name, or `h1` closed by `</h2>` would pass as a match.
bool IsNameChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char(':');
}

// Expects a lower-case name, as ReadTag gives it. These elements have no end tag; if BodyElements
// put one on its stack, nothing would take it off and the page would be refused.
bool IsVoid(const QString& name) {
    static const QStringList names{"area",  "base",   "br",    "col",  "embed",
                                   "hr",    "img",    "input", "link", "meta",
                                   "param", "source", "track", "wbr",  "keygen"};
    return names.contains(name);
}

// Inside these a "<" is text and no tag. Read as markup, a script with "<p>" in a string would
// seem to leave a paragraph open.
bool IsRawText(const QString& name) {
    static const QStringList names{"script", "style",   "textarea", "title",   "xmp",
                                   "iframe", "noembed", "noframes", "noscript"};
    return names.contains(name);
}

// Reads the tag at `at` (a '<' followed by a letter or '/'): its lower-case
// name, whether it is an end tag and whether it ends in "/>"; `at` moves past
// its '>'. False when the page ends inside it.
bool ReadTag(const QString& page, qsizetype& at, QString* name, bool* end, bool* selfClosing) {
    qsizetype i = at + 1;
    *end = i < page.size() && page.at(i) == QLatin1Char('/');
    if (*end)
        ++i;
    const qsizetype nameStart = i;
    while (i < page.size() && IsNameChar(page.at(i)))
        ++i;
    *name = page.mid(nameStart, i - nameStart).toLower();
    // `quote` is the open quote character, null outside a value; `last` is the last character
    // outside quotes that is not a space. Together they let `<a title="x > y">` end at its second
    // ">", also when spaces stand between the "=" and the quote.
    QChar quote;
    QChar last;
    for (; i < page.size(); ++i) {
        const QChar c = page.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        // A quote opens a value only after "="; anywhere else it is an ordinary character and must
        // not hide the tag's ">".
        if ((c == QLatin1Char('"') || c == QLatin1Char('\'')) && last == QLatin1Char('='))
            quote = c;
        else if (c == QLatin1Char('>'))
            break;
        if (!c.isSpace())
            last = c;
    }
    if (i >= page.size())
        return false;
    *selfClosing = last == QLatin1Char('/');
    // `at` moves only on success, though `name` and `end` are already overwritten when the
    // function fails.
    at = i + 1;
    return true;
}

std::optional<QList<Span>> BodyElements(const QString& page) {
    // Asks for a character after the name, so that a longer name starting with "body" does not
    // match.
    static const QRegularExpression bodyTag(QStringLiteral("<body[\\s>/]"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = bodyTag.match(page);
    if (!match.hasMatch())
        return std::nullopt;
    qsizetype at = match.capturedStart();
    QString name;
    bool end = false;
    bool selfClosing = false;
    if (!ReadTag(page, at, &name, &end, &selfClosing))
        return std::nullopt;
    // `open` is the stack of names not yet closed, and `start` the offset of the outermost one. A
    // span is added whenever the stack is empty after an element ends, so only direct children of
    // the body are listed: `<div><p>x</p></div><hr>` gives two.
    QList<Span> spans;
    QStringList open;
    qsizetype start = 0;
    while (at < page.size()) {
        const QChar c = page.at(at);
        if (c != QLatin1Char('<')) {
            ++at;
            continue;
        }
        // Skipped at any depth; tags inside a comment must not reach the stack.
        if (page.mid(at, 4) == QLatin1String("<!--")) {
            const qsizetype close = page.indexOf(QLatin1String("-->"), at + 4);
            if (close < 0)
                return std::nullopt;
            at = close + 3;
            continue;
        }
        const QChar next = at + 1 < page.size() ? page.at(at + 1) : QChar();
        // Between the body's elements such a construct is passed over up to its ">"; inside an
        // open element the page is given up.
        if (next == QLatin1Char('!') || next == QLatin1Char('?')) {
            if (!open.isEmpty())
                return std::nullopt;
            const qsizetype close = page.indexOf(QLatin1Char('>'), at);
            if (close < 0)
                return std::nullopt;
            at = close + 1;
            continue;
        }
        // A "<" before a space or a digit, as in "a < 3", is text.
        if (!next.isLetter() && next != QLatin1Char('/')) {
            ++at;
            continue;
        }
        const qsizetype tagStart = at;
        if (!ReadTag(page, at, &name, &end, &selfClosing) || name.isEmpty())
            return std::nullopt;
        if (end) {
            if (open.isEmpty()) {
                if (name == QLatin1String("body") || name == QLatin1String("html"))
                    return spans; // the rest is the page's tail
                return std::nullopt;
            }
            // Refuses crossed tags such as `<b><i></b></i>` and also left-out end tags: in
            // `<ul><li>a<li>b</ul>` the stack still ends in `li` when `</ul>` comes. A browser
            // repairs both, and its elements could then differ from the spans counted here.
            if (open.last() != name)
                return std::nullopt;
            open.removeLast();
            if (open.isEmpty())
                spans.append({start, at});
            continue;
        }
        if (open.isEmpty()) {
            // A browser makes no new body child from these start tags, so counting one would shift
            // the indices PatchScript uses.
            if (name == QLatin1String("html") || name == QLatin1String("body") ||
                name == QLatin1String("head") || name == QLatin1String("frameset") ||
                name == QLatin1String("plaintext"))
                return std::nullopt;
            start = tagStart;
        }
        // "/>" closes an element only in SVG and MathML. In HTML `<div/>` opens a div, so it goes
        // on the stack like `<div>` and needs its end tag.
        const bool foreign = open.contains(QLatin1String("svg")) ||
                             open.contains(QLatin1String("math")) || name == QLatin1String("svg") ||
                             name == QLatin1String("math");
        if (IsVoid(name) || (selfClosing && foreign)) {
            if (open.isEmpty())
                spans.append({start, at});
            continue;
        }
        // Searches for the next end tag of the same name, passing others: in a script the text
        // "</b>" does not end it. ReadTag then moves past the real end tag, and nothing goes on
        // the stack.
        if (IsRawText(name)) {
            // Its text runs to its own end tag.
            static const QRegularExpression anyEnd(QStringLiteral("</([a-zA-Z]+)"));
            qsizetype from = at;
            qsizetype close = -1;
            for (;;) {
                const QRegularExpressionMatch found = anyEnd.match(page, from);
                if (!found.hasMatch())
                    return std::nullopt;
                if (found.captured(1).toLower() == name) {
                    close = found.capturedStart();
                    break;
                }
                from = found.capturedEnd();
            }
            at = close;
            if (!ReadTag(page, at, &name, &end, &selfClosing))
                return std::nullopt;
            if (open.isEmpty())
                spans.append({start, at});
            continue;
        }
        open.append(name);
    }
    // A page without `</body>` is accepted when every element in it is closed.
    if (!open.isEmpty())
        return std::nullopt;
    return spans;
}

} // namespace

// Example: with `<p>a</p><p>b</p><p>c</p>` shown and the middle paragraph changed to `<p>x</p>`,
// Count is 3, From 1, To 2, Added 1 and HTML `<p>x</p>`. If x is instead put between a and b of a
// two-paragraph page, From and To are both 1: nothing goes and one element comes in.
Patch Difference(const QString& shown, const QString& next) {
    Patch patch;
    const std::optional<QList<Span>> before = BodyElements(shown);
    const std::optional<QList<Span>> after = BodyElements(next);
    if (!before || !after || before->isEmpty() || after->isEmpty())
        return patch;
    // The head and everything up to the first element stay as they are.
    const qsizetype headBefore = before->first().Start;
    if (headBefore != after->first().Start ||
        QStringView(shown).left(headBefore) != QStringView(next).left(headBefore))
        return patch;
    // So is everything after the last element (the page's tail).
    if (QStringView(shown).mid(before->last().End) != QStringView(next).mid(after->last().End))
        return patch;
    const qsizetype limit = std::min(shown.size(), next.size());
    qsizetype same = 0;
    while (same < limit && shown.at(same) == next.at(same))
        ++same;
    // (The two may overlap: an element is kept at the end only where its
    // whole text lies in it, after the elements kept at the start.)
    qsizetype sameEnd = 0;
    while (sameEnd < limit &&
           shown.at(shown.size() - 1 - sameEnd) == next.at(next.size() - 1 - sameEnd))
        ++sameEnd;
    // Elements that lie wholly in the common start (the same in both pages,
    // read the same way), and at the end those whose places from the end
    // agree.
    int from = 0;
    // Equal text up to `same` is not enough by itself: the element must end within it in both
    // pages, so one whose text changes halfway is not kept.
    while (from < before->size() && from < after->size() && before->at(from).End <= same &&
           before->at(from).Start == after->at(from).Start &&
           before->at(from).End == after->at(from).End)
        ++from;
    int kept = 0;
    // The bounds leave out the elements already kept at the start, so none is kept twice and To is
    // at least From. Offsets are measured from the pages' ends because an insertion shifts those
    // from the start.
    while (kept < before->size() - from && kept < after->size() - from) {
        const Span& a = before->at(before->size() - 1 - kept);
        const Span& b = after->at(after->size() - 1 - kept);
        if (shown.size() - a.Start > sameEnd || shown.size() - a.Start != next.size() - b.Start ||
            shown.size() - a.End != next.size() - b.End)
            break;
        ++kept;
    }
    patch.OK = true;
    patch.Count = int(before->size());
    patch.From = from;
    patch.To = int(before->size()) - kept;
    patch.Added = int(after->size()) - kept - from;
    // Starts right behind the last kept element, so text and white space between elements travel
    // with the change. With none kept at the start it begins at the first element, since what
    // precedes it was found equal above.
    const qsizetype start = from > 0 ? after->at(from - 1).End : after->first().Start;
    const qsizetype end = kept > 0 ? after->at(after->size() - kept).Start : after->last().End;
    patch.HTML = next.mid(start, end - start);
    return patch;
}

// Both counts are checked before the first node is removed, so a refusal leaves the page
// untouched. `first` and `end` bound the nodes to go, including text and comments between
// elements; a null `end` makes insertBefore append at the end of the body.
QString PatchScript(const Patch& patch, bool anchored) {
    static const QString script =
        QStringLiteral(R"JS((function (count, from, to, added, html, anchored) {
  var body = document.body;
  if (!body || body.children.length !== count)
    return false;
  var range = document.createRange();
  range.selectNodeContents(body);
  // Scripts of a contextual fragment run when it goes into the page.
  var fragment = range.createContextualFragment(html);
  if (fragment.children.length !== added)
    return false;
  var first = from > 0 ? body.children[from - 1].nextSibling : body.children[0];
  var end = to < count ? body.children[to] : body.children[count - 1].nextSibling;
  for (var node = first; node && node !== end;) {
    var gone = node;
    node = node.nextSibling;
    body.removeChild(gone);
  }
  body.insertBefore(fragment, end);
)JS") + kShowTheAnchor;
    // Only the four numbers go through arg(); the HTML is appended afterwards, so a "%1" in it
    // stays as written.
    QString call = script + QStringLiteral("(%1, %2, %3, %4, ")
                                .arg(patch.Count)
                                .arg(patch.From)
                                .arg(patch.To)
                                .arg(patch.Added);
    AppendScriptString(call, patch.HTML);
    call += anchored ? QLatin1String(", true)") : QLatin1String(", false)");
    return call;
}

// `:where` has no specificity, so a template's own rule wins over this one, and `@media screen`
// leaves printing alone. `lift` clears `sheet` before it removes it, so the calls by the frame,
// the one-second timer and a scroll script can come in any order and only the first acts. With a
// fragment in the address `VURNDrawing` is not made at all, which is why kLayOutWhole tests for
// it.
QString LazyDrawingScript() {
    return QStringLiteral(R"JS((function () {
  if (window.VURNDrawing || location.hash)
    return;
  var sheet = new CSSStyleSheet();
  sheet.replaceSync('@media screen { :where(body > :nth-child(n+150)) ' +
                    '{ content-visibility: auto; contain-intrinsic-block-size: auto 3em; } }');
  document.adoptedStyleSheets = document.adoptedStyleSheets.concat([sheet]);
  function lift() {
    if (!sheet)
      return;
    var lifted = sheet;
    sheet = null;
    document.adoptedStyleSheets = document.adoptedStyleSheets.filter(function (s) {
      return s !== lifted;
    });
  }
  Object.defineProperty(window, 'VURNDrawing', {value: {lift: lift}});
  // After the frame that shows the parsed page; a hidden view draws no
  // frames, hence the timer.
  document.addEventListener('DOMContentLoaded', function () {
    requestAnimationFrame(function () { setTimeout(lift, 0); });
    setTimeout(lift, 1000);
  });
})();)JS");
}

// ParsedScript puts this between single quotes as it stands, so it must hold no quote, backslash
// or line break. The space at its end parts it from the address.
QString ParsedMessage() {
    return QStringLiteral("VURN-parsed ");
}

// A script that starts after parsing would wait in vain for DOMContentLoaded, hence the look at
// readyState first.
QString ParsedScript() {
    return QStringLiteral(R"JS((function () {
  var mark = ')JS") +
           ParsedMessage() + QStringLiteral(R"JS(';
  if (document.readyState !== 'loading')
    console.debug(mark + location.href);
  else
    document.addEventListener('DOMContentLoaded', function () { console.debug(mark + location.href); });
})();)JS");
}

// The browser stops at the page's end, so the number need only exceed any height. Going to the end
// lays the page out first, as estimated heights would put the end in the wrong place; the top
// needs no layout.
QString ScrollScript(bool toEnd) {
    return toEnd ? kLayOutWhole + QStringLiteral("window.scrollTo(0, 9999999999);")
                 : QStringLiteral("window.scrollTo(0, 0);");
}

// Gives for example ".../entry.html?r=7#VURNViewPoint". The serial has to differ from the last
// render's for the file to be read again. Full encoding turns a space in the folder's path into
// "%20".
QString PageAddress(const QString& pagePath, quint64 serial, bool anchored) {
    QUrl url = QUrl::fromLocalFile(pagePath);
    url.setQuery(QStringLiteral("r=") + QString::number(serial));
    if (anchored)
        url.setFragment(AnchorFragment());
    return url.toString(QUrl::FullyEncoded);
}

} // namespace PreviewRender
