/*
 * Checks MakeAlias, which puts a symbolic link to a document into a folder, against real files in
 * a temporary directory. The fixture lays out two document folders and an empty "recent" folder
 * for each test, and Links lists what ended up there. The tests cover a new link, a repeated one,
 * a clash of names and the refusals, which must give an error text and leave the folder as it was.
 */
#include "platform/FileAlias.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
class AliasFolder : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests can rely on the folders
    // and the document being there.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("docs")));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("other")));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("recent")));
        document = Put(QStringLiteral("docs/entry.md"), "# Title");
        recent = dir.filePath(QStringLiteral("recent"));
    }
    // The folder must already exist, since opening a file creates no folders. The bytes are
    // flushed when the QFile closes on return, so callers can read the file at once.
    QString Put(const QString& relative, const QByteArray& bytes) {
        QFile file(dir.filePath(relative));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return QFileInfo(file).absoluteFilePath();
    }
    // QDir::System makes the listing include links whose target is gone, so a broken alias would
    // show up too. Sorting by name gives the comparisons a fixed order.
    QStringList Links() const {
        return QDir(recent).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name);
    }
    QTemporaryDir dir;
    QString document;
    QString recent;
};
} // namespace

TEST_F(AliasFolder, MakesASymbolicLinkToTheDocument) {
    QString error;
    ASSERT_TRUE(MakeAlias(document, recent, &error)) << error.toStdString();
    const QFileInfo alias(recent + QStringLiteral("/entry.md"));
    ASSERT_TRUE(alias.isSymLink());
    EXPECT_EQ(QFileInfo(alias.symLinkTarget()).canonicalFilePath(),
              QFileInfo(document).canonicalFilePath());

    // An alias that already resolves to the document is kept; no second one.
    EXPECT_TRUE(MakeAlias(document, recent, &error));
    EXPECT_EQ(Links(), QStringList{QStringLiteral("entry.md")});
}

TEST_F(AliasFolder, AnotherDocumentOfTheSameNameGetsItsOwnAlias) {
    const QString other = Put(QStringLiteral("other/entry.md"), "# Other");
    ASSERT_TRUE(MakeAlias(document, recent));
    ASSERT_TRUE(MakeAlias(other, recent));
    // The number goes after the whole name, extension included: "entry.md 2". The first alias
    // keeps its target.
    EXPECT_EQ(Links(), (QStringList{QStringLiteral("entry.md"), QStringLiteral("entry.md 2")}));
    EXPECT_EQ(QFileInfo(recent + QStringLiteral("/entry.md")).symLinkTarget(), document);
    EXPECT_EQ(QFileInfo(recent + QStringLiteral("/entry.md 2")).symLinkTarget(), other);
}

TEST_F(AliasFolder, RefusesAndReportsWhatItCannotDo) {
    // A plain file where the alias would go is never replaced.
    const QString plain = Put(QStringLiteral("recent/entry.md"), "keep me");
    QString error;
    EXPECT_FALSE(MakeAlias(document, recent, &error));
    EXPECT_FALSE(error.isEmpty());
    // The type and the content are both checked, as a file replaced by a link or emptied would
    // each break the promise.
    EXPECT_FALSE(QFileInfo(plain).isSymLink());
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("keep me"));
    file.close();
    // Clears the folder so that the last look at Links shows whether any refused case left
    // something behind.
    ASSERT_TRUE(QFile::remove(plain));

    struct Case {
        const char* what;
        QString target;
        QString folder;
    };
    // The relative path names a document that does exist under the temporary directory, yet it is
    // refused. The last case passes the document itself as the folder.
    const Case cases[] = {
        {"missing document", dir.filePath(QStringLiteral("docs/none.md")), recent},
        {"relative document path", QStringLiteral("docs/entry.md"), recent},
        {"empty document path", QString(), recent},
        {"missing folder", document, dir.filePath(QStringLiteral("nowhere"))},
        {"folder is a file", document, document},
    };
    for (const Case& c : cases) {
        // Emptied each time so that a text left from the case before cannot pass for this one's.
        error.clear();
        EXPECT_FALSE(MakeAlias(c.target, c.folder, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }
    EXPECT_TRUE(Links().isEmpty());
    EXPECT_FALSE(MakeAlias(QString(), recent)); // no error text wanted: no crash
}
