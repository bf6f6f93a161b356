// The helper that reads a PDF's first page: only the one beside the program
// runs, a missing one is said, and it runs with its limits and its wait.
#include "platform/AppPaths.h"
#include "platform/ImageFiles.h"
#include "tests/support/Waits.h"
#include "uploads/UploadPrepare.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <chrono>
#include <future>

#include <signal.h>

namespace {

class PdfHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QPdfWriter writer(Path("page.pdf"));
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        painter.fillRect(QRect(0, 0, writer.width(), writer.height()), Qt::red);
    }
    void TearDown() override {
        ImageFiles::PdfHelperSettings() = saved;
        Platform::SetHelperFolderOverride(savedFolder);
    }
    QString Path(const QString& name) const { return dir.filePath(name); }
    // A program planted as the helper: a shell script whose own folder is
    // this test's.
    QString Plant(const QByteArray& script) const {
        QFile file(Path("vorn-pdf-page"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + script);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return file.fileName();
    }
    QString Read(const QString& name) const {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir dir;
    const ImageFiles::PdfHelper saved = ImageFiles::PdfHelperSettings();
    const QString savedFolder =
        QFileInfo(Platform::HelperProgram(QStringLiteral("vorn-pdf-page"))).path();
};

// The test program stands outside the application folder, and the build's
// helper, where VORN once looked when none was beside it, is a program like
// any planted there: it is not run. The PDF reads as one without a reader,
// and its line says which program is missing where.
TEST_F(PdfHelperTest, OnlyTheHelperBesideTheProgramRuns) {
    ASSERT_TRUE(QFileInfo(ImageFiles::PdfHelperProgram()).isExecutable())
        << "the build's helper: " << ImageFiles::PdfHelperProgram().toStdString();
    EXPECT_EQ(ImageFiles::Inspect(Path("page.pdf")).Why, ImageFiles::Failure::None);

    Platform::SetHelperFolderOverride(QString());
    const QString beside =
        QCoreApplication::applicationDirPath() + QStringLiteral("/vorn-pdf-page");
    EXPECT_EQ(ImageFiles::PdfHelperProgram(), beside);
    EXPECT_EQ(ImageFiles::Inspect(Path("page.pdf")).Why, ImageFiles::Failure::NoPdfReader);
    EXPECT_FALSE(ImageFiles::UprightSize(Path("page.pdf")));
    EXPECT_TRUE(ImageFiles::ReadScaled(Path("page.pdf"), QSize(40, 40)).isNull());
    const QString line =
        QStringLiteral("\"page.pdf\" could not be read: the PDF reader %1 is not beside VORN.\n")
            .arg(beside);
    EXPECT_EQ(UploadPrepare::NotAPictureLine(Path("page.pdf"), UploadPrepare::RefusalTexts()),
              line);
    // An upload with PDF thumbnails sends the PDF as it is, and its line is
    // that one.
    UploadPrepare::Settings settings;
    settings.PDFThumbnail = QStringLiteral("true");
    settings.PDFThumbnailSize = QStringLiteral("120");
    settings.PDFThumbnailDim = QStringLiteral("auto");
    UploadPrepare::Steps steps = UploadPrepare::RefusalTexts();
    steps.ErrorCreatingThumbnail = QStringLiteral("no thumbnail of [_1]");
    QTemporaryDir work;
    const UploadPrepare::Prepared run =
        UploadPrepare::Prepare({Path("page.pdf")}, settings, work.path(), steps);
    EXPECT_EQ(run.Uploads, QStringList{Path("page.pdf")});
    EXPECT_EQ(run.Errors, QStringList{line});
}

// What the helper may take is in force in it from its start: its processor
// time and (but under AddressSanitizer) its address space.
TEST_F(PdfHelperTest, TheHelperRunsWithinItsLimits) {
    ImageFiles::PdfHelper helper;
    helper.Program = Plant("cat /proc/self/limits > \"$(dirname \"$0\")/limits\"\necho 10 20\n");
    helper.AddressSpaceBytes = qint64(1536) << 20;
    helper.ProcessorSeconds = 7;
    ImageFiles::PdfHelperSettings() = helper;
    EXPECT_EQ(ImageFiles::UprightSize(Path("page.pdf")), QSize(10, 20));
    const QString limits = Read(QStringLiteral("limits"));
    const auto limit = [&](const char* name) {
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("^%1\\s+(\\S+)\\s+(\\S+)").arg(QLatin1String(name)),
                               QRegularExpression::MultilineOption)
                .match(limits);
        return match.captured(1) + QLatin1Char(' ') + match.captured(2);
    };
    EXPECT_EQ(limit("Max cpu time"), QStringLiteral("7 7")) << limits.toStdString();
    if (ImageFiles::kPdfHelperAddressSpaceLimited) {
        EXPECT_EQ(limit("Max address space"), QStringLiteral("1610612736 1610612736"))
            << limits.toStdString();
    }
}

// A helper that never finishes is ended at its wait, however short, and the
// PDF reads as one that could not be read.
TEST_F(PdfHelperTest, AHelperThatNeverFinishesIsEndedAtItsWait) {
    ImageFiles::PdfHelper helper;
    helper.Program = Plant("echo $$ > \"$(dirname \"$0\")/pid\"\nexec sleep 600\n");
    helper.WaitMs = 300;
    ImageFiles::PdfHelperSettings() = helper;
    std::future<ImageFiles::Inspection> read =
        std::async(std::launch::async, [this] { return ImageFiles::Inspect(Path("page.pdf")); });
    // Well before the wait VORN takes by itself.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return read.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 4000))
        << "the read still waits for the helper";
    EXPECT_EQ(read.get().Why, ImageFiles::Failure::PdfUnopened);
    const pid_t pid = Read(QStringLiteral("pid")).trimmed().toInt();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(kill(pid, 0), -1) << "the helper still runs";
    EXPECT_EQ(errno, ESRCH);
}

} // namespace
