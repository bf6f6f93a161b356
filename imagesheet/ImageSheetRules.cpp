/*
 * Computes what the sheet shows, uploads and inserts from plain values. The slider, field and
 * square box functions edit one SizeState in place so that its fields and slider follow each
 * other, and the field handler calls the slider handler. The ticks and the slider then decide the
 * shape and the upload plan, while BadSide checks the field texts for that shape. ModesOf and
 * PlanUpload both work out the thumbnail mode with the same expression, so a change to one must be
 * made in the other.
 */
#include "imagesheet/ImageSheetRules.h"

#include "platform/OutsideText.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace ImageSheetRules {

// One side is cut and neither grows: 900 x 600 is too wide and becomes 836 x 600, while 800 x 600
// is too high and becomes 800 x 564.
QSize SizeRuleTarget(const QSize& current) {
    const int w = current.width();
    const int h = current.height();
    if (w - h > kWidthOverHeight)
        return {h + kWidthOverHeight, h};
    if (w - h < kWidthOverHeight)
        return {w, w - kWidthOverHeight};
    return current;
}

int DropLabelTop(int height) {
    return height / 2 + 1;
}

DerivedNames NamesOf(const QString& fileName) {
    DerivedNames names;
    // Only the last dot counts: archive.tar.gz gives the base archive.tar, the extension gz and
    // the thumbnail archive.tar-thumb.gz.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        names.Base = fileName;
        names.Thumbnail = fileName + QLatin1String("-thumb");
        return names;
    }
    names.Extension = fileName.mid(dot + 1);
    names.Base = fileName.left(dot);
    names.Thumbnail = names.Base + QLatin1String("-thumb.") + names.Extension;
    return names;
}

QRect PreviewPlacement(const QSize& picture, int side) {
    const int pw = picture.width();
    const int ph = picture.height();
    // An empty picture or preview gives an empty rectangle and keeps the division below from
    // meeting zero.
    if (pw <= 0 || ph <= 0 || side <= 0)
        return {};
    // Kept as a double so that the scale is not an integer quotient. A 400 x 200 picture in a side
    // of 100 has scale 0.25, so it is 100 x 50 at y = 25. A smaller picture is enlarged.
    const double longer = ph < pw ? pw : ph;
    const double s = side / longer;
    const int w = static_cast<int>(pw * s);
    const int h = static_cast<int>(ph * s);
    const int offset = std::abs(w - h) / 2;
    if (h < w)
        return {0, offset, w, h};
    return {offset, 0, w, h};
}

// Reads as far as the digits go: "12px" gives 12, "-5" gives -5 and "px" gives 0. BadSide is
// stricter and refuses "12px".
int FieldNumber(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    long long value = 0;
    bool any = false;
    while (i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9')) {
        any = true;
        // Once the value is past the int range further digits are skipped, so the long long cannot
        // overflow however long the text is; the clamps below then bring it into range.
        if (value <= std::numeric_limits<int>::max())
            value = value * 10 + (text.at(i).unicode() - '0');
        ++i;
    }
    if (!any)
        return 0;
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

int Rounded(double value) {
    const double r = std::round(value);
    // Clamped before the cast, because converting a double outside the int range is undefined.
    if (r >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (r <= std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(r);
}

void SliderChanged(SizeState& state, int value) {
    state.Slider = value;
    const double f = value / 100.0;
    // For 4000 x 3000 at 25, square mode puts 750 in both fields; otherwise they become 1000 and
    // 750.
    if (state.Square) {
        const QString side =
            QString::number(Rounded(f * (state.OrigW < state.OrigH ? state.OrigW : state.OrigH)));
        state.Width = side;
        state.Height = side;
        return;
    }
    if (state.OrigH > 0)
        state.Height = QString::number(Rounded(f * state.OrigH));
    if (state.OrigW > 0)
        state.Width = QString::number(Rounded(f * state.OrigW));
}

void FieldLeft(SizeState& state, bool height, bool squareChecked) {
    const int side = height ? state.OrigH : state.OrigW;
    QString& field = height ? state.Height : state.Width;
    QString& other = height ? state.Width : state.Height;
    if (side <= 0)
        return;
    // The text is copied as typed: it is neither limited nor does it move the slider here.
    if (squareChecked) {
        other = field;
        return;
    }
    int d = FieldNumber(field);
    if (d > side) {
        field = QString::number(side);
        d = side;
    }
    // The quotient first, then the product, in double precision; the slider
    // keeps to its range.
    const double percent = (static_cast<double>(d) / side) * 100;
    int p = percent >= 100 ? 100 : static_cast<int>(percent);
    // The slider starts at 1, so 10 of 4000 (0.25 percent) gives 1. So does a zero or negative
    // entry, whose number still goes back into the field.
    if (p < 1)
        p = 1;
    if (p != state.Slider)
        SliderChanged(state, p);
    // SliderChanged may have overwritten the field with a whole-percent size, so the entered
    // number is put back. With 4000 x 3000 and a width of 1010 the slider goes to 25 and the
    // height to 750, but the width stays 1010.
    field = QString::number(d);
    // A picture with equal sides keeps equal fields: for 1000 x 1000 and 255 the other field would
    // otherwise hold 250.
    if (state.OrigW == state.OrigH)
        other = field;
}

// For 4000 x 3000 at slider 50, ticking turns 2000 x 1500 into 1500 x 1500, and unticking brings
// the width back to 2000. The shorter side's field is not touched.
void SquareApplied(SizeState& state, bool square) {
    const bool portrait = state.OrigW < state.OrigH;
    if (square) {
        if (portrait)
            state.Height = state.Width;
        else
            state.Width = state.Height;
        return;
    }
    const double f = state.Slider / 100.0;
    if (portrait)
        state.Height = QString::number(Rounded(f * state.OrigH));
    else
        state.Width = QString::number(Rounded(f * state.OrigW));
}

Modes ModesOf(bool createThumbnail, bool ogImage, bool ogFromThumbnail, bool squareTicked) {
    Modes modes;
    // The og:image menu's choice counts only while og:image is ticked, and the square tick only
    // while this mode is on.
    modes.Thumbnail = createThumbnail || (ogImage && ogFromThumbnail);
    modes.Square = modes.Thumbnail && squareTicked;
    return modes;
}

Shape ShapeOf(bool square, int slider) {
    // Square comes first, since a square at slider 100 still has to be cropped.
    if (square)
        return Shape::Square;
    return slider >= 100 ? Shape::Copy : Shape::Resample;
}

namespace {

bool WholeNumber(const QString& text, int low, int high) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value >= low && value <= high;
}

} // namespace

std::optional<QString> BadSide(Shape shape, const QString& width, const QString& height, int origW,
                               int origH) {
    if (shape == Shape::Copy)
        return std::nullopt;
    // For 4000 x 3000 a width of 3500 passes as a resample but fails as a square, whose limit is
    // 3000. An unknown size of 0 leaves no valid number at all.
    const int shorter = origW < origH ? origW : origH;
    const int maxW = shape == Shape::Square ? shorter : origW;
    const int maxH = shape == Shape::Square ? shorter : origH;
    // When both fields are wrong, the width is the one named.
    if (!WholeNumber(width, 1, maxW))
        return QStringLiteral("width");
    if (!WholeNumber(height, 1, maxH))
        return QStringLiteral("height");
    return std::nullopt;
}

UploadPlan PlanUpload(bool createThumbnail, bool ogTicked, bool ogFromThumbnail, bool onlyOGTicked,
                      bool onlyOGShown, int slider) {
    UploadPlan plan;
    plan.Insert = !(onlyOGShown && onlyOGTicked);
    const bool thumbnailMode = createThumbnail || (ogTicked && ogFromThumbnail);
    // At slider 100 there is no smaller picture to put beside the original, so one file goes up
    // even with the thumbnail mode on.
    plan.ThumbnailBeside = slider < 100 && thumbnailMode;
    plan.OGThumbnail = ogTicked && ogFromThumbnail && plan.ThumbnailBeside;
    // Without a thumbnail beside it, the one image uploaded is the og:image,
    // whichever the menu names.
    plan.OGOriginal = ogTicked && !plan.OGThumbnail;
    // A thumbnail wanted only for og:image is uploaded but not inserted.
    plan.InsertThumbnail = plan.ThumbnailBeside && createThumbnail;
    return plan;
}

QString AlignmentWord(int row) {
    static const QStringList words = {QStringLiteral("none"), QStringLiteral("left"),
                                      QStringLiteral("center"), QStringLiteral("right")};
    // A row outside the menu, such as the -1 of a combo box without a selection, counts as none.
    return row >= 0 && row < words.size() ? words.at(row) : words.at(0);
}

QString BuildImgHTML(const QString& src, const QString& alt, const QString& width,
                     const QString& height, const QString& align, bool xhtml) {
    const auto quoted = [](const QString& value) {
        return QLatin1Char('"') + OutsideText::HTMLAttribute(value) + QLatin1Char('"');
    };
    QString tag = QLatin1String("<img alt=") + quoted(alt) + QLatin1String(" src=") +
                  quoted(OutsideText::Address(src)) + QLatin1String(" width=") + quoted(width) +
                  QLatin1String(" height=") + quoted(height) + QLatin1String(" class=") +
                  quoted(QLatin1String("mt-image-") + align);
    // The comparison ignores case, but the style gets the word as it was passed. With none, the
    // element has its class and no style.
    const QString word = align.toLower();
    if (word == QLatin1String("center"))
        tag += QLatin1String(" style=") +
               quoted(QLatin1String("text-align: ") + align +
                      QLatin1String("; display: block; margin: 0 auto 20px;"));
    else if (word == QLatin1String("right"))
        tag += QLatin1String(" style=") +
               quoted(QLatin1String("float: ") + align +
                      QLatin1String("; display: block; margin:0 0 20px 20px;"));
    else if (word == QLatin1String("left"))
        tag += QLatin1String(" style=") +
               quoted(QLatin1String("float: ") + align +
                      QLatin1String("; display: block; margin: 0 20px 20px 0;"));
    return tag + (xhtml ? QLatin1String(" />") : QLatin1String(">"));
}

QString LinkedElement(const QString& originalURL, const QString& element) {
    // Only the address is escaped. The element must already be finished markup, since escaping it
    // would show its tags as text.
    return QLatin1String("<a href=\"") +
           OutsideText::HTMLAttribute(OutsideText::Address(originalURL)) + QLatin1String("\">") +
           element + QLatin1String("</a>");
}

} // namespace ImageSheetRules
