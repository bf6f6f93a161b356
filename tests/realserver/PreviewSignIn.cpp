// The server's preview of an entry with a v4 account, against the real server
// and the stand-in: the settings hold the Web Services password, which the
// administration script refuses and logs as a failed sign-in (six in 30
// minutes lock the account). The preview asks for the sign-in password before
// its first request and sends only that; the real server's activity log has
// no failed attempt afterwards.

#include "tests/realserver/RealServer.h"

#include "editor/ServerPreview.h"
#include "tests/support/Printers.h"
#include "tests/support/StandInServer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <optional>

namespace {

const QString kUser = QStringLiteral("admin");
const QString kSignInPassword = QStringLiteral("Passw0rd-vorn");
const QString kApiPassword = QStringLiteral("Passw0rd-vorn-api");

// The failed sign-ins the real server has logged so far; none when the log
// cannot be read.
std::optional<int> FailedSignIns() {
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"),
                 {RealServer::DatabaseFile(),
                  QStringLiteral("SELECT COUNT(*) FROM mt_log WHERE log_message LIKE "
                                 "'Failed login attempt%';")});
    if (!sqlite.waitForFinished(30 * 1000) || sqlite.exitCode() != 0)
        return std::nullopt;
    bool ok = false;
    const int count = QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed().toInt(&ok);
    return ok ? std::optional<int>(count) : std::nullopt;
}

// One preview as the editor makes it with v4 settings.
QJsonObject PreviewWithV4Settings(const QString& adminCGI, int site) {
    ServerPreview::Entry entry;
    entry.BodyText = QStringLiteral("# Previewed entry\n\nSome *text*.");
    entry.MoreText = QStringLiteral("More.");
    entry.DateText = QStringLiteral("2026-12-19");
    entry.TimeText = QStringLiteral("19:30:10");
    entry.BlogID = site;
    ServerPreview::Account account;
    account.AdminCGI = adminCGI;
    account.Username = kUser;
    account.Password = ServerPreview::StoredSignInPassword(QStringLiteral("v4"), kApiPassword);

    QStringList sent;
    int asked = 0;
    ServerPreview::Steps steps;
    steps.Post = [&sent](const QUrl& url, const QByteArray& body) {
        const QUrlQuery form(QString::fromUtf8(body).replace(QLatin1Char('+'), QLatin1Char(' ')));
        sent << form.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded);
        return ServerPreview::PostForm(url, body);
    };
    steps.AskPassword = [&asked](const QString& user) -> std::optional<QString> {
        EXPECT_EQ(user, kUser);
        ++asked;
        return kSignInPassword;
    };
    const ServerPreview::Outcome outcome = ServerPreview::Request(entry, account, steps);
    EXPECT_FALSE(outcome.Address.isEmpty()) << outcome.Error.toStdString();
    EXPECT_EQ(outcome.AcceptedPassword, kSignInPassword);
    EXPECT_FALSE(sent.contains(kApiPassword));
    QJsonArray kinds;
    for (const QString& password : sent)
        kinds.append(password == kSignInPassword ? QStringLiteral("sign-in")
                     : password == kApiPassword  ? QStringLiteral("web services")
                                                 : QStringLiteral("other"));
    return QJsonObject{{QStringLiteral("asked"), asked},
                       {QStringLiteral("passwords sent"), kinds},
                       {QStringLiteral("refused"), outcome.LoginRefused},
                       {QStringLiteral("has a preview address"), !outcome.Address.isEmpty()}};
}

TEST(PreviewSignIn, AV4AccountPreviewsWithTheSignInPasswordOnlyOnTheStandIn) {
    StandInServer server;
    server.AddUser(kUser, kSignInPassword, kApiPassword);
    const int site = server.AddSite(QStringLiteral("First"));
    PreviewWithV4Settings(server.AdminCGI(), site);
}

TEST(PreviewSignIn, AV4AccountPreviewsWithNoFailedSignInAndTheStandInAgrees) {
    VORN_NEEDS_REAL_SERVER();
    const std::optional<int> before = FailedSignIns();
    ASSERT_TRUE(before) << "the server's activity log cannot be read";
    QJsonObject realFacts;
    {
        SCOPED_TRACE("real server");
        realFacts = PreviewWithV4Settings(RealServer::CGIPath() + QStringLiteral("mt.cgi"), 1);
    }
    EXPECT_EQ(FailedSignIns(), before) << "the preview left a failed sign-in in the log";
    StandInServer server;
    server.AddUser(kUser, kSignInPassword, kApiPassword);
    const int site = server.AddSite(QStringLiteral("First"));
    QJsonObject standInFacts;
    {
        SCOPED_TRACE("stand-in");
        standInFacts = PreviewWithV4Settings(server.AdminCGI(), site);
    }
    EXPECT_EQ(standInFacts, realFacts);
}

} // namespace
