// A create whose answer never came, across the end of VORN's process: the
// first run is killed (SIGKILL, as a crash, a power cut or a logout would)
// while the stand-in holds the answer of a create it has applied; the second
// run opens the same document and deploys it. The stand-in lives in this
// process, so it outlives both runs.

#include "tests/editor/RestartChild.h"
#include "tests/support/StandInServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

TEST(RestartDeploy, AKilledCreateIsFoundByTheNextRun) {
    if (!qEnvironmentVariableIsEmpty("VORN_RESTART_STEP"))
        GTEST_SKIP() << "a child runs its own test only";
    StandInServer server;
    server.AddUser("melody", "secret");
    const int site = server.AddSite("Blog");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString title = QStringLiteral("Across a restart");
    RestartChild::Orders orders{"first",
                                server.CGIPath(),
                                "melody",
                                "secret",
                                "v2",
                                site,
                                dir.filePath("restart.md"),
                                dir.filePath("data")};
    {
        QFile file(orders.Document);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# " + title.toUtf8() + "\n\nWritten before the crash.\n");
    }
    const QString entries = QStringLiteral("/sites/%1/entries").arg(site);
    // The create is applied at once; its answer waits longer than the run lives.
    server.SetReplyDelay(10 * 60 * 1000, 1, "POST " + entries + u'$');
    const auto made = [&] {
        int count = 0;
        for (int id = 1; id < 20; ++id)
            if (const auto entry = server.Entry(id); entry && (*entry)["title"] == title)
                ++count;
        return count;
    };

    const std::unique_ptr<QProcess> first = RestartChild::Start(orders);
    ASSERT_TRUE(first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return made() == 1; }, 60000)) << "the create never came";
    first->kill(); // SIGKILL
    ASSERT_TRUE(first->waitForFinished(20000));

    orders.Step = "again";
    const std::unique_ptr<QProcess> again = RestartChild::Start(orders);
    ASSERT_TRUE(again);
    ASSERT_TRUE(again->waitForFinished(120000));
    EXPECT_EQ(again->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(again->exitCode(), 0);
    EXPECT_EQ(made(), 1) << "one entry, found and updated";
    EXPECT_EQ(server.Count("POST", entries), 1);
}

// A create whose answer came, the run killed before its document was saved
// with the entry's id: the record on disk says which entry the create made,
// so the next run's deploy of the same document updates that entry (after
// asking) instead of making a second one.
TEST(RestartDeploy, AKillAfterTheAnswerBeforeTheSaveMakesNoSecondEntry) {
    if (!qEnvironmentVariableIsEmpty("VORN_RESTART_STEP"))
        GTEST_SKIP() << "a child runs its own test only";
    StandInServer server;
    server.AddUser("melody", "secret");
    const int site = server.AddSite("Blog");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString title = QStringLiteral("Answered, never saved");
    RestartChild::Orders orders{"answered",
                                server.CGIPath(),
                                "melody",
                                "secret",
                                "v2",
                                site,
                                dir.filePath("answered.md"),
                                dir.filePath("data")};
    {
        QFile file(orders.Document);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# " + title.toUtf8() + "\n\nDeployed, then the power went.\n");
    }
    const QString entries = QStringLiteral("/sites/%1/entries").arg(site);

    const std::unique_ptr<QProcess> first = RestartChild::Start(orders);
    ASSERT_TRUE(first);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QFile::exists(RestartChild::AnsweredMark(orders)); }, 60000))
        << "the create was never answered";
    first->kill(); // SIGKILL
    ASSERT_TRUE(first->waitForFinished(20000));
    ASSERT_EQ(server.Count("POST", entries), 1);

    orders.Step = "again";
    const std::unique_ptr<QProcess> again = RestartChild::Start(orders);
    ASSERT_TRUE(again);
    ASSERT_TRUE(again->waitForFinished(120000));
    EXPECT_EQ(again->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(again->exitCode(), 0);
    EXPECT_EQ(server.Count("POST", entries), 1) << "no second create";
    int made = 0;
    for (int id = 1; id < 20; ++id)
        if (const auto entry = server.Entry(id); entry && (*entry)["title"] == title)
            ++made;
    EXPECT_EQ(made, 1);
}
