/*
 * Checks the desktop helpers against real widgets and a catcher for opened addresses. RevealFile
 * has to fall back to opening the folder, since main points the session bus at a path that does
 * not exist. The window tests first settle which window is active, then call ActivateMe or
 * BringForward and look at the outcome. Activation comes from the window system, so it is waited
 * for and not read at once.
 */
#include "platform/DesktopScripts.h"

#include "tests/support/TestEnvironment.h"
#include "tests/support/UrlCatcher.h"
#include "tests/support/Waits.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWidget>
#include <gtest/gtest.h>

TEST(RevealFile, OpensTheFolderWhenNoFileManagerAnswers) {
    // The test program runs without a session bus (see main).
    UrlCatcher catcher({QStringLiteral("file")}); // stands in for the file manager
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("picture.png")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    EXPECT_TRUE(RevealFile(QFileInfo(file).absoluteFilePath()));
    ASSERT_EQ(catcher.Opened.size(), 1);
    // The folder is opened, not the file. Both paths are made canonical because the temporary
    // folder may be reached through a symbolic link.
    EXPECT_EQ(QFileInfo(catcher.Opened.first().toLocalFile()).canonicalFilePath(),
              QFileInfo(dir.path()).canonicalFilePath());

    // Nothing is opened for a file that is not there.
    EXPECT_FALSE(RevealFile(dir.filePath(QStringLiteral("gone.png"))));
    EXPECT_FALSE(RevealFile(QString()));
    // A bare name is refused, although a file of that name exists in the temporary folder.
    EXPECT_FALSE(RevealFile(QStringLiteral("picture.png")));
    // Still the one address from the first call, so none of the refused calls opened anything.
    EXPECT_EQ(catcher.Opened.size(), 1);
}

TEST(ActivateMe, BringsTheWindowsForwardAndKeepsTheActiveOneOnTop) {
    QWidget first;
    QWidget second;
    first.show();
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    // The second window was shown last, so the first is activated explicitly. Otherwise the final
    // check could not tell keeping the active window from raising another.
    first.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &first; }))
        << "the first window never became active";

    ActivateMe();
    EXPECT_TRUE(first.isVisible());
    EXPECT_TRUE(second.isVisible());
    // Let a wrongly asked activation arrive before looking.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &first);
}

TEST(BringForward, RestoresAMinimizedWindowAndActivatesIt) {
    QWidget other;
    QWidget window;
    other.show();
    window.showMinimized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    // With another window active beforehand, the activation seen at the end must come from
    // BringForward.
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &other; }))
        << "the other window never became active";

    BringForward(&window);
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }))
        << "the window brought forward never became active";
}

// The bus address has to be in the environment before QApplication exists, as anything that
// connects to the bus reads it from there.
int main(int argc, char** argv) {
    // No session bus: the file manager is never reached from a test.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vorn-test-bus");
    TestEnvironment::Prepare();
    // QApplication takes its own options out of argc and argv, which leaves GoogleTest the rest.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
