#include "Fixture.h"
#include "tests/support/TestFiles.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// Adds a scratch folder and two filters over the server's request log to the shared fixture.
// GoogleTest builds a new fixture object for each test, so files and counts do not carry over.
class DataApiUpload : public DataApiTest {
protected:
    QTemporaryDir folder;

    QString WriteFile(const QString& name, const QByteArray& bytes) {
        return TestFiles::Write(folder.filePath(name), bytes);
    }

    // Repeats the values 0 to 255 in order, so the data holds NUL, CR, LF and bytes above 127,
    // which text handling would damage. The default 64 rounds give 64 * 256 = 16384 bytes; 16 *
    // 4096 rounds give 16777216.
    static QByteArray EveryByte(int rounds = 64) {
        QByteArray bytes;
        for (int r = 0; r < rounds; ++r)
            for (int b = 0; b < 256; ++b)
                bytes += char(b);
        return bytes;
    }

    // Returns copies in the order the server logged them, so last() is the newest upload. Matching
    // on the end of the endpoint ignores the site number in front of it.
    QList<StandInServer::Request> Uploads() const {
        QList<StandInServer::Request> out;
        for (const auto& request : server.Requests())
            if (request.Endpoint.endsWith(QLatin1String("/assets/upload")))
                out.append(request);
        return out;
    }
    // Counts the requests that carry no API version. These are plain downloads of a stored file,
    // such as the check UploadAsset makes when verifying; API calls like the upload and the later
    // PUT are left out.
    int FileFetches() const {
        int count = 0;
        for (const auto& request : server.Requests())
            if (request.Version.isEmpty())
                ++count;
        return count;
    }
};

TEST_F(DataApiUpload, FileArrivesByteForByteWithItsParts) {
    const QByteArray bytes = EveryByte();
    const QString path = WriteFile(QStringLiteral("photo.png"), bytes);
    api->AssetOptions = QVariantMap{{"label", "Sunset"}};
    const auto reply = api->UploadAsset(site, path, QStringLiteral("images"), true, false, {}, true,
                                        0, std::nullopt);
    ASSERT_TRUE(reply);
    // The options serve one upload and are then cleared, so the label cannot leak into the next
    // one.
    EXPECT_FALSE(api->AssetOptions);

    const auto uploads = Uploads();
    // A fatal check, because the next line indexes the list and would read past its end if no
    // upload was logged.
    ASSERT_EQ(uploads.size(), 1);
    const auto& request = uploads[0];
    EXPECT_EQ(request.Endpoint, QStringLiteral("/sites/%1/assets/upload").arg(site));
    EXPECT_EQ(request.Header("Content-Type"),
              "multipart/form-data; boundary=--------0xKhTmLbOuNdArY");
    EXPECT_TRUE(request.Header("X-MT-Authorization").size() > 19);
    QStringList names;
    for (const auto& part : request.Parts)
        names << part.Name;
    // The order matters here too: switches and folder first, then the entries from AssetOptions,
    // and the file last.
    EXPECT_EQ(names,
              (QStringList{"autoRenameIfExists", "normalizeOrientation", "path", "label", "file"}));
    EXPECT_EQ(request.FindPart("autoRenameIfExists")->Content, "1");
    EXPECT_EQ(request.FindPart("normalizeOrientation")->Content, "0");
    EXPECT_EQ(request.FindPart("path")->Content, "images");
    EXPECT_EQ(request.FindPart("label")->Content, "Sunset");
    const auto* file = request.FindPart("file");
    EXPECT_EQ(file->FileName, "photo.png");
    EXPECT_EQ(file->Header("Content-Type"), "image/png");
    EXPECT_EQ(file->Header("Content-Length"), QByteArray::number(bytes.size()));
    EXPECT_EQ(file->Header("Content-Transfer-Encoding"), "binary");
    EXPECT_EQ(file->Content, bytes);
    // Multipart puts two dashes before the declared boundary, so the eight dashes in the header
    // become ten in the body. The closing line has two more after it.
    EXPECT_TRUE(request.Body.startsWith("----------0xKhTmLbOuNdArY\r\nContent-Disposition: "));
    EXPECT_TRUE(request.Body.endsWith("\r\n----------0xKhTmLbOuNdArY--\r\n"));

    // Stored and served back; the label is set afterwards by an update.
    const int id = (*reply)["id"].toVariant().toInt();
    const auto stored = server.FindAsset(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Bytes, bytes);
    EXPECT_EQ(stored->Folder, "images");
    EXPECT_FALSE(stored->OrientationNormalized);
    EXPECT_EQ(stored->Label, "Sunset");
    EXPECT_EQ((*reply)["label"], "Sunset");
    EXPECT_EQ((*reply)["url"].toString(),
              server.Origin() + QStringLiteral("/site%1/images/photo.png").arg(site));
    // The one fetch comes from the verify argument being true.
    EXPECT_EQ(FileFetches(), 1);
    EXPECT_EQ(server.Count("PUT", QStringLiteral("/sites/%1/assets/%2").arg(site).arg(id)), 1);
}

TEST_F(DataApiUpload, DefaultSwitchesSendTheFilePartOnly) {
    const QString path = WriteFile(QStringLiteral("empty.jpg"), {});
    const auto reply =
        api->UploadAsset(site, path, {}, false, true, {}, false, 0, QJsonObject{{"label", "L"}});
    ASSERT_TRUE(reply);
    const auto request = Uploads().last();
    // No rename, the normal orientation handling and an empty folder are left out of the form
    // instead of being sent as values. What remains is the file, present even at zero bytes, and
    // the extra JSON, which follows it as a part called asset.
    ASSERT_EQ(request.Parts.size(), 2);
    EXPECT_EQ(request.Parts[0].Name, "file");
    EXPECT_EQ(request.Parts[0].Header("Content-Length"), "0");
    EXPECT_EQ(request.Parts[0].Content, "");
    EXPECT_EQ(request.Parts[1].Name, "asset");
    EXPECT_EQ(request.Parts[1].Content, "{\"label\":\"L\"}");
    // Although no orientation part was sent, the server normalized, so leaving it out means the
    // same as true.
    EXPECT_TRUE(server.FindAsset((*reply)["id"].toVariant().toInt())->OrientationNormalized);
}

// The name goes as UTF-8 text: a space and a non-ASCII letter are kept, and
// nothing from a name can start a header line of its own.
TEST_F(DataApiUpload, FileNamesAreKeptAndCannotBreakHeaders) {
    const QString path = WriteFile(QStringLiteral("any.bin"), "abc");
    auto reply = api->UploadAsset(site, path, {}, false, true, QStringLiteral("my phötо.JPG"), true,
                                  0, std::nullopt);
    ASSERT_TRUE(reply);
    EXPECT_EQ(Uploads().last().FindPart("file")->FileName, QStringLiteral("my phötо.JPG"));
    // The type follows the name given for the upload, not any.bin on disk, and the upper-case
    // extension is still recognised.
    EXPECT_EQ(Uploads().last().FindPart("file")->Header("Content-Type"), "image/jpeg");
    EXPECT_EQ((*reply)["file_name"], QStringLiteral("my phötо.JPG"));
    EXPECT_EQ(FileFetches(), 1); // the address with the encoded name answers

    // If the line break in this key were written out as it stands, the rest would become a header
    // called X-Injected.
    api->AssetOptions = QVariantMap{{"evil\r\nX-Injected: 1", "v"}};
    reply = api->UploadAsset(site, path, {}, false, true,
                             QStringLiteral("a\"b\r\nContent-Type: text/html\r\n.png"), false, 0,
                             std::nullopt);
    const auto request = Uploads().last();
    for (const auto& part : request.Parts)
        for (const auto& header : part.Headers)
            EXPECT_NE(header.first, "X-Injected");
    // The quote, CR and LF are dropped and everything else stays, so the would-be header ends up
    // as harmless text inside the name. The type still comes from the final .png.
    EXPECT_EQ(request.FindPart("file")->FileName, "abContent-Type: text/html.png");
    EXPECT_EQ(request.FindPart("file")->Header("Content-Type"), "image/png");
    EXPECT_TRUE(request.FindPart("evilX-Injected: 1"));
}

TEST_F(DataApiUpload, BoundaryInsideTheFileIsAvoided) {
    // Holds the usual closing delimiter on a line of its own. With the usual boundary a parser
    // would end the part there and keep only "head".
    const QByteArray bytes = "head\r\n----------0xKhTmLbOuNdArY--\r\ntail";
    const QString path = WriteFile(QStringLiteral("tricky.txt"), bytes);
    const auto reply = api->UploadAsset(site, path, {}, false, true, {}, false, 0, std::nullopt);
    ASSERT_TRUE(reply && reply->contains("id")) << reply.value_or(QJsonObject());
    EXPECT_NE(Uploads().last().Header("Content-Type"),
              "multipart/form-data; boundary=--------0xKhTmLbOuNdArY");
    EXPECT_EQ(server.FindAsset((*reply)["id"].toVariant().toInt())->Bytes, bytes);
}

TEST_F(DataApiUpload, NameClashNeedsRenameOrGivesTheServerError) {
    const QString path = WriteFile(QStringLiteral("same.png"), "1");
    // Stores the first same.png, which the next call then collides with.
    api->UploadAsset(site, path, {}, false, true, {}, false, 0, std::nullopt);
    const auto clash = api->UploadAsset(site, path, {}, false, true, {}, false, 0, std::nullopt);
    // A refusal by the server is still a reply: the optional holds the error object, and
    // LastErrorCode returns the same object.
    EXPECT_EQ((*clash)["error"].toObject()["code"].toInt(), 409);
    EXPECT_EQ(api->LastErrorCode(), *clash);
    const auto renamed = api->UploadAsset(site, path, {}, true, true, {}, false, 0, std::nullopt);
    // Renamed as the server does it: a hash with the same extension.
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{40}\\.png$")
                    .match((*renamed)["filename"].toString())
                    .hasMatch())
        << *renamed;
}

// One row of the table below: how the server is set up, and what the single upload must then show.
struct RetryCase {
    // Also used as the test name suffix, so it must be unique and hold only letters, digits or
    // underscores.
    const char* Name;
    bool Verify;
    std::function<void(StandInServer&)> Arrange;
    int Fetches;
    bool Succeeds;
    // Expected value of the flag UploadAsset fills in. It is false only where a fetch was made and
    // failed; rows that make no fetch expect true.
    bool AddressAnswered = true;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// RetryCase. Failures then show the row's name instead of raw bytes.
void PrintTo(const RetryCase& c, std::ostream* out) {
    *out << c.Name;
}

// Mixes in WithParamInterface because the fixture already brings the GoogleTest base class;
// TestWithParam would add a second one.
class UploadCheck : public DataApiUpload, public ::testing::WithParamInterface<RetryCase> {};

// Once the server has answered, with an asset or with an error, the file never
// goes a second time: that would make a second asset, or meet the same refusal.
TEST_P(UploadCheck, OneSendOnceTheServerAnswered) {
    const QString path = WriteFile(QStringLiteral("r.png"), "png");
    api->AssetOptions = QVariantMap{{"extra", "once"}};
    GetParam().Arrange(server);
    // Starts as false, so the rows expecting true prove that UploadAsset wrote to it.
    bool answered = false;
    const auto reply = api->UploadAsset(site, path, {}, true, true, {}, GetParam().Verify, 0,
                                        std::nullopt, &answered);
    // Holds even for the empty and HTML replies: the client still returns an object, only one
    // without a url.
    ASSERT_TRUE(reply);
    EXPECT_EQ(answered, GetParam().AddressAnswered);
    const auto uploads = Uploads();
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_TRUE(uploads.first().FindPart("extra"));
    EXPECT_EQ(FileFetches(), GetParam().Fetches);
    EXPECT_EQ(reply->contains("url"), GetParam().Succeeds) << reply.value_or(QJsonObject());
    // A failed row must leave nothing stored, and a successful one exactly one asset.
    EXPECT_EQ(server.Assets().size(), GetParam().Succeeds ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    DataApi, UploadCheck,
    ::testing::Values(
        RetryCase{"AddressAnswers", true, [](StandInServer&) {}, 1, true, true},
        // The stored asset and its address stand.
        RetryCase{"AddressAnswers404", true, [](StandInServer& s) { s.FailFileFetches(1); }, 1,
                  true, false},
        RetryCase{"ErrorReply", true,
                  [](StandInServer& s) {
                      s.SetErrorReply(QStringLiteral("A file named 'r.png' already exists."), 1,
                                      "/assets/upload");
                  },
                  0, false, true},
        RetryCase{"EmptyReply", true,
                  [](StandInServer& s) {
                      s.SetFault(StandInServer::Fault::EmptyBody, 1, "/assets/upload");
                  },
                  0, false, true},
        RetryCase{"HtmlPageWithBrace", true,
                  [](StandInServer& s) {
                      s.SetFault(StandInServer::Fault::HtmlWithBrace, 1, "/assets/upload");
                  },
                  0, false, true},
        RetryCase{"ServerError", true,
                  [](StandInServer& s) {
                      s.SetFault(StandInServer::Fault::ServerError, 1, "/assets/upload");
                  },
                  0, false, true},
        RetryCase{"NoVerifyNoCheck", false, [](StandInServer&) {}, 0, true, true}),
    [](const auto& info) { return std::string(info.param.Name); });

// The sign-in's refusal is the result, and no file goes without a token.
TEST_F(DataApiUpload, ErrorReplyWithoutVerifyIsTheResult) {
    auto stranger = MakeClient(QStringLiteral("v2"));
    stranger->Password = QStringLiteral("wrong");
    const QString path = WriteFile(QStringLiteral("e.png"), "x");
    const auto reply =
        stranger->UploadAsset(site, path, {}, false, true, {}, false, 0, std::nullopt);
    // The 401 from signing in is handed back as the upload's own result.
    EXPECT_EQ((*reply)["error"].toObject()["code"].toInt(), 401);
    EXPECT_TRUE(Uploads().isEmpty());
}

TEST_F(DataApiUpload, MissingOrUnreadableFiles) {
    api->AssetOptions = QVariantMap{{"label", "kept"}};
    const auto none = api->UploadAsset(site, {}, {}, false, true, {}, true, 0, std::nullopt);
    EXPECT_TRUE(IsUnknownError(*none));
    EXPECT_EQ(api->LastErrorCode(), *none);
    // An empty path is turned down before anything goes out, even a sign-in, and the options stay
    // for a later call. This check has to come before the second upload.
    EXPECT_TRUE(server.Requests().isEmpty());
    EXPECT_TRUE(api->AssetOptions);

    const auto unreadable = api->UploadAsset(site, folder.filePath(QStringLiteral("gone.png")), {},
                                             false, true, {}, true, 0, std::nullopt);
    // A path that cannot be opened gives no reply at all, unlike the empty path, and this time the
    // options are used up.
    EXPECT_FALSE(unreadable);
    EXPECT_FALSE(api->AssetOptions);
    EXPECT_TRUE(Uploads().isEmpty());
}

// A large body on a slow line is still going out after the idle time-out:
// bytes sent count as progress.
TEST_F(DataApiUpload, SlowUploadDoesNotTimeOutWhileSending) {
    // 16 MB (below the server's upload limit) read at 4 MB/s: the body needs
    // twice the time-out to go out. The time-out is 2 s rather than 1 s so that
    // a test machine that stalls the server's thread for a second does not
    // count as a silent line.
    const QByteArray bytes = EveryByte(16 * 4096);
    const QString path = WriteFile(QStringLiteral("big.bin"), bytes);
    // Signs in before the line is slowed and the time-out shortened, so that only the upload runs
    // under those limits.
    api->Authentication();
    server.SetReadRate(4 * 1024 * 1024);
    api->PostTimeout = 2;
    const auto reply = api->UploadAsset(site, path, {}, false, true, {}, false, 0, std::nullopt);
    ASSERT_TRUE(reply && reply->contains("id")) << reply.value_or(QJsonObject());
    // Comparing the full content also catches a body that was cut short yet accepted.
    EXPECT_EQ(server.FindAsset((*reply)["id"].toVariant().toInt())->Bytes, bytes);
}

} // namespace
