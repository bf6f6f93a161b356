// A create across the end of VORN's process: the first run is killed
// (SIGKILL, as a crash, a power cut or a logout would) while the stand-in
// holds the answer of a create it has applied, or after the answer came but
// before the document was saved; the second run opens the same document and
// deploys it. The stand-in lives in this
// process, so it outlives both runs.

#include "tests/editor/RestartChild.h"
#include "tests/support/StandInServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The stand-in, a blog on it, and the orders of a first run of VORN that
// deploys a document of `title` there.
class RestartDeploy : public ::testing::Test {
protected:
    StandInServer server;
    int site = 0;
    QTemporaryDir dir;
    QString title;
    QString entries;

    void SetUp() override {
        if (!qEnvironmentVariableIsEmpty("VORN_RESTART_STEP"))
            GTEST_SKIP() << "a child runs its own test only";
        server.AddUser("melody", "secret");
        site = server.AddSite("Blog");
        entries = QStringLiteral("/sites/%1/entries").arg(site);
        ASSERT_TRUE(dir.isValid());
    }
    RestartChild::Orders FirstRun(const QString& step, const QString& documentTitle) {
        title = documentTitle;
        RestartChild::Orders orders{step,
                                    server.CGIPath(),
                                    "melody",
                                    "secret",
                                    "v2",
                                    site,
                                    dir.filePath("restart.md"),
                                    dir.filePath("data")};
        QFile file(orders.Document);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# " + title.toUtf8() + "\n\nWritten before the crash.\n");
        return orders;
    }
    // The entries of the title the stand-in holds.
    int Made() const {
        int count = 0;
        for (int id = 1; id < 20; ++id)
            if (const auto entry = server.Entry(id); entry && (*entry)["title"] == title)
                ++count;
        return count;
    }
    // Kills the first run, then runs the next on the same document to its end.
    static void KillAndRunAgain(QProcess& first, RestartChild::Orders orders) {
        first.kill(); // SIGKILL
        ASSERT_TRUE(first.waitForFinished(20000));
        orders.Step = "again";
        const std::unique_ptr<QProcess> again = RestartChild::Start(orders);
        ASSERT_TRUE(again);
        ASSERT_TRUE(again->waitForFinished(120000));
        EXPECT_EQ(again->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(again->exitCode(), 0);
    }
};

} // namespace

TEST_F(RestartDeploy, AKilledCreateIsFoundByTheNextRun) {
    const RestartChild::Orders orders = FirstRun("first", "Across a restart");
    // The create is applied at once; its answer waits longer than the run lives.
    server.SetReplyDelay(10 * 60 * 1000, 1, "POST " + entries + u'$');
    const std::unique_ptr<QProcess> first = RestartChild::Start(orders);
    ASSERT_TRUE(first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Made() == 1; }, 60000)) << "the create never came";
    KillAndRunAgain(*first, orders);
    EXPECT_EQ(Made(), 1) << "one entry, found and updated";
    EXPECT_EQ(server.Count("POST", entries), 1);
}

// A create whose answer came, the run killed before its document was saved
// with the entry's id: the record on disk says which entry the create made,
// so the next run's deploy of the same document updates that entry (after
// asking) instead of making a second one.
TEST_F(RestartDeploy, AKillAfterTheAnswerBeforeTheSaveMakesNoSecondEntry) {
    const RestartChild::Orders orders = FirstRun("answered", "Answered, never saved");
    const std::unique_ptr<QProcess> first = RestartChild::Start(orders);
    ASSERT_TRUE(first);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QFile::exists(RestartChild::AnsweredMark(orders)); }, 60000))
        << "the create was never answered";
    ASSERT_EQ(server.Count("POST", entries), 1);
    KillAndRunAgain(*first, orders);
    EXPECT_EQ(server.Count("POST", entries), 1) << "no second create";
    EXPECT_EQ(Made(), 1);
}
