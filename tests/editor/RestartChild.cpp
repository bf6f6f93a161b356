/*
 * Runs the test program as a child of itself and carries the orders across in environment
 * variables. Start() writes each field under a prefixed name and launches the same executable,
 * filtered to one test. In the child, ChildOrders() reads the names back, and that test opens the
 * document, deploys it, and then waits to be killed or finishes, as the step says. Both sides must
 * spell the names alike, since an unset variable reads as an empty string.
 */
#include "tests/editor/RestartChild.h"

#include "editor/EditEntry.h"
#include "editor/EntryEditors.h"
#include "platform/UnansweredWrites.h"
#include "tests/editor/EditorFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>

#include <optional>

namespace RestartChild {
namespace {

const char* const kPrefix = "VORN_RESTART_";

// The step alone decides whether there are orders: unset or empty, this is an ordinary test run
// and the result is nullopt. The values fill Orders by position, so they must keep the order of
// its fields.
std::optional<Orders> ChildOrders() {
    const auto value = [](const char* name) {
        return qEnvironmentVariable((QByteArray(kPrefix) + name).constData());
    };
    if (value("STEP").isEmpty())
        return std::nullopt;
    return Orders{value("STEP"),    value("CGI"),          value("USER"),     value("PASSWORD"),
                  value("VERSION"), value("SITE").toInt(), value("DOCUMENT"), value("DATA")};
}

// The class name is the suite name that the filter in Start() spells out, so the two must change
// together.
class RestartChild : public EditorTest {};

} // namespace

QString AnsweredMark(const Orders& orders) {
    return orders.Document + QStringLiteral(".answered");
}

std::unique_ptr<QProcess> Start(const Orders& orders) {
    auto child = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const auto set = [&](const char* name, const QString& value) {
        environment.insert(QString::fromLatin1(kPrefix) + QString::fromLatin1(name), value);
    };
    set("STEP", orders.Step);
    set("CGI", orders.CGIPath);
    set("USER", orders.User);
    set("PASSWORD", orders.Password);
    set("VERSION", orders.APIVersion);
    set("SITE", QString::number(orders.Site));
    set("DOCUMENT", orders.Document);
    set("DATA", orders.DataHome);
    child->setProcessEnvironment(environment);
    // The child writes to this process's own output, so its failed checks show up in the parent's
    // log.
    child->setProcessChannelMode(QProcess::ForwardedChannels);
    child->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=RestartChild.Deploy")});
    if (!child->waitForStarted(20000))
        return nullptr;
    return child;
}

// Runs only as a child that Start() made.
TEST_F(RestartChild, Deploy) {
    const std::optional<Orders> orders = ChildOrders();
    if (!orders)
        GTEST_SKIP() << "only a child of a restart test runs it";
    qputenv("XDG_DATA_HOME", QFile::encodeName(orders->DataHome));
    app->ShowMetadata = QStringLiteral("false");
    app->DeployTextFormat = QStringLiteral("Markdown");
    EditEntry* editor = EntryEditors::OpenEntryFile(orders->Document);
    ASSERT_NE(editor, nullptr);
    editors.append(editor);
    editor->BlogID = orders->Site;
    editor->APISettings =
        QJsonObject{{"Username", orders->User},         {"Password", orders->Password},
                    {"CGIPath", orders->CGIPath},       {"DataAPIScript", "mt-data-api.cgi"},
                    {"APIVersion", orders->APIVersion}, {"BlogID", QString::number(orders->Site)},
                    {"Endpoint", app->Endpoint}};
    seam.Answer = QStringLiteral("Update It");
    editor->UpdateEntry();
    // The answer arrives through the event loop, so the wait must keep processing events.
    if (orders->Step == QLatin1String("answered")) {
        QDeadlineTimer deadline(120000);
        while (editor->DeployPending() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_GT(editor->EntryID, 0) << seam.Messages().join(" | ").toStdString();
        // Written only after the id check, so a parent that sees the file knows the editor has its
        // entry's id.
        QFile mark(AnsweredMark(*orders));
        ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
        mark.close();
    }
    // Both "first" and "answered" stay here, still processing events, until the parent kills them.
    if (orders->Step != QLatin1String("again")) {
        QDeadlineTimer deadline(120000);
        while (!deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        FAIL() << "never killed";
    }
    QDeadlineTimer deadline(120000);
    while (editor->DeployPending() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(editor->DeployPending());
    EXPECT_GT(editor->EntryID, 0);
    EXPECT_TRUE(seam.Messages().contains("Entry deploy completed."))
        << seam.Messages().join(" | ").toStdString();
    EXPECT_TRUE(UnansweredWrites::ReadAll().isEmpty()) << "the record goes with the answer";
}

} // namespace RestartChild
