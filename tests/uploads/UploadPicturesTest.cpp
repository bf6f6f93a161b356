/*
 * Makes pictures, PDFs, pipes and device links in a temporary folder, has them prepared for
 * upload, and compares what is sent, refused or sent without a step it asked for. The builders at
 * the top return file contents as bytes, which the fixture's Write() puts on disk and its
 * Prepare() hands on together with the test's current settings and texts. Results are then read
 * back with Qt, so the files written are judged by their own size, format and colours. The last
 * test also takes the image sheet's scaling through the same frame check.
 */
#include "imagesheet/ImageSheetPrepare.h"
#include "platform/ImageFiles.h"
#include "tests/support/Printers.h"
#include "tests/uploads/LockedPdf.h"
#include "tests/uploads/Pipes.h"
#include "uploads/UploadPrepare.h"

#include <Magick++.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <tuple>
#include <vector>

namespace {

using UploadPrepare::Cause;
using UploadPrepare::Step;

// A valid RGB PSD of one colour, `width` x `height`, its channels packed
// (run-length): a few megabytes even above a hundred megapixels.
QByteArray PackedPsd(quint32 width, quint32 height) {
    // PSD numbers are stored with the high byte first, which is the order put() appends them in:
    // put(3, 2) gives the bytes 0 and 3.
    QByteArray psd;
    const auto put = [&](quint64 value, int bytes) {
        for (int i = bytes - 1; i >= 0; --i)
            psd.append(char((value >> (8 * i)) & 0xff));
    };
    psd.append("8BPS");
    put(1, 2);      // version
    put(0, 6);      // reserved
    put(3, 2);      // channels
    put(height, 4); // rows
    put(width, 4);  // columns
    put(8, 2);      // bits a channel
    put(3, 2);      // RGB
    put(0, 4);      // colour mode data
    put(0, 4);      // image resources
    put(0, 4);      // layers and masks
    put(1, 2);      // run-length packed
    QByteArray row; // one row of one channel: runs of 128 and the rest
    for (quint32 left = width; left > 0;) {
        const quint32 run = std::min<quint32>(left, 128);
        // In this packing a lead byte of 1 - n means that the next byte is repeated n times. A
        // width of 11000 makes 85 runs of 128 (lead byte -127) and one of 120 (-119), 172 bytes in
        // all.
        row.append(char(1 - int(run)));
        row.append(char(0x80));
        left -= run;
    }
    // The packed length of each row comes first, for all rows of all three channels, before any
    // row data. Each length has two bytes, so a packed row must stay below 65536 bytes.
    for (quint32 k = 0; k < 3 * height; ++k)
        put(quint64(row.size()), 2);
    // The same row serves all the channels, so each pixel is the same mid grey. At 11000 x 10000
    // this adds 30000 rows of 172 bytes, about 5 MB, where the unpacked pixels would take 330 MB.
    for (quint32 k = 0; k < 3 * height; ++k)
        psd.append(row);
    return psd;
}

QByteArray MagickBytes(std::vector<Magick::Image> frames, const char* coder) {
    // A blob has no file name to tell the format from, so each frame has to carry it. The frames
    // are taken by value, which leaves the caller's images as they were.
    for (Magick::Image& frame : frames)
        frame.magick(coder);
    Magick::Blob blob;
    // The last argument joins the frames into one file, as an animation needs.
    Magick::writeImages(frames.begin(), frames.end(), &blob, true);
    return QByteArray(static_cast<const char*>(blob.data()), qsizetype(blob.length()));
}

// A GIF of one frame a colour, each shown 0.1 s, looping.
QByteArray AnimatedGif(int width, int height, const std::vector<const char*>& colours) {
    std::vector<Magick::Image> frames;
    for (const char* colour : colours) {
        Magick::Image frame{Magick::Geometry(size_t(width), size_t(height)), Magick::Color(colour)};
        frame.animationDelay(10);
        // Zero repeats the animation without end.
        frame.animationIterations(0);
        frames.push_back(frame);
    }
    // One palette for all, as the writer would otherwise make one a frame.
    Magick::quantizeImages(frames.begin(), frames.end());
    return MagickBytes(frames, "GIF");
}

// The frames of a GIF as Qt reads them: each one's size and middle colour.
std::vector<std::pair<QSize, QRgb>> Frames(const QString& path) {
    std::vector<std::pair<QSize, QRgb>> frames;
    QImageReader reader(path);
    // Each read() moves on to the next frame and gives a null image after the last. A frame that
    // cannot be decoded ends the list too, so a damaged file shows up as too few frames.
    for (QImage frame = reader.read(); !frame.isNull(); frame = reader.read()) {
        const QRgb middle = frame.pixel(frame.width() / 2, frame.height() / 2);
        // Rebuilding the colour with qRgb makes it opaque, so it compares equal to the qRgb values
        // the tests expect.
        frames.emplace_back(frame.size(), qRgb(qRed(middle), qGreen(middle), qBlue(middle)));
    }
    return frames;
}

QByteArray OnePagePdf() {
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // The painter is a temporary and ends with this statement, which finishes the PDF; the bytes
    // are therefore complete before they are returned.
    QPainter(&writer).fillRect(QRect(0, 0, 200, 200), Qt::red);
    return pdf;
}

class UploadPicturesTest : public ::testing::Test {
protected:
    // Gives back the full path. The file is closed on return, so it can be read or run at once.
    QString Write(const QString& name, const QByteArray& bytes) const {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    // `folder` is a name inside the test's own folder, and the settings and texts are those in
    // force at the time of the call.
    UploadPrepare::Prepared Prepare(const QStringList& files, const char* folder) const {
        return UploadPrepare::Prepare(files, settings, dir.filePath(folder), steps);
    }
    // Cuts each path to its file name, since the temporary folder differs from run to run, and
    // keeps the order in which the shortfalls were noted.
    static std::vector<std::tuple<QString, Step, Cause>>
    ShortOf(const UploadPrepare::Prepared& run) {
        std::vector<std::tuple<QString, Step, Cause>> seen;
        for (const UploadPrepare::Shortfall& s : run.Shortfalls)
            seen.emplace_back(QFileInfo(s.File).fileName(), s.What, s.Why);
        return seen;
    }
    static std::vector<std::pair<QString, ImageFiles::Failure>>
    RefusedOf(const UploadPrepare::Prepared& run) {
        std::vector<std::pair<QString, ImageFiles::Failure>> seen;
        for (const UploadPrepare::Refused& r : run.Refusals)
            seen.emplace_back(QFileInfo(r.File).fileName(), r.Why.Why);
        return seen;
    }
    void SetUp() override {
        settings.Extensions = "png,jpg,gif,psd";
        settings.ThumbnailDim = "width";
        settings.ThumbnailSquare = "false";
        settings.ReductionDim = "width";
        settings.PDFThumbnailSize = "100";
        settings.PDFThumbnailDim = "width";
        settings.PDFThumbnailSquare = "false";
        settings.PDFConvertTo = "png";
        // Starts from the full set of texts and replaces some with short ones, so that a test can
        // spell out a whole error line. [_1] is where the file name or, in the reason, the size
        // goes.
        steps = UploadPrepare::RefusalTexts();
        steps.ErrorConverting = "converting [_1].";
        steps.ErrorReducing = "reducing [_1].";
        steps.ErrorCreatingThumbnail = "thumbnail of [_1].";
        steps.ReasonTooLarge = "at [_1].";
    }
    QTemporaryDir dir;
    UploadPrepare::Settings settings;
    UploadPrepare::Steps steps;
};

// A pipe and a link to /dev/zero are refused by what they are, under any
// name and whatever the run asks, before anything opens them: none is sent.
TEST_F(UploadPicturesTest, APipeOrADeviceIsRefusedByWhatItIsAndNotSent) {
    const Pipe textPipe(dir.filePath("pipe.txt"));
    const Pipe picturePipe(dir.filePath("pipe.png"));
    // /dev/zero never comes to an end, so reading it whole would not finish.
    ASSERT_TRUE(QFile::link("/dev/zero", dir.filePath("zero.bin")));
    ASSERT_TRUE(QFile::link("/dev/zero", dir.filePath("zero.jpg")));
    const QString good = Write("notes.txt", "text\n");
    const QStringList files{dir.filePath("pipe.txt"), dir.filePath("pipe.png"),
                            dir.filePath("zero.bin"), dir.filePath("zero.jpg"), good};
    using ImageFiles::Failure;
    const std::vector<std::pair<QString, Failure>> refused{{"pipe.txt", Failure::NotAFile},
                                                           {"pipe.png", Failure::NotAFile},
                                                           {"zero.bin", Failure::NotAFile},
                                                           {"zero.jpg", Failure::NotAFile}};
    // The second round takes only pictures and asks for thumbnails, which gives the run a reason
    // to open the two files with picture names.
    for (const bool picturesOnly : {false, true}) {
        settings.PicturesOnly = picturesOnly;
        settings.Thumbnail = picturesOnly ? "true" : "false";
        settings.ThumbnailSize = "10";
        // The run uses this test's variables by reference from another thread. That holds because
        // WithinSeconds does not return before the work has ended, even when it reports a failure.
        const auto run =
            WithinSeconds(10, {&textPipe, &picturePipe}, [&] { return Prepare(files, "run"); });
        ASSERT_TRUE(run) << picturesOnly;
        // Entries 0 and 2 are pipe.txt and zero.bin: refusals keep the order of the files handed
        // in, and each also says which kind of non-file it met.
        EXPECT_EQ(run->Refusals.at(0).Why.File, HandedFiles::Refusal::Pipe);
        EXPECT_EQ(run->Refusals.at(2).Why.File, HandedFiles::Refusal::Device);
        // Where only pictures are taken, the text is refused too, as none.
        auto expected = refused;
        if (picturesOnly)
            expected.emplace_back("notes.txt", Failure::NotAPicture);
        EXPECT_EQ(RefusedOf(*run), expected) << picturesOnly;
        EXPECT_EQ(run->Uploads, picturesOnly ? QStringList() : QStringList{good}) << picturesOnly;
        EXPECT_EQ(run->Files, picturesOnly ? 0 : 1);
    }
    EXPECT_EQ(UploadPrepare::FileRefusalLine(HandedFiles::Refusal::Pipe, "pipe.txt",
                                             UploadPrepare::RefusalTexts()),
              "\"pipe.txt\" was not uploaded: it is a named pipe, not a file.\n");
}

// A picture whose pixels cannot be had while a reduction or thumbnail is due
// goes up as it is, each step it asked for named with why; a file that only
// has the name of a PSD or PDF, or no bytes, stays refused.
TEST_F(UploadPicturesTest, APictureWhosePixelsCannotBeHadGoesUpAsItIsWithWhy) {
    // 110 million pixels in a file of about 5 MB, so it is the picture's dimensions that make it
    // too large, not its bytes.
    const QString huge = Write("huge.psd", PackedPsd(11000, 10000));
    const QByteArray locked = LockedPdf(OnePagePdf());
    // LockedPdf gives no bytes when it fails, and an empty file would not test a PDF that is
    // locked.
    ASSERT_FALSE(locked.isEmpty());
    const QString lockedPdf = Write("locked.pdf", locked);
    // A PDF whose reader runs past its wait.
    const QString slow = Write("slow.pdf", OnePagePdf());
    // With exec, sleep takes the place of the shell, so ending the helper ends the sleeper as well
    // and leaves no child behind.
    const QString sleeper = Write("sleeper", "#!/bin/sh\nexec sleep 600\n");
    ASSERT_TRUE(QFile::setPermissions(sleeper, QFile::ReadOwner | QFile::ExeOwner));
    const QString fakePsd = Write("fake.psd", "plain text\n");
    const QString fakePdf = Write("fake.pdf", "plain text\n");
    const QString empty = Write("empty.psd", {});
    settings.Thumbnail = "true";
    settings.ThumbnailSize = "100";
    settings.Reduction = "true";
    settings.ReductionSize = "4000";
    settings.PDFThumbnail = "true";
    auto run = Prepare({huge, lockedPdf, fakePsd, fakePdf, empty}, "run");
    // The helper's settings are shared by the whole program. The sleeper is set only after the
    // first five files have been through, and the saved settings are put back before any check, so
    // that a failing one cannot leave it in place for later tests.
    const ImageFiles::PdfHelper saved = ImageFiles::PdfHelperSettings();
    ImageFiles::PdfHelperSettings().Program = sleeper;
    ImageFiles::PdfHelperSettings().WaitMs = 300;
    // Adds to the run made above, so slow.pdf comes last in the uploads and shortfalls.
    UploadPrepare::PrepareOne(5, slow, settings, dir.filePath("run"), steps, run);
    ImageFiles::PdfHelperSettings() = saved;

    EXPECT_EQ(run.Uploads, (QStringList{huge, lockedPdf, slow}));
    // The PSD falls short of both steps, the reduction first. The PDFs fall short of the thumbnail
    // alone, although a reduction is asked for in these settings too.
    EXPECT_EQ(ShortOf(run), (std::vector<std::tuple<QString, Step, Cause>>{
                                {"huge.psd", Step::Reduction, Cause::TooLarge},
                                {"huge.psd", Step::Thumbnail, Cause::TooLarge},
                                {"locked.pdf", Step::Thumbnail, Cause::PdfUnopened},
                                {"slow.pdf", Step::Thumbnail, Cause::PdfUnopened}}));
    ASSERT_FALSE(run.Shortfalls.isEmpty());
    // The size is known even though the pixels were not had. It is width by height, while the PSD
    // header holds the rows first.
    EXPECT_EQ(run.Shortfalls.first().Size, QSize(11000, 10000));
    // The line is the step's text with the file name, a space, and then the reason with the size
    // filled in.
    EXPECT_EQ(run.Errors.first(), "reducing huge.psd. at 11000 × 10000.\n");
    using ImageFiles::Failure;
    EXPECT_EQ(RefusedOf(run),
              (std::vector<std::pair<QString, Failure>>{{"fake.psd", Failure::NotAPicture},
                                                        {"fake.pdf", Failure::NotAPicture},
                                                        {"empty.psd", Failure::Empty}}));
    // The three files sent are counted, the three refused are not. A thumbnail counts as wanted
    // even when none could be made.
    EXPECT_EQ(run.Files, 3);
    EXPECT_EQ(run.ThumbnailsWanted, 3);
}

// A copy VORN writes of a picture in a format it does not write (a PSD's
// reduction and thumbnail are PNGs) is named for what it holds.
TEST_F(UploadPicturesTest, ACopyIsNamedForTheFormatItIsWrittenIn) {
    Magick::Image picture(Magick::Geometry(60, 40), Magick::Color("red"));
    const QString psd = Write("layers.psd", MagickBytes({picture}, "PSD"));
    settings.Thumbnail = "true";
    settings.ThumbnailSize = "20";
    for (const bool reduced : {false, true}) {
        settings.Reduction = reduced ? "true" : "false";
        settings.ReductionSize = "30";
        // Each round has its own output folder, so the second cannot pick up a file left by the
        // first.
        const auto run = Prepare({psd}, reduced ? "reduced" : "kept");
        ASSERT_EQ(run.Uploads.size(), 2) << reduced;
        // Unreduced, the PSD itself is sent under its own name; only the reduced copy is a PNG and
        // takes that ending.
        EXPECT_EQ(QFileInfo(run.Uploads[0]).fileName(), reduced ? "layers.png" : "layers.psd");
        EXPECT_EQ(QFileInfo(run.Uploads[1]).fileName(), "layers-thumb.png") << reduced;
        if (reduced) {
            EXPECT_EQ(QImageReader(run.Uploads[0]).format(), "png");
        }
        QImageReader thumbnail(run.Uploads[1]);
        EXPECT_EQ(thumbnail.format(), "png") << reduced;
        // 60 x 40 brought to a width of 20 gives a height of 13.33, cut to 13. The reduced 30 x 20
        // picture has the same proportions and leads to the same size.
        EXPECT_EQ(thumbnail.size(), QSize(20, 13)) << reduced;
        EXPECT_TRUE(run.Errors.isEmpty()) << run.Errors.join("").toStdString();
    }
}

// An animated GIF reduced, thumbnailed or scaled in the image sheet keeps
// every frame, each scaled alike.
TEST_F(UploadPicturesTest, AnAnimatedGifKeepsEveryFrame) {
    const QString gif = Write("moving.gif", AnimatedGif(800, 300, {"red", "lime", "blue"}));
    const QString small = Write("small.gif", AnimatedGif(200, 150, {"red", "lime", "blue"}));
    // "lime" is the colour name for full green, 0, 255, 0. The order matters, as frames that were
    // swapped or repeated would fail the comparison.
    const auto framesOf = [](QSize size) {
        return std::vector<std::pair<QSize, QRgb>>{
            {size, qRgb(255, 0, 0)}, {size, qRgb(0, 255, 0)}, {size, qRgb(0, 0, 255)}};
    };
    settings.Reduction = "true";
    settings.ReductionSize = "500";
    settings.Thumbnail = "true";
    settings.ThumbnailSize = "100";
    settings.ThumbnailSquare = "true";
    settings.ThumbnailDim = "auto";
    const auto run = Prepare({gif}, "run");
    ASSERT_EQ(run.Uploads.size(), 2);
    EXPECT_EQ(QFileInfo(run.Uploads[0]).fileName(), "moving.gif");
    // At a width of 500 the height is 300 x 500 / 800 = 187.5, cut to 187.
    EXPECT_EQ(Frames(run.Uploads[0]), framesOf(QSize(500, 187)));
    // A square thumbnail is 100 x 100 although the source is far wider than high, and each frame
    // still has its own colour in the middle.
    EXPECT_EQ(Frames(run.Uploads[1]), framesOf(QSize(100, 100)));
    EXPECT_TRUE(run.Errors.isEmpty()) << run.Errors.join("").toStdString();

    using ImageSheetRules::Shape;
    for (const Shape shape : {Shape::Resample, Shape::Square}) {
        ImageSheetPrepare::Request request;
        request.Source = small;
        request.Target = dir.filePath(shape == Shape::Square ? "square.gif" : "half.gif");
        request.Shape = shape;
        // Resampling halves 200 x 150 to 100 x 75 and keeps the proportions; the square is 75 x
        // 75. The height is the same for both.
        request.Width = shape == Shape::Square ? 75 : 100;
        request.Height = 75;
        request.OrigW = 200;
        request.OrigH = 150;
        const ImageSheetPrepare::Result made = ImageSheetPrepare::Prepare(request);
        ASSERT_TRUE(made.OK()) << int(shape);
        EXPECT_EQ(Frames(made.File), framesOf(QSize(request.Width, 75))) << int(shape);
    }
}

} // namespace
