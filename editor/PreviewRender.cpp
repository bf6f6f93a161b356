#include "editor/PreviewRender.h"

#include "editor/MarkdownText.h"
#include "texts/AppTexts.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

namespace PreviewRender {

namespace {

QString LineFeedsOnly(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

bool WriteText(const QString& path, const QString& text, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

} // namespace

QString Anchor() {
    return QStringLiteral("<span id=\"VURNViewPoint\"></span>");
}

QString EscapedAnchor() {
    return QStringLiteral("&lt;span id=\"VURNViewPoint\"&gt;&lt;/span&gt;");
}

QString CharsetElement() {
    return QStringLiteral(
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" />");
}

Anchored InsertAnchor(const QString& text, int caret) {
    Anchored result;
    result.Text = text;
    caret = std::clamp(caret, 0, int(text.size()));
    // The caret's line n, counted from 1.
    int n = 1;
    for (int i = 0; i < caret; ++i)
        if (text.at(i) == QLatin1Char('\n'))
            ++n;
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
    if (lineEnd == lineStart)
        anchor = QLatin1Char('\n') + anchor + QLatin1Char('\n');
    result.Text.insert(lineEnd, anchor);
    result.Inserted = true;
    result.AnchorText = anchor;
    return result;
}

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
    const QRegularExpressionMatch match = headTag.match(head);
    if (!match.hasMatch())
        return CharsetElement() + head;
    QString page = head;
    page.insert(match.capturedEnd(), CharsetElement());
    return page;
}

QString BuildPage(const QString& header, const QString& html, const QString& footer) {
    return PageHeader(header) + LineFeedsOnly(html) + LineFeedsOnly(footer);
}

QString ErrorPage(const QString& message) {
    return QStringLiteral("<!DOCTYPE html>\n<html><head>") + CharsetElement() +
           QStringLiteral("<title>") + AppTexts::kErrorMessage().toHtmlEscaped() +
           QStringLiteral("</title></head>\n<body style=\"font-family: sans-serif; color: #800;\">"
                          "<h3>") +
           AppTexts::kErrorMessage().toHtmlEscaped() +
           QStringLiteral("</h3>\n<pre style=\"white-space: pre-wrap;\">") +
           message.toHtmlEscaped() + QStringLiteral("</pre></body></html>\n");
}

QString WindowTitle(const QString& bodyText, const QString& blogName) {
    // A text without a line feed has no title line yet.
    QString title;
    if (bodyText.contains(QLatin1Char('\n')) || bodyText.contains(QLatin1Char('\r')))
        title = MarkdownText::GetTitleBody(bodyText, false).value(0).trimmed();
    if (title.isEmpty())
        title = AppTexts::kUntitled();
    return Texts::WithBlogName(title, blogName);
}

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
    for (const auto& fill : fills) {
        const QString key = QString::fromLatin1(fill.Key);
        if (!object.contains(key))
            continue;
        const QJsonValue value = object.value(key);
        const QString shown = value.isString() ? value.toString() : value.toVariant().toString();
        result.replace(QString::fromLatin1(fill.Placeholder), shown);
    }
    return result;
}

Outcome Run(const Job& job) {
    Outcome out;
    const QDir folder(job.Folder);
    const QString markdownPath = folder.filePath(QStringLiteral("entry.md"));
    out.PagePath = folder.filePath(QStringLiteral("entry.html"));
    QFile::remove(markdownPath);
    if (!job.SourceView)
        QFile::remove(out.PagePath);
    if (!WriteText(markdownPath, job.Markdown, &out.Error)) {
        if (!job.SourceView) {
            out.Page = ErrorPage(out.Error);
            out.PageWritten = WriteText(out.PagePath, out.Page, &out.Error);
        }
        return out;
    }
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
    if (job.SourceView)
        return out;
    QString error;
    out.Page = page;
    out.PageWritten = WriteText(out.PagePath, page, &error);
    if (!out.PageWritten)
        out.Error = error;
    return out;
}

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
  var anchor = anchored && document.getElementById('VURNViewPoint');
  if (anchor)
    anchor.scrollIntoView();
  else
    window.scrollTo(0, 0);
  return true;
}))JS");
    const QByteArray quoted = QJsonDocument(QJsonArray{page}).toJson(QJsonDocument::Compact);
    return script + QStringLiteral("(") + QString::fromUtf8(quoted) + QStringLiteral("[0], ") +
           (anchored ? QStringLiteral("true, ") : QStringLiteral("false, ")) +
           (inBody ? QStringLiteral("true)") : QStringLiteral("false)"));
}

bool MostlyAlike(const QString& shown, const QString& next) {
    const qsizetype limit = std::min(shown.size(), next.size());
    qsizetype start = 0;
    while (start < limit && shown.at(start) == next.at(start))
        ++start;
    qsizetype end = 0;
    while (end < limit - start &&
           shown.at(shown.size() - 1 - end) == next.at(next.size() - 1 - end))
        ++end;
    return !shown.isEmpty() && 2 * (start + end) >= std::max(shown.size(), next.size());
}

QString PageAddress(const QString& pagePath, quint64 serial, bool anchored) {
    QUrl url = QUrl::fromLocalFile(pagePath);
    url.setQuery(QStringLiteral("r=") + QString::number(serial));
    if (anchored)
        url.setFragment(AnchorFragment());
    return url.toString(QUrl::FullyEncoded);
}

} // namespace PreviewRender
