#include "Fixture.h"

#include "dataapi/ErrorReason.h"
#include "dataapi/FormEncoding.h"
#include "dataapi/HttpExchange.h"
#include "dataapi/JsonText.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryFile>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <functional>
#include <vector>

// A test's look at a cancel's lock (HttpCancel names it its friend): held
// when it cannot be taken now, by this thread or another.
struct HttpCancelProbe {
    static bool Held(HttpCancel& cancel) {
        if (!cancel.mLock.tryLock())
            return true;
        cancel.mLock.unlock();
        return false;
    }
};

namespace {

TEST_F(DataApiTest, PathsWithAndWithoutLeadingSlashReachTheSameUrl) {
    api->Get(QStringLiteral("sites/%1").arg(site), false);
    api->Get(QStringLiteral("/sites/%1").arg(site), false);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].Target, requests[1].Target);
    EXPECT_EQ(requests[0].Target, (Base() + QStringLiteral("/sites/%1").arg(site)).toUtf8());
}

TEST_F(DataApiTest, CgiPathIsConcatenatedUnchanged) {
    api->CGIPath.chop(1);
    api->Get(QStringLiteral("entries"), false);
    EXPECT_EQ(Last().Target, "/cgi-bin/mtmt-data-api.cgi/v2/entries");
}

TEST_F(DataApiTest, HeadersOfPlainAndAuthenticatedRequests) {
    api->Get(QStringLiteral("/sites/%1").arg(site), false);
    StandInServer::Request plain = Last();
    EXPECT_FALSE(plain.HasHeader("X-MT-Authorization"));
    EXPECT_EQ(plain.Header("Accept"), "*/*");
    EXPECT_EQ(plain.Header("Accept-Language"), "en");
    EXPECT_EQ(plain.Header("Host"), QStringLiteral("127.0.0.1:%1").arg(server.Port()).toUtf8());
    EXPECT_FALSE(plain.HasHeader("Content-Type"));

    api->Get(QStringLiteral("/users/me"), true);
    EXPECT_EQ(Last().Header("X-MT-Authorization"),
              "MTAuth accessToken=" + api->AccessToken().toUtf8());
    EXPECT_FALSE(api->AccessToken().isEmpty());
}

// A sign-in that fails or gives up sends nothing after it: its own failure
// is the result, and no request goes out without a token.
TEST_F(DataApiTest, NothingIsSentAfterASignInThatFailed) {
    struct Case {
        const char* Name;
        std::function<void(DataApiClient&)> Arrange;
        std::function<void(const QJsonObject&)> Check;
    };
    const auto code = [](int expected) {
        return [expected](const QJsonObject& reply) {
            EXPECT_EQ(reply["error"].toObject()["code"].toInt(), expected) << reply;
        };
    };
    const std::vector<Case> cases{
        {"wrong password", [](DataApiClient& api) { api.Password = QStringLiteral("wrong"); },
         code(401)},
        {"sign-in abandoned",
         [this](DataApiClient& api) {
             api.AuthTimeout = 1;
             server.SetFault(StandInServer::Fault::Stall, 2, QStringLiteral("/authentication"));
         },
         [](const QJsonObject& reply) {
             EXPECT_EQ(reply["error"].toObject()["network"], "Timed out") << reply;
         }},
        {"an HTML page for the sign-in",
         [this](DataApiClient&) {
             server.SetFault(StandInServer::Fault::HtmlPage, 2, QStringLiteral("/authentication"));
         },
         [](const QJsonObject& reply) { EXPECT_TRUE(IsUnknownError(reply)) << reply; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        server.ClearRequests();
        auto stranger = MakeClient(QStringLiteral("v2"));
        c.Arrange(*stranger);
        QJsonObject entry{{QStringLiteral("title"), QStringLiteral("Not without a token")}};
        c.Check(stranger->NewEntry(site, &entry));
        c.Check(stranger->Get(QStringLiteral("/users/me"), true));
        EXPECT_EQ(server.Count("POST", QStringLiteral("/sites/%1/entries").arg(site)), 0);
        EXPECT_EQ(server.Count("GET", QStringLiteral("/users/me")), 0);
        EXPECT_EQ(SignIns(), 2);
    }
}

struct FaultCase {
    const char* Name;
    std::optional<StandInServer::Fault> Fault;
};

void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.Name;
}

class ReplyFaults : public DataApiTest, public ::testing::WithParamInterface<FaultCase> {};

// Every reply that is no usable JSON object comes back as the unknown-error
// object and stays in LastErrorCode; none of them may end the program.
TEST_P(ReplyFaults, GiveTheUnknownError) {
    server.SetFault(*GetParam().Fault);
    const QJsonObject reply = api->Get(QStringLiteral("/sites/%1").arg(site), false);
    EXPECT_TRUE(IsUnknownError(reply)) << reply;
    ASSERT_TRUE(api->LastErrorCode());
    EXPECT_EQ(*api->LastErrorCode(), reply);
    // The next good request clears it.
    api->Get(QStringLiteral("/sites/%1").arg(site), false);
    EXPECT_FALSE(api->LastErrorCode());
}

INSTANTIATE_TEST_SUITE_P(
    DataApi, ReplyFaults,
    ::testing::Values(FaultCase{"EmptyBody", StandInServer::Fault::EmptyBody},
                      FaultCase{"HtmlPage", StandInServer::Fault::HtmlPage},
                      FaultCase{"PlainText500", StandInServer::Fault::ServerError},
                      FaultCase{"NotFoundPage", StandInServer::Fault::NotFoundPage},
                      FaultCase{"HtmlPageWithBrace", StandInServer::Fault::HtmlWithBrace},
                      FaultCase{"CutJson", StandInServer::Fault::BrokenJson}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DataApiTest, StalledReplyEndsAtTheIdleTimeout) {
    server.SetFault(StandInServer::Fault::Stall);
    api->GetTimeout = 1;
    EXPECT_TRUE(IsUnknownError(api->Get(QStringLiteral("/sites/%1").arg(site), false)));
}

// A server that sends without end: the client stops at the reply limit with
// the unknown error and its reason, and the next request works.
TEST_F(DataApiTest, EndlessReplyStopsAtTheLimit) {
    server.SetFault(StandInServer::Fault::EndlessBody);
    const QJsonObject reply = api->Get(QStringLiteral("/sites/%1").arg(site), false);
    EXPECT_TRUE(IsUnknownError(reply)) << reply;
    EXPECT_EQ(reply["error"].toObject()["network"], "Reply too large");
    EXPECT_EQ(api->Get(QStringLiteral("/sites/%1").arg(site), false)["id"].toVariant().toInt(),
              site);
}

// One exchange against pages that end, end late or never end: the body limit
// (said in advance or found while reading, DiscardBody too) and the deadline
// end it whatever the server does; a body of exactly the limit is whole.
TEST_F(DataApiTest, ExchangesEndAtTheBodyLimitOrTheDeadline) {
    const QByteArray kilobyte(1024, 'x');
    StandInServer::Page exact;
    exact.Body = kilobyte;
    server.AddPage("/exact", exact);
    StandInServer::Page longer = exact;
    longer.Body += 'y';
    server.AddPage("/longer", longer);
    StandInServer::Page endless;
    endless.Endless = true;
    server.AddPage("/endless", endless);
    StandInServer::Page trickle; // never ends, never reaches the limit soon
    trickle.Endless = true;
    trickle.Body = "z";
    trickle.TrickleBytes = 1;
    trickle.TrickleMs = 50;
    server.AddPage("/trickle", trickle);
    struct Case {
        const char* Path;
        qint64 MaxBody;
        int DeadlineMs;
        bool Discard;
        QString Failure;
        QByteArray Body;
    };
    const Case cases[] = {
        {"/exact", 1024, 60000, false, {}, kilobyte},
        {"/longer", 1024, 60000, false, "Reply too large", {}},
        {"/longer", 1024, 60000, true, "Reply too large", {}},
        {"/endless", 1024 * 1024, 60000, false, "Reply too large", {}},
        {"/endless", 1024 * 1024, 60000, true, "Reply too large", {}},
        {"/trickle", 1024 * 1024, 300, false, "Timed out", {}},
    };
    for (const Case& c : cases) {
        HttpExchangeRequest request;
        request.Url = QUrl(server.Origin() + QLatin1String(c.Path));
        request.MaxBody = c.MaxBody;
        request.DeadlineMs = c.DeadlineMs;
        request.DiscardBody = c.Discard;
        const HttpExchangeResult result = HttpExchange(std::move(request));
        const std::string name = std::string(c.Path) + (c.Discard ? " discarded" : "");
        EXPECT_EQ(result.NetworkFailure, c.Failure) << name;
        EXPECT_EQ(result.Status, 200) << name;
        if (c.Failure == QLatin1String("Reply too large") || !c.Body.isEmpty()) {
            EXPECT_EQ(result.Body, c.Body) << name;
        }
    }
}

// A status line whose status has no three digits is no server's reply:
// nothing of it is kept, and the exchange says so. A redirect keeps its
// status and where it points.
TEST_F(DataApiTest, AStatusOfOtherThanThreeDigitsIsNoReply) {
    const struct {
        int Status;
        bool Http;
    } rows[] = {{302, true}, {404, true}, {999, true}, {-404, false}, {99, false}, {1000, false}};
    for (const auto& row : rows) {
        StandInServer::Page page;
        page.Status = row.Status;
        page.Headers = {{"Location", "https://example.com/elsewhere"}};
        page.Body = "{\"id\":\"1\"}";
        const QString path = QStringLiteral("/status%1").arg(row.Status);
        server.AddPage(path, page);
        HttpExchangeRequest request;
        request.Url = QUrl(server.Origin() + path);
        const HttpExchangeResult result = HttpExchange(std::move(request));
        EXPECT_EQ(result.Status, row.Http ? row.Status : 0) << row.Status;
        EXPECT_EQ(result.NetworkFailure, row.Http ? QString() : QStringLiteral("Not an HTTP reply"))
            << row.Status;
        EXPECT_EQ(result.Location.isEmpty(), !row.Http) << row.Status;
        EXPECT_EQ(result.Body.isEmpty(), !row.Http) << row.Status;
    }
}

// A failure below HTTP keeps its reason beside the unknown error's code and
// message, so a window can say why.
TEST_F(DataApiTest, UnreachableServersGiveTheUnknownErrorWithTheReason) {
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    struct Case {
        QString CGIPath;
        QString Reason;
    };
    for (const Case& c :
         {Case{QStringLiteral("http://127.0.0.1:%1/cgi-bin/").arg(closedPort),
               "Connection refused"},
          Case{QStringLiteral("http://bad host name/cgi-bin/"), "Not an http or https address"},
          Case{QStringLiteral("ftp://127.0.0.1/cgi-bin/"), "Not an http or https address"}}) {
        api->CGIPath = c.CGIPath;
        const QJsonObject reply = api->Get(QStringLiteral("/sites/1"), false);
        EXPECT_TRUE(IsUnknownError(reply)) << c.CGIPath;
        EXPECT_EQ(reply["error"].toObject()["network"], c.Reason) << c.CGIPath;
        EXPECT_TRUE(api->Authentication().isEmpty());
        EXPECT_EQ((*api->LastErrorCode())["error"].toObject()["network"], c.Reason);
    }
    server.SetFault(StandInServer::Fault::Stall);
    api->CGIPath = server.CGIPath();
    api->GetTimeout = 1;
    EXPECT_EQ(api->Get(QStringLiteral("/sites/1"), false)["error"].toObject()["network"],
              "Timed out");
    // A reply that came, however useless, is no network failure.
    server.SetFault(StandInServer::Fault::HtmlPage);
    const QJsonObject page = api->Get(QStringLiteral("/sites/1"), false);
    EXPECT_TRUE(IsUnknownError(page));
    EXPECT_FALSE(page["error"].toObject().contains("network"));
    // The page's status is kept, so the window can say what came.
    EXPECT_EQ(page["error"].toObject()["status"], 502);
}

// A server (or a proxy) that does what a request asks and then closes the
// connection without a reply: a request that changes the server reaches it
// once, whatever Qt's stack would do with a dropped connection, and the
// caller hears that no reply came.
TEST_F(DataApiTest, ChangesAreSentOnceWhenTheConnectionDropsWithoutAReply) {
    api->Authentication(); // the sign-in is not what is dropped
    const int kept = server.AddEntry(site, {{"title", "Kept"}, {"body", "b"}});
    QTemporaryFile picture;
    ASSERT_TRUE(picture.open());
    picture.write(QByteArray(300 * 1024, 'p')); // more than one piece of the stream
    picture.flush();
    struct Case {
        const char* Name;
        std::function<QJsonObject()> Send;
        QByteArray Method;
        QString Endpoint;
    };
    const QString entries = QStringLiteral("/sites/%1/entries").arg(site);
    const Case cases[] = {
        {"create",
         [&] {
             QJsonObject entry{{"title", "Once"}, {"body", "b"}};
             return api->NewEntry(site, &entry);
         },
         "POST", entries},
        {"update",
         [&] {
             QJsonObject entry{{"title", "Kept again"}};
             return api->UpdateEntry(site, &entry, kept);
         },
         "PUT", entries + QStringLiteral("/%1").arg(kept)},
        {"form post",
         [&] { return api->Post(entries, QStringLiteral("entry={\"title\":\"Posted\"}"), true); },
         "POST", entries},
        {"upload",
         [&] {
             return api
                 ->UploadAsset(site, picture.fileName(), QString(), true, true, QString(), false, 0,
                               std::nullopt)
                 .value_or(QJsonObject());
         },
         "POST", QStringLiteral("/sites/%1/assets/upload").arg(site)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        server.ClearRequests();
        server.SetFault(StandInServer::Fault::DropAfterApplying, 1, c.Endpoint + u'$');
        const QJsonObject reply = c.Send();
        EXPECT_EQ(server.Count(c.Method, c.Endpoint), 1);
        EXPECT_TRUE(IsUnknownError(reply)) << reply;
        EXPECT_TRUE(reply["error"].toObject().contains("network")) << reply;
    }
    int made = 0;
    for (int id = 1; id < 100; ++id)
        if (const auto entry = server.Entry(id); entry && (*entry)["title"] == "Once")
            ++made;
    EXPECT_EQ(made, 1);
}

// A success whose JSON text ends early was cut off on its way: the reason
// says so, instead of an unknown error of the server's.
TEST_F(DataApiTest, AnAnswerCutShortIsSaidToBe) {
    server.SetFault(StandInServer::Fault::BrokenJson);
    const QJsonObject reply = api->Get(QStringLiteral("/sites/%1").arg(site), false);
    EXPECT_TRUE(IsUnknownError(reply)) << reply;
    EXPECT_EQ(reply["error"].toObject()["network"], "Cut short") << reply;
    EXPECT_EQ(ErrorReason(reply), "Cut short");
    // An error page that looks like JSON is no answer cut short.
    server.SetFault(StandInServer::Fault::HtmlWithBrace);
    const QJsonObject page = api->Get(QStringLiteral("/sites/%1").arg(site), false);
    EXPECT_FALSE(page["error"].toObject().contains("network")) << page;
}

// The exchanges of one request share one deadline and one cancel: once the
// deadline has passed (a stalled sign-in) or the user cancelled, nothing more
// is sent, instead of each exchange waiting out a time of its own.
TEST_F(DataApiTest, OneDeadlineAndOneCancelEndTheWholeRequest) {
    server.SetFault(StandInServer::Fault::Stall, 1, QStringLiteral("/authentication"));
    api->RequestDeadlineMs = 300;
    const QJsonObject late = api->Get(QStringLiteral("/users/me"), true);
    EXPECT_EQ(late["error"].toObject()["network"], "Timed out") << late;
    EXPECT_EQ(server.Count("GET", QStringLiteral("/users/me")), 0); // not sent after it

    // A scope of the caller's: its earlier deadline counts for the client's.
    api->RequestDeadlineMs = 60000;
    server.SetFault(StandInServer::Fault::Stall, 1, QStringLiteral("/authentication"));
    {
        const HttpRequestScope deploy(300);
        EXPECT_EQ(api->Get(QStringLiteral("/users/me"), true)["error"].toObject()["network"],
                  "Timed out");
        EXPECT_EQ(server.Count("GET", QStringLiteral("/users/me")), 0);
    }

    // A cancel from another thread ends the stalled exchange at once and
    // keeps the rest of the request from going out.
    server.ClearRequests();
    server.SetFault(StandInServer::Fault::Stall, 1, QStringLiteral("/authentication"));
    auto cancel = std::make_shared<HttpCancel>();
    std::atomic<bool> started = false;
    QJsonObject cancelled;
    QThread* worker = QThread::create([&] {
        const HttpRequestScope request(60000, cancel);
        started = true;
        cancelled = api->Get(QStringLiteral("/users/me"), true);
    });
    worker->start();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return started && server.Count("POST", QStringLiteral("/authentication")) == 1; }));
    cancel->Cancel();
    ASSERT_TRUE(worker->wait(20000));
    delete worker;
    EXPECT_EQ(cancelled["error"].toObject()["network"], "Cancelled");
    EXPECT_EQ(server.Count("GET", QStringLiteral("/users/me")), 0);
    {
        const HttpRequestScope after(60000, cancel); // a cancel stays
        EXPECT_EQ(api->Get(QStringLiteral("/users/me"), true)["error"].toObject()["network"],
                  "Cancelled");
    }
    // Outside every scope nothing of it remains.
    EXPECT_TRUE(api->Get(QStringLiteral("/users/me"), true).contains("id"));
}

// A cancel from another thread at the moment the answer has come, the
// exchange still watching it: the abort is handed over under the cancel's
// lock, so the exchange cannot stop watching (and its locals, which the
// abort reaches, cannot go) before the abort is done; the answer that came
// stays the outcome.
TEST_F(DataApiTest, ACancelAsTheAnswerComesIsHandedOverUnderItsLock) {
    const auto cancel = std::make_shared<HttpCancel>();
    std::atomic<int> aborts = 0;
    std::atomic<bool> heldWhileAborting = false;
    const auto unset = qScopeGuard([] {
        HttpExchangeSeams::AtAnswer() = nullptr;
        HttpExchangeSeams::AtAbort() = nullptr;
    });
    HttpExchangeSeams::AtAbort() = [&] {
        ++aborts;
        heldWhileAborting = HttpCancelProbe::Held(*cancel);
    };
    HttpExchangeSeams::AtAnswer() = [&] {
        QThread* canceller = QThread::create([&] { cancel->Cancel(); });
        canceller->start();
        EXPECT_TRUE(canceller->wait(20000));
        delete canceller;
    };
    HttpExchangeResult result;
    QThread* worker = QThread::create([&] {
        const HttpRequestScope request(60000, cancel);
        HttpExchangeRequest get;
        get.Url = QUrl(server.CGIPath() + StandInServer::Script() +
                       QStringLiteral("/v2/sites/%1").arg(site));
        result = HttpExchange(std::move(get));
    });
    worker->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return worker->isFinished(); }, 20000));
    ASSERT_TRUE(worker->wait(20000));
    delete worker;
    EXPECT_EQ(aborts, 1);
    EXPECT_TRUE(heldWhileAborting) << "the abort ran with the cancel's lock released";
    EXPECT_EQ(result.Status, 200) << result.NetworkFailure.toStdString();
}

// A cancel that comes as the answer arrives: the exchange may end and its
// locals go while the cancel is under way, which must then not reach them.
// Run many times over, in the sanitizer build as well.
TEST_F(DataApiTest, CancelAtTheMomentOfTheAnswerIsSafe) {
    constexpr int kRounds = 400;
    std::atomic<int> round = -1;
    std::atomic<bool> finished = false;
    std::shared_ptr<HttpCancel> current;
    QMutex currentLock;
    QThread* worker = QThread::create([&] {
        for (int i = 0; i < kRounds; ++i) {
            auto cancel = std::make_shared<HttpCancel>();
            {
                QMutexLocker locker(&currentLock);
                current = cancel;
            }
            round = i;
            const HttpRequestScope request(60000, cancel);
            HttpExchangeRequest get;
            get.Url = QUrl(server.CGIPath() + StandInServer::Script() +
                           QStringLiteral("/v2/sites/%1").arg(site));
            const HttpExchangeResult result = HttpExchange(std::move(get));
            EXPECT_TRUE(result.Status == 200 || result.NetworkFailure == "Cancelled")
                << result.Status << " " << result.NetworkFailure;
        }
        finished = true;
    });
    // Cancels each round a little later than the one before, so that over
    // the rounds the cancels sweep across the moment the answer arrives.
    QThread* canceller = QThread::create([&] {
        for (int seen = -1; !finished;) {
            if (round == seen) {
                QThread::yieldCurrentThread();
                continue;
            }
            seen = round;
            std::shared_ptr<HttpCancel> cancel;
            {
                QMutexLocker locker(&currentLock);
                cancel = current;
            }
            QThread::usleep(unsigned(seen % 40) * 25);
            if (cancel)
                cancel->Cancel();
        }
    });
    worker->start();
    canceller->start();
    const bool done = QTest::qWaitFor([&] { return finished.load(); }, 120000);
    EXPECT_TRUE(done) << "at round " << round;
    ASSERT_TRUE(worker->wait(20000));
    ASSERT_TRUE(canceller->wait(20000));
    delete worker;
    delete canceller;
}

// Addresses come from settings and from server replies: only http and https
// go out, so none of them reads a local file.
TEST_F(DataApiTest, OnlyHttpAddressesAreFetched) {
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("mt-data-api.cgi/v2/sites")));
    QFile local(root.filePath(QStringLiteral("mt-data-api.cgi/v2/sites/1")));
    ASSERT_TRUE(local.open(QIODevice::WriteOnly));
    local.write("{\"id\":1,\"name\":\"local file\"}");
    local.close();
    api->CGIPath = QUrl::fromLocalFile(root.path()).toString() + QLatin1Char('/');
    EXPECT_TRUE(IsUnknownError(api->Get(QStringLiteral("/sites/1"), false)));
}

TEST_F(DataApiTest, JsonErrorReplyIsTheResultWhateverTheStatus) {
    const QJsonObject reply = api->Get(QStringLiteral("/sites/999"), false);
    EXPECT_EQ(reply["error"].toObject()["code"].toInt(), 404);
    EXPECT_EQ(api->LastErrorCode(), reply);
}

// ---------------------------------------------------------------- sign-in

TEST_F(DataApiTest, TokenIsReusedUntilItExpires) {
    const qint32 before = DataApiClient::GetEpoc();
    api->Get(QStringLiteral("/users/me"), true);
    const qint32 after = DataApiClient::GetEpoc();
    EXPECT_EQ(SignIns(), 1);
    EXPECT_GE(api->TokenExpires(), before + 3600);
    EXPECT_LE(api->TokenExpires(), after + 3600);
    const auto signIn = server.Requests().first();
    EXPECT_EQ(signIn.Field("username"), "melody");
    EXPECT_EQ(signIn.Field("password"), QStringLiteral("s3cr+t&=é"));
    EXPECT_EQ(signIn.Field("remember"), "1");
    EXPECT_EQ(signIn.Field("clientId"), "VORN");
    EXPECT_FALSE(signIn.HasHeader("X-MT-Authorization"));

    api->Get(QStringLiteral("/users/me"), true);
    api->Post(QStringLiteral("/sites/%1/entries").arg(site), QStringLiteral("entry={}"), true);
    EXPECT_EQ(SignIns(), 1);
}

TEST_F(DataApiTest, TokenExpiringThisSecondIsRenewed) {
    server.SetTokenLifetime(0);
    api->Get(QStringLiteral("/users/me"), true);
    api->Get(QStringLiteral("/users/me"), true);
    EXPECT_EQ(SignIns(), 2);
}

// A lifetime beyond any clock, either way, is held to the clock's range
// before it is added: a token that ended long ago is not kept, one that ends
// never is.
TEST_F(DataApiTest, FarOutTokenLifetimesAreHeldToTheClock) {
    server.SetTokenLifetime(-1e300);
    api->Get(QStringLiteral("/users/me"), true);
    api->Get(QStringLiteral("/users/me"), true);
    EXPECT_EQ(SignIns(), 2);
    server.SetTokenLifetime(1e300);
    api->Get(QStringLiteral("/users/me"), true);
    api->Get(QStringLiteral("/users/me"), true);
    EXPECT_EQ(SignIns(), 3);
}

// A token that the server no longer takes (a sign-out on the server, or its
// clock ahead of ours) is replaced by one new sign-in, and the request goes
// once more; every authenticated operation does it.
struct RenewCase {
    const char* Name;
    std::function<bool(DataApiClient&, int site, int entry)> Call; // true on success
};

void PrintTo(const RenewCase& c, std::ostream* out) {
    *out << c.Name;
}

class RefusedToken : public DataApiTest, public ::testing::WithParamInterface<RenewCase> {};

TEST_P(RefusedToken, IsRenewedOnceAndTheRequestSucceeds) {
    const int entry = server.AddEntry(site, {{"title", "T"}});
    api->Authentication();
    const QString revoked = api->AccessToken();
    server.RevokeTokens();
    server.ClearRequests();
    EXPECT_TRUE(GetParam().Call(*api, site, entry));
    EXPECT_EQ(SignIns(), 1);
    EXPECT_NE(api->AccessToken(), revoked);
    EXPECT_FALSE(api->LastErrorCode());
}

INSTANTIATE_TEST_SUITE_P(
    DataApi, RefusedToken,
    ::testing::Values(
        RenewCase{"Get",
                  [](DataApiClient& c, int, int) {
                      return c.Get(QStringLiteral("/users/me"), true).contains("id");
                  }},
        RenewCase{"Post",
                  [](DataApiClient& c, int s, int) {
                      return c
                          .Post(QStringLiteral("/sites/%1/entries").arg(s),
                                QStringLiteral("entry={}"), true)
                          .contains("id");
                  }},
        RenewCase{"NewEntry",
                  [](DataApiClient& c, int s, int) {
                      QJsonObject entry{{"title", "New"}};
                      return c.NewEntry(s, &entry).contains("id");
                  }},
        RenewCase{"GetEntry", [](DataApiClient& c, int s,
                                 int e) { return c.GetEntry(s, e, true).contains("id"); }},
        RenewCase{"DeleteEntry", [](DataApiClient& c, int s,
                                    int e) { return c.UpdateEntry(s, nullptr, e).contains("id"); }},
        RenewCase{"Images", [](DataApiClient& c, int s,
                               int) { return c.GetImages(s, {}, true).contains("items"); }},
        RenewCase{"Upload",
                  [](DataApiClient& c, int s, int) {
                      QTemporaryDir folder;
                      QFile file(folder.filePath(QStringLiteral("a.png")));
                      file.open(QIODevice::WriteOnly);
                      file.write("png bytes");
                      file.close();
                      const auto reply = c.UploadAsset(s, file.fileName(), {}, true, true, {},
                                                       false, 0, std::nullopt);
                      return reply && reply->contains("url");
                  }}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DataApiTest, RefusedTokenIsRenewedOnlyOnce) {
    api->Authentication();
    // The new sign-in fails: its error is the result, nothing more is sent.
    server.RevokeTokens();
    api->Password = QStringLiteral("changed");
    server.ClearRequests();
    QJsonObject reply = api->Get(QStringLiteral("/users/me"), true);
    EXPECT_EQ(reply["error"].toObject()["message"], "Invalid login");
    EXPECT_EQ(api->LastErrorCode(), reply);
    EXPECT_EQ(server.Requests().size(), 2);
    EXPECT_EQ(SignIns(), 1);

    // A token fresh from its sign-in is not renewed because of a reply: the
    // server that refuses it gets one sign-in and one request.
    api->Password = QStringLiteral("s3cr+t&=é");
    server.SetTokenLifetime(0);
    server.ClearRequests();
    reply = api->Get(QStringLiteral("/users/me"), true);
    EXPECT_EQ(reply["error"].toObject()["code"].toInt(), 401);
    EXPECT_EQ(server.Requests().size(), 2);
}

TEST_F(DataApiTest, RememberIsSentAsZeroWhenOff) {
    api->AuthRemember = false;
    api->Authentication();
    EXPECT_EQ(Last().Field("remember"), "0");
}

TEST_F(DataApiTest, FailedSignInKeepsTheFormerToken) {
    const QString token = api->Authentication();
    ASSERT_FALSE(token.isEmpty());
    const qint32 expires = api->TokenExpires();
    api->Password = QStringLiteral("wrong");
    EXPECT_TRUE(api->Authentication().isEmpty());
    EXPECT_EQ(api->AccessToken(), token);
    EXPECT_EQ(api->TokenExpires(), expires);
    EXPECT_EQ((*api->LastErrorCode())["error"].toObject()["code"].toInt(), 401);

    // A reply with neither "accessToken" nor "error" is no sign-in either.
    server.SetFault(StandInServer::Fault::EmptyObject);
    EXPECT_TRUE(api->Authentication().isEmpty());
    EXPECT_EQ(api->LastErrorCode(), QJsonObject());
}

TEST_F(DataApiTest, SharedClientServesTwoThreadsAtOnce) {
    constexpr int kRounds = 15;
    std::atomic<int> workerSites{0};
    QThread* worker = QThread::create([&] {
        for (int i = 0; i < kRounds; ++i)
            if (api->GetBlogs(0, {}, true).contains(QStringLiteral("items")))
                ++workerSites;
    });
    worker->start();
    int mainSites = 0;
    for (int i = 0; i < kRounds; ++i)
        if (api->Get(QStringLiteral("/users/me"), true).contains(QStringLiteral("name")))
            ++mainSites;
    ASSERT_TRUE(worker->wait(60000));
    delete worker;
    EXPECT_EQ(workerSites.load(), kRounds);
    EXPECT_EQ(mainSites, kRounds);
    EXPECT_LE(SignIns(), 2);
}

// ---------------------------------------------------------------- form and JSON text

TEST_F(DataApiTest, PostBodyIsSplitIntoFields) {
    api->Post(QStringLiteral("/sites/%1/entries").arg(site), QStringLiteral("a=1=2&b&"), true);
    const auto form = Last().Form;
    ASSERT_EQ(form.size(), 3);
    EXPECT_EQ(Last().Field("a"), "1");
    EXPECT_TRUE(Last().HasField("b"));
    EXPECT_EQ(Last().Field("b"), "");
    EXPECT_TRUE(Last().HasField(""));

    api->Post(QStringLiteral("/sites/%1/entries").arg(site), QString(), true);
    EXPECT_FALSE(Last().HasHeader("Content-Type"));
    EXPECT_FALSE(Last().HasHeader("Content-Length"));
    EXPECT_TRUE(Last().Body.isEmpty());
}

// Form fields as the server decodes them: every character comes back.
TEST_F(DataApiTest, FormValuesArriveAsWritten) {
    const QStringList values{QStringLiteral("a b+c&d=e"), QStringLiteral("line\r\nbreak\nlf"),
                             QStringLiteral("100% ,/\\][{}`~-_()*^$#!;<>"),
                             QStringLiteral("élan 日本語 😀"),
                             QStringLiteral("tab\there 'q' \"dq\" ?:@|.")};
    for (const QString& value : values) {
        QJsonObject entry{{"title", value}, {"save_revision", 1}, {"revision-note", value}};
        const int id = api->NewEntry(site, &entry)["id"].toInt();
        EXPECT_EQ(Last().Field(QStringLiteral("revision-note")), value);
        EXPECT_EQ(server.Entry(id)->value("title"), value);
    }
    api->Post(QStringLiteral("/sites/%1/entries").arg(site), QStringLiteral("v=a b+c"), true);
    EXPECT_EQ(Last().Body, "v=a+b%2Bc");
}

TEST(DataApiFormEncoding, EscapesItsSetAndKeepsOtherBytes) {
    EXPECT_EQ(FormEncode(QStringLiteral("a b+c&d")), "a+b%2Bc%26d");
    EXPECT_EQ(FormEncode(QStringLiteral("x.y@z é")),
              QByteArray("x.y@z+") + QStringLiteral("é").toUtf8());
    EXPECT_EQ(FormEncode(QStringLiteral("%-_\r\n")), "%25%2D%5F%0D%0A");
}

TEST(DataApiJsonText, EscapesAndNumbers) {
    EXPECT_EQ(JSONText(QJsonValue(QStringLiteral("a/b"))), "\"a\\/b\"");
    EXPECT_EQ(JSONText(QJsonValue(QStringLiteral("x\u2028y\u00ADz\u0001"))),
              "\"x\\u2028y\\u00adz\\u0001\"");
    EXPECT_EQ(JSONText(QJsonValue(QStringLiteral("\"\\\n\t"))), "\"\\\"\\\\\\n\\t\"");
    EXPECT_EQ(JSONText(QJsonArray{1, 2.5, -0.125, qint64(9007199254740993LL), true, QJsonValue()}),
              "[1,2.5,-0.125,9007199254740993,true,null]");
    EXPECT_EQ(DataApiClient::EscapeJSON(QStringLiteral("\\\"")), QStringLiteral("\\\\\\u0022"));
    EXPECT_EQ(DataApiClient::EscapeJSON(QStringLiteral("<a&'b;>\n")),
              QStringLiteral("\\u003Ca\\u0026\\u0027b\\u003B\\u003E\\u000a"));
}

} // namespace
