#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The upload pipeline's rules that need no file and no window: which names
// are images, what they convert to, how large reductions and thumbnails get,
// the names of thumbnails, the image and link markup, and the progress
// feedback of a run. Every function is pure; settings come in as arguments.
namespace UploadRules {

// The text after the last "." in lower case; empty without a ".".
QString Extension(const QString& name);
// The text before the last "." unchanged; the whole name without a ".".
QString Basename(const QString& name);

// The upload folder of a file name by the upload-path rules (an object
// {"0": {"label", "extensions", "path"}, "1": ...}, tried by number): the
// first rule listing the name's extension wins ("a,b" pieces compared one by
// one ignoring case, not trimmed); else the last rule whose extensions are
// "*"; else empty. A name without "." gets an empty folder. A missing rule
// number ends the rules; a rule that is no object is passed over.
QString UploadPath(const QString& name, const QJsonValue& rules);

// Whether the name's extension is one of `extensions` (a comma list compared
// item by item ignoring case; items are not trimmed, so " png" matches no
// extension, and empty items match nothing but an empty extension).
bool IsImage(const QString& name, const QString& extensions);
// `convertTo` when the name's extension is one of `convertFrom` (same list
// rules as IsImage), else an empty text.
QString IsConvertTo(const QString& name, const QString& convertFrom, const QString& convertTo);

// The whole pixels a decimal setting spells: 0 for an empty or non-numeric
// text, clamped to a 32-bit signed integer.
int Pixels(const QString& text);

// A size limit on one side: at most one of the two is set (0 = not set).
struct SideLimit {
    int width = 0;
    int height = 0;
    bool operator==(const SideLimit&) const = default;
};
// The reduction of a w x h picture to `limit` on the side `dim` ("width",
// "height", "auto"; case ignored). Only a side strictly greater than the
// limit is reduced.
SideLimit Reduction(int w, int h, int limit, const QString& dim);
// The thumbnail size of a w x h picture. As Reduction, except that "auto"
// with a square text other than "false" brings the smaller side to `size`
// whatever the picture's size (which can ask for an enlargement).
SideLimit Thumbnail(int w, int h, int size, const QString& dim, const QString& square);

// "<base>-thumb.<target or extension>".
QString ThumbnailName(const QString& fileName, const QString& target);

// Image markup. Markdown "![alt](url)", the alt text as OutsideText's
// Markdown text and the URL as its Markdown link target. HTML "<img alt=...
// src=... width=... height=... />" with every value an OutsideText attribute
// (`asHTML` is for entries not read as Markdown); an empty alt text takes
// `fileName`, and the size comes from `size` (called once, only when a file
// name is given).
QString ImageTag(const QString& url, const QString& alt, const QString& fileName, bool asHTML,
                 const std::function<QStringList()>& size);

// The size suffix: " (n byte)" up to 1024 bytes, else " (k KB)" with k the
// nearest whole number of kilobytes; empty for a negative length.
QString SizeSuffix(qint64 bytes);

// Link markup: Markdown "[text suffix](url)", HTML "<a href=... target=...>
// text suffix</a>". The text is outside text (Markdown text, or HTML element
// text) unless `textIsMarkup` (an image tag made by ImageTag); the URL is used
// as the server gives it, made an attribute or a Markdown link target. An
// empty HTML text takes `fileName`.
QString LinkTag(const QString& url, const QString& text, const QString& fileName, qint64 bytes,
                bool asHTML, const QString& target, bool textIsMarkup = false);

// The picture's name ("Vorn2" ...) drawn after the upload of file `index` of
// `count` queued files, or empty when no frame is drawn then.
QString LoopFrame(int count, int index);
// The progress bar's maximum for `count` queued files: count - 1 from six
// files, else none (the bar is left as it is).
std::optional<int> ProgressMaximum(int count);

} // namespace UploadRules
