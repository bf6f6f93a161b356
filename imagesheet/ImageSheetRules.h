#pragma once

#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

// The rules of the image insertion sheet that need no window and no file: the
// sheet's size rule, the names derived from a file's name, where the preview
// is drawn, the arithmetic of the scale slider and the two pixel fields, the
// choice of the files that OK uploads, and the markup it inserts. Every
// function is pure.
namespace ImageSheetRules {

// ---- Layout ----

// The sheet's width always exceeds its height by this many points, so the
// preview area stays square.
inline constexpr int kWidthOverHeight = 236;
// The size the sheet is brought back to: the largest size whose width exceeds
// its height by 236 and that fits in `current`.
QSize SizeRuleTarget(const QSize& current);
// The drop hint's top in sheet coordinates for a preview canvas `height` high.
int DropLabelTop(int height);

// ---- Loading ----

// The names derived from a file's name N: E the text after the last "." with
// its case kept, B the name without it, and the thumbnail's name B-thumb.E.
struct DerivedNames {
    QString Extension;
    QString Base;
    QString Thumbnail;
};
DerivedNames NamesOf(const QString& fileName);

// Where a `picture`-sized image is drawn in the square preview of `side`
// points: its longer side spans the square, the shorter one is centred.
QRect PreviewPlacement(const QSize& picture, int side);

// ---- Size and thumbnail options ----

// The decimal whole number at the start of a field's text (after blanks); 0
// when it begins with none. Clamped to 32 bits.
int FieldNumber(const QString& text);
// The nearest whole number, halves away from zero.
int Rounded(double value);

// The state of the size controls: the loaded image's size, the two pixel
// fields, the slider (1 to 100) and the square mode.
struct SizeState {
    int OrigW = 0;
    int OrigH = 0;
    QString Width;
    QString Height;
    int Slider = 100;
    bool Square = false;
    bool operator==(const SizeState&) const = default;
};

// The slider reports `value`: both fields follow from it (in square mode both
// take the shorter side).
void SliderChanged(SizeState& state, int value);
// The width field (or, with `height`, the height field) loses the focus:
// limits it to the image, moves the slider and rewrites the other field.
// `squareChecked` is the square box's tick, whether it is enabled or not.
void FieldLeft(SizeState& state, bool height, bool squareChecked);
// The square box ticked (or unticked) with the thumbnail on, and the
// thumbnail box ticked or unticked while the square box is ticked: the
// longer side's field copies the shorter one's, or follows the slider again.
void SquareApplied(SizeState& state, bool square);

// The two modes the controls give.
struct Modes {
    bool Thumbnail = false; // "Create Thumbnail" ticked, or og:image from the thumbnail
    bool Square = false;    // the square box enabled and ticked
};
Modes ModesOf(bool createThumbnail, bool ogImage, bool ogFromThumbnail, bool squareTicked);

// ---- Preparing the upload files ----

// What the preparation makes of the loaded image.
enum class Shape {
    Copy,     // the loaded file unchanged
    Resample, // scaled to the width, the height following
    Square,   // resampled by the shorter side, then cropped around the centre
};
Shape ShapeOf(bool square, int slider);

// Why a size cannot be prepared: empty when `width` x `height` can be made of
// an origW x origH image in that shape (each a whole number from 1 to the
// image's side; a square at most the shorter side), else which field is
// wrong ("width" or "height").
std::optional<QString> BadSide(Shape shape, const QString& width, const QString& height, int origW,
                               int origH);

// ---- Upload and insertion ----

// What OK uploads: the prepared file alone, or the unscaled original with the
// prepared thumbnail beside it.
struct UploadPlan {
    bool ThumbnailBeside = false; // slider below 100 and the thumbnail mode on
    bool OGOriginal = false;      // og:image from the uploaded image
    bool OGThumbnail = false;     // og:image from the thumbnail
    bool InsertThumbnail = false; // the thumbnail is inserted, linked to the original
    bool Insert = true;           // anything goes into the text
};
// `onlyOGShown`: "Upload only as og:image" is on screen (the og:image box is
// ticked), so its tick counts.
UploadPlan PlanUpload(bool createThumbnail, bool ogTicked, bool ogFromThumbnail, bool onlyOGTicked,
                      bool onlyOGShown, int slider);

// The alignment word of the menu's row (0 none, 1 left, 2 center, 3 right).
QString AlignmentWord(int row);

// The img element of the sheet: alt, src, width and height (each escaped for
// the attribute), the class "mt-image-" + align and the alignment's style;
// " />" at the end when `xhtml`, else ">".
QString BuildImgHTML(const QString& src, const QString& alt, const QString& width,
                     const QString& height, const QString& align, bool xhtml);

// The thumbnail linked to the original: <a href="original">element</a>.
QString LinkedElement(const QString& originalURL, const QString& element);

} // namespace ImageSheetRules
