/*
 * Checks the rules behind the image sheet without opening a window: plain values go in, and the
 * resulting size, name, text or plan is compared. The size rules work on a SizeState, which holds
 * the picture's original size, the texts of both pixel fields and the slider. A test sets such a
 * state up, applies one user step such as SliderChanged or FieldLeft to it in place, and reads the
 * same state back. The later tests follow the route to an upload: which shape applies, which side
 * is refused, which files go up and which HTML is inserted.
 */
#include "imagesheet/ImageSheetRules.h"

#include "tests/support/Printers.h"

#include <gtest/gtest.h>

using namespace ImageSheetRules;

// Whatever size a drag ends at, the sheet comes back to the largest size that
// keeps its width 236 points above its height and fits in the dragged size.
TEST(ImageSheetRules, TheSizeRuleKeepsTheWidth236AboveTheHeight) {
    // Either side can be the limit. From 600x318 the height decides and the width becomes 318 +
    // 236 = 554; from 554x360 the width decides and the height becomes 554 - 236 = 318. The sizes
    // 594x358 and 534x298 already differ by 236 and stay as they are.
    const struct {
        QSize dragged, settled;
    } cases[] = {
        {{600, 318}, {554, 318}}, {{554, 360}, {554, 318}}, {{594, 358}, {594, 358}},
        {{594, 328}, {564, 328}}, {{534, 298}, {534, 298}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SizeRuleTarget(c.dragged), c.settled)
            << c.dragged.width() << "x" << c.dragged.height();
    // The label's top is half the square's side plus one, so 270 gives 135 + 1 = 136. The sides
    // used here are even, so no rounding is involved.
    EXPECT_EQ(DropLabelTop(270), 136);
    EXPECT_EQ(DropLabelTop(250), 126);
    EXPECT_EQ(DropLabelTop(310), 156);
    EXPECT_EQ(DropLabelTop(280), 141);
}

TEST(ImageSheetRules, NamesKeepTheExtensionsCase) {
    const DerivedNames photo = NamesOf(QStringLiteral("photo.jpg"));
    EXPECT_EQ(photo.Base, QStringLiteral("photo"));
    EXPECT_EQ(photo.Thumbnail, QStringLiteral("photo-thumb.jpg"));
    // The split is at the last dot, so the earlier dot stays in the base, and the thumbnail suffix
    // goes between the base and the unchanged extension.
    const DerivedNames dotted = NamesOf(QStringLiteral("my.photo.JPG"));
    EXPECT_EQ(dotted.Base, QStringLiteral("my.photo"));
    EXPECT_EQ(dotted.Extension, QStringLiteral("JPG"));
    EXPECT_EQ(dotted.Thumbnail, QStringLiteral("my.photo-thumb.JPG"));
}

// The longer side spans the square; the shorter one is centred; a small
// picture is enlarged.
TEST(ImageSheetRules, ThePreviewFillsTheSquareByTheLongerSide) {
    // The scale is 270 / 1080 = 0.25, which makes the picture 270x180; the 90 rows left over are
    // shared as 45 above and 45 below.
    EXPECT_EQ(PreviewPlacement({1080, 720}, 270), QRect(0, 45, 270, 180));
    EXPECT_EQ(PreviewPlacement({720, 1080}, 270), QRect(45, 0, 180, 270));
    EXPECT_EQ(PreviewPlacement({90, 60}, 270), QRect(0, 45, 270, 180));
    EXPECT_EQ(PreviewPlacement({500, 500}, 250), QRect(0, 0, 250, 250));
}

TEST(ImageSheetRules, AFieldReadsTheNumberAtItsStart) {
    EXPECT_EQ(FieldNumber(QStringLiteral("400")), 400);
    EXPECT_EQ(FieldNumber(QStringLiteral("12px")), 12);
    EXPECT_EQ(FieldNumber(QStringLiteral("-5")), -5);
    EXPECT_EQ(FieldNumber(QStringLiteral("abc")), 0);
    EXPECT_EQ(FieldNumber(QString()), 0);
    // A number beyond the range of int stops at the largest int instead of wrapping round to some
    // smaller or negative size.
    EXPECT_EQ(FieldNumber(QStringLiteral("99999999999")), 2147483647);
}

// Gives the state right after a picture has loaded: both fields show the original size as text.
// The slider is left at the default of SizeState, so a test that needs another position must call
// SliderChanged first.
SizeState Loaded(int w, int h, bool square = false) {
    SizeState s;
    s.OrigW = w;
    s.OrigH = h;
    s.Width = QString::number(w);
    s.Height = QString::number(h);
    s.Square = square;
    return s;
}

TEST(ImageSheetRules, TheSliderSetsBothFields) {
    // Without the square each field is its own side times the percentage. With it both fields take
    // the shorter side: 800x600 at 50 gives 300 twice, and 600x800 at 25 gives 150 twice. A share
    // that is not whole loses its fraction, as 40 % of 3 is 1.2 and shows 1.
    const struct {
        SizeState start;
        int value;
        const char* width;
        const char* height;
    } cases[] = {
        {Loaded(800, 600), 50, "400", "300"},       {Loaded(800, 600, true), 50, "300", "300"},
        {Loaded(600, 800, true), 25, "150", "150"}, {Loaded(3, 3), 40, "1", "1"},
        {Loaded(0, 0, true), 50, "0", "0"}, // no image: the square branch shows 0
    };
    for (const auto& c : cases) {
        SizeState s = c.start;
        SliderChanged(s, c.value);
        EXPECT_EQ(s.Width, QString::fromLatin1(c.width)) << c.start.OrigW << "x" << c.start.OrigH;
        EXPECT_EQ(s.Height, QString::fromLatin1(c.height));
        EXPECT_EQ(s.Slider, c.value);
    }
}

TEST(ImageSheetRules, ALeftFieldMovesTheSliderAndTheOtherField) {
    // The typed side over its original gives a whole percentage, and the other side is worked out
    // from that percentage: 333 of 1000 moves the slider to 33, and 33 % of 500 is 165, not the
    // 166 of an exact ratio. A number above the original falls back to full size. With equal sides
    // the typed number goes into both fields, so 29 stays 29 beside a slider of 28.
    const struct {
        SizeState start;
        bool height;
        const char* typed;
        int slider;
        const char* width;
        const char* heightText;
    } cases[] = {
        {Loaded(800, 600), false, "1000", 100, "800", "600"},
        {Loaded(800, 600), false, "400", 50, "400", "300"},
        {Loaded(1000, 500), false, "333", 33, "333", "165"},
        {Loaded(500, 500), false, "200", 40, "200", "200"},
        {Loaded(800, 600), true, "150", 25, "200", "150"},
        // Letters read as 0; the slider keeps to its smallest value.
        {Loaded(800, 600), false, "abc", 1, "0", "6"},
        // The quotient times 100 lies just below 29 in double precision.
        {Loaded(100, 100), false, "29", 28, "29", "29"},
    };
    for (const auto& c : cases) {
        SizeState s = c.start;
        (c.height ? s.Height : s.Width) = QString::fromLatin1(c.typed);
        FieldLeft(s, c.height, false);
        EXPECT_EQ(s.Slider, c.slider) << c.typed;
        EXPECT_EQ(s.Width, QString::fromLatin1(c.width)) << c.typed;
        EXPECT_EQ(s.Height, QString::fromLatin1(c.heightText)) << c.typed;
    }
}

// With the square box ticked (even greyed) the typed side is copied and the
// slider stays.
TEST(ImageSheetRules, ASquareCopiesTheTypedSide) {
    SizeState s = Loaded(800, 600);
    SliderChanged(s, 50);
    s.Width = QStringLiteral("120");
    // The last argument says that the square box is ticked; it is passed apart from the Square
    // member, which Loaded left false here.
    FieldLeft(s, false, true);
    EXPECT_EQ(s.Height, QStringLiteral("120"));
    EXPECT_EQ(s.Slider, 50);
    // Unticking gives the longer side back from the slider.
    SquareApplied(s, false);
    EXPECT_EQ(s.Width, QStringLiteral("400"));
    SizeState portrait = Loaded(600, 800);
    SliderChanged(portrait, 25);
    SquareApplied(portrait, true);
    EXPECT_EQ(portrait.Height, portrait.Width);
    // No image: nothing happens.
    SizeState none;
    // The text would read as 0 if the field were worked on, so finding "x" unchanged shows that a
    // state without a picture is left before any number is read.
    none.Width = QStringLiteral("x");
    FieldLeft(none, false, false);
    EXPECT_EQ(none.Width, QStringLiteral("x"));
}

TEST(ImageSheetRules, TheModesAndShapes) {
    // The second and third flags together ask for a thumbnail, while the second with the fourth
    // does not. The square flag, the fourth, has no effect until a thumbnail is wanted, for
    // instance through the first flag.
    EXPECT_TRUE(ModesOf(false, true, true, false).Thumbnail);
    EXPECT_FALSE(ModesOf(false, true, false, true).Thumbnail);
    EXPECT_FALSE(ModesOf(false, false, true, true).Square);
    EXPECT_TRUE(ModesOf(true, false, false, true).Square);
    // Full size means a copy and 99 is already a resample, but a square is cut even at 100, so the
    // square has to be tested before the slider.
    EXPECT_EQ(ShapeOf(false, 100), Shape::Copy);
    EXPECT_EQ(ShapeOf(false, 99), Shape::Resample);
    EXPECT_EQ(ShapeOf(true, 100), Shape::Square);
}

TEST(ImageSheetRules, ASizeThatCannotBeMadeIsNamed) {
    // A copy does not use the fields, so even "junk" passes. Otherwise a side must be a whole
    // number from 1 up to its original, and the text is taken strictly: "12px" is refused here
    // although FieldNumber reads it as 12. For a square the limit is the shorter side, so 700
    // fails on 800x600, and the width is the side named when both are wrong.
    EXPECT_EQ(BadSide(Shape::Copy, "junk", "", 800, 600), std::nullopt);
    EXPECT_EQ(BadSide(Shape::Resample, "400", "300", 800, 600), std::nullopt);
    EXPECT_EQ(BadSide(Shape::Resample, "0", "300", 800, 600), QStringLiteral("width"));
    EXPECT_EQ(BadSide(Shape::Resample, "801", "300", 800, 600), QStringLiteral("width"));
    EXPECT_EQ(BadSide(Shape::Resample, "12px", "300", 800, 600), QStringLiteral("width"));
    EXPECT_EQ(BadSide(Shape::Resample, "400", "-1", 800, 600), QStringLiteral("height"));
    EXPECT_EQ(BadSide(Shape::Square, "600", "600", 800, 600), std::nullopt);
    EXPECT_EQ(BadSide(Shape::Square, "700", "700", 800, 600), QStringLiteral("width"));
}

// Which files go up and what becomes of them, for the cases a user can set.
TEST(ImageSheetRules, ThePlanOfAnUpload) {
    // The first six columns are the user's options and the last five the plan expected from them.
    // Comparing the second and third rows shows the slider's part: the same wish for a thumbnail
    // yields no second file at 100, but at 50 one goes up beside the original and is the one
    // inserted.
    const struct {
        bool create, og, ogThumb, only, onlyShown;
        int slider;
        bool beside, ogOriginal, ogThumbnail, insertThumb, insert;
    } cases[] = {
        {false, false, false, false, false, 100, false, false, false, false, true},
        {true, false, false, false, false, 100, false, false, false, false, true},
        {true, false, false, false, false, 50, true, false, false, true, true},
        {false, true, false, false, true, 50, false, true, false, false, true},
        {false, true, true, false, true, 50, true, false, true, false, true},
        // At 100 % the one image uploaded becomes the og:image.
        {false, true, true, false, true, 100, false, true, false, false, true},
        {true, true, true, true, true, 50, true, false, true, true, false},
        // Unticking og:image hides "only", which then does not count.
        {true, false, false, true, false, 50, true, false, false, true, true},
    };
    for (const auto& c : cases) {
        const UploadPlan p = PlanUpload(c.create, c.og, c.ogThumb, c.only, c.onlyShown, c.slider);
        const auto where = ::testing::Message() << c.create << c.og << c.ogThumb << c.only
                                                << c.onlyShown << " " << c.slider;
        EXPECT_EQ(p.ThumbnailBeside, c.beside) << where;
        EXPECT_EQ(p.OGOriginal, c.ogOriginal) << where;
        EXPECT_EQ(p.OGThumbnail, c.ogThumbnail) << where;
        EXPECT_EQ(p.InsertThumbnail, c.insertThumb) << where;
        EXPECT_EQ(p.Insert, c.insert) << where;
    }
}

TEST(ImageSheetRules, TheImgElement) {
    const QString a = QStringLiteral("A"), s = QStringLiteral("S"), w = QStringLiteral("W"),
                  h = QStringLiteral("H");
    const struct {
        int row;
        const char* element;
    } cases[] = {
        {0, R"(<img alt="A" src="S" width="W" height="H" class="mt-image-none" />)"},
        {1,
         R"(<img alt="A" src="S" width="W" height="H" class="mt-image-left" style="float: left; display: block; margin: 0 20px 20px 0;" />)"},
        {2,
         R"(<img alt="A" src="S" width="W" height="H" class="mt-image-center" style="text-align: center; display: block; margin: 0 auto 20px;" />)"},
        {3,
         R"(<img alt="A" src="S" width="W" height="H" class="mt-image-right" style="float: right; display: block; margin:0 0 20px 20px;" />)"},
    };
    for (const auto& c : cases) {
        const QString xhtml = QString::fromLatin1(c.element);
        EXPECT_EQ(BuildImgHTML(s, a, w, h, AlignmentWord(c.row), true), xhtml);
        // The HTML form differs from the XHTML one in its closing alone, so it is derived from the
        // same row; the element contains " />" once, at its end.
        QString html = xhtml;
        html.replace(QLatin1String(" />"), QLatin1String(">"));
        EXPECT_EQ(BuildImgHTML(s, a, w, h, AlignmentWord(c.row), false), html);
    }
    // The word's case is kept in the class and the style.
    EXPECT_EQ(BuildImgHTML(s, a, w, h, QStringLiteral("Left"), true),
              QStringLiteral(R"(<img alt="A" src="S" width="W" height="H" class="mt-image-Left" )"
                             R"(style="float: Left; display: block; margin: 0 20px 20px 0;" />)"));
    // No value opens an attribute.
    EXPECT_EQ(
        BuildImgHTML(QStringLiteral("u?a=1&b=\"2\""), QStringLiteral("a\" onerror=\"x"), QString(),
                     QString(), QStringLiteral("none"), true),
        QStringLiteral(R"(<img alt="a&quot; onerror=&quot;x" src="u?a=1&amp;b=&quot;2&quot;" )"
                       R"(width="" height="" class="mt-image-none" />)"));
    // The address goes into the link with its space as it stands, and the element is placed inside
    // as markup, not as escaped text.
    EXPECT_EQ(LinkedElement(QStringLiteral("http://x/a b.jpg"), QStringLiteral("<img />")),
              QStringLiteral(R"(<a href="http://x/a b.jpg"><img /></a>)"));
}
