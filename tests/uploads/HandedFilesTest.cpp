/*
 * Checks how files handed to the program are judged, opened and read. The first test uses real
 * files, links, a pipe and a device, and expects Check and Read to give the same reason for each.
 * The second runs ReadWhole on scripted steps instead of a file, so that changes in the middle of
 * a read happen at a known point. In both, a refused read must come back without bytes.
 */
#include "platform/HandedFiles.h"

#include "tests/uploads/Pipes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using HandedFiles::Refusal;

// Uses EXPECT because GoogleTest's ASSERT macros return without a value and so do not compile in a
// function that returns one.
QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

// Only a regular file is opened, a link to one included; a pipe with no
// writer and a link to /dev/zero are refused at once, by what they are.
TEST(HandedFilesTest, OnlyARegularFileIsOpenedAndReadToItsSize) {
    QTemporaryDir dir;
    const QString photo = Write(dir, "photo.png", "picture bytes");
    Write(dir, "empty.txt", {});
    ASSERT_TRUE(QFile::link(photo, dir.filePath("link.png")));
    const Pipe pipe(dir.filePath("pipe.png"));
    ASSERT_TRUE(QFile::link("/dev/zero", dir.filePath("zero.png")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.png"));
    // The target is never created, so the link exists but leads nowhere and must count as missing,
    // just like a name that is not there.
    ASSERT_TRUE(QFile::link(dir.filePath("gone.png"), dir.filePath("dangling.png")));

    struct Case {
        const char* Name;
        Refusal Why;
        QByteArray Bytes;
    };
    const Case cases[] = {
        {"photo.png", Refusal::None, "picture bytes"},
        {"empty.txt", Refusal::None, {}},
        {"link.png", Refusal::None, "picture bytes"},
        {"pipe.png", Refusal::Pipe, {}},
        {"zero.png", Refusal::Device, {}},
        {"folder.png", Refusal::Folder, {}},
        {"dangling.png", Refusal::Missing, {}},
        {"missing.png", Refusal::Missing, {}},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(c.Name);
        // Opening a pipe that has no writer can block for good, so the calls run under a limit of
        // five seconds and a mistake shows as a failure instead of a hung run.
        const auto read = WithinSeconds(5, {&pipe}, [&] {
            return std::make_pair(HandedFiles::Check(path), HandedFiles::Read(path, 1 << 20));
        });
        ASSERT_TRUE(read) << c.Name;
        EXPECT_EQ(read->first, c.Why) << c.Name;
        EXPECT_EQ(read->second.Why, c.Why) << c.Name;
        EXPECT_EQ(read->second.Bytes, c.Bytes) << c.Name;
    }
    const HandedFiles::Opened opened = HandedFiles::Open(photo);
    ASSERT_TRUE(opened.OK());
    EXPECT_EQ(opened.At.Size, 13);
    // "picture bytes" has 13 bytes, so a limit of 12 is too small by one.
    EXPECT_EQ(HandedFiles::Read(photo, 12).Why, Refusal::TooLarge) << "refused before it is read";
    EXPECT_EQ(HandedFiles::Head(photo, 7), "picture");
    EXPECT_EQ(HandedFiles::Head(dir.filePath("zero.png"), 7), QByteArray());
}

// A whole read takes exactly the size the file had when it was opened: one
// that grows, shrinks or is written over while it is read is refused.
TEST(HandedFilesTest, AFileThatChangesWhileItIsReadIsRefused) {
    // The first number is the size. The second differs in the row for a file written over, the
    // third in the row for one replaced.
    const HandedFiles::Stamp at{6, 1000, 7};
    struct Case {
        const char* Name;
        QByteArray Content; // what the reads find
        qint64 Piece;       // the most one read gives
        std::optional<HandedFiles::Stamp> After;
        Refusal Why;
    };
    // In the rows "written over" and "replaced" all six bytes arrive as expected, so only the
    // stamp taken afterwards can give the change away.
    const Case cases[] = {
        {"whole, a byte at a time", "abcdef", 1, at, Refusal::None},
        {"whole at once", "abcdef", 64, at, Refusal::None},
        {"shorter", "abc", 2, HandedFiles::Stamp{3, 2000, 7}, Refusal::Changed},
        {"longer", "abcdefg", 4, HandedFiles::Stamp{7, 2000, 7}, Refusal::Changed},
        {"written over at its size", "abcdef", 3, HandedFiles::Stamp{6, 2000, 7}, Refusal::Changed},
        {"replaced", "abcdef", 3, HandedFiles::Stamp{6, 1000, 8}, Refusal::Changed},
        {"a read that fails", {}, -1, at, Refusal::Unreadable},
        {"its state unknown after", "abcdef", 6, std::nullopt, Refusal::Unreadable},
    };
    for (const Case& c : cases) {
        qint64 offset = 0;
        HandedFiles::ReadSteps steps;
        steps.ReadSome = [&](char* into, qint64 most) -> qint64 {
            if (c.Piece < 0)
                return -1;
            // Gives no more than was asked for, than one piece, or than is left. For "abc" in
            // pieces of 2 that is 2, then 1, then 0, as at the end of a file.
            const qint64 n = std::min({most, c.Piece, qint64(c.Content.size()) - offset});
            std::copy_n(c.Content.constData() + offset, n, into);
            offset += n;
            return n;
        };
        // The file's state after the read. Without one nothing confirms the bytes, so they are
        // refused although all of them came.
        steps.Look = [&] { return c.After; };
        const HandedFiles::Contents read = HandedFiles::ReadWhole(at, 1 << 20, steps);
        EXPECT_EQ(read.Why, c.Why) << c.Name;
        EXPECT_EQ(read.Bytes, c.Why == Refusal::None ? QByteArray("abcdef") : QByteArray())
            << c.Name;
    }
    HandedFiles::ReadSteps never;
    never.ReadSome = [](char*, qint64) -> qint64 {
        ADD_FAILURE() << "read above the limit";
        return -1;
    };
    never.Look = [&] { return std::optional(at); };
    // The stamp says 6 bytes and the limit is 5, so the refusal must come from the size alone; a
    // call to ReadSome would fail the test.
    EXPECT_EQ(HandedFiles::ReadWhole(at, 5, never).Why, Refusal::TooLarge);
}

} // namespace
