/*
 * Checks how the Data API client lists, updates, deletes and replaces assets, against a test
 * server that the fixture holds. The tests put assets straight into `server`, call a client, and
 * then look at three things: the JSON returned, the request as the server received it through
 * Last(), and the asset as it is stored now. The id given by AddAsset ties these together. Since
 * Last() means the latest request, its checks have to follow the call they belong to. Failures are
 * set up on the server or provoked with requests it has no answer for.
 */
#include "Fixture.h"

#include "dataapi/HttpExchange.h"
#include "tests/support/TestPictures.h"

#include <QBuffer>
#include <QFile>
#include <QHttpMultiPart>
#include <QImage>

namespace {

using TestPictures::Png;

// The asset operations run on version 2 or later whatever the setting says,
// so the image list, update, delete and file replace work under "v1" too.
class DataApiAssets : public DataApiTest {
protected:
    // Made anew for each test. The base fixture is constructed before this member, so MakeClient
    // can already rely on it.
    std::unique_ptr<DataApiClient> v1 = MakeClient(QStringLiteral("v1"));
};

TEST_F(DataApiAssets, ImageListUsesTheAssetListOfVersionTwo) {
    // This asset is there to be left out: only one of the two stored assets is an image, which
    // makes the expected total 1.
    server.AddAsset(site, QStringLiteral("notes.pdf"), "%PDF");
    const int image = server.AddAsset(site, QStringLiteral("cat.png"), Png(40, 30, Qt::red),
                                      QStringLiteral("pics"), QStringLiteral("Cat"));
    const QJsonObject page =
        v1->GetImages(site, QStringLiteral("limit=20&offset=0&updated_at=image"), true);
    // The class filter is put in front, and the caller's own parameters follow unchanged and in
    // their order.
    EXPECT_EQ(Last().Target, (Base() + QStringLiteral("/sites/%1/assets?class=image&limit=20&"
                                                      "offset=0&updated_at=image")
                                           .arg(site))
                                 .toUtf8());
    EXPECT_EQ(page["totalResults"].toInt(), 1) << page;
    const QJsonObject item = page["items"][0].toObject();
    EXPECT_EQ(item["id"].toString(), QString::number(image));
    EXPECT_EQ(item["label"], "Cat");
    EXPECT_EQ(item["file_name"], "cat.png");
    // The sizes and the id arrive as strings, although the server was given numbers.
    EXPECT_EQ(item["image_width"], "40");
    EXPECT_EQ(item["image_height"], "30");
    EXPECT_EQ(item["icon_url"], item["url"]);
    // No description was given; the key is still there, with an empty string.
    EXPECT_EQ(item["description"], "");

    // With no parameters the filter stands alone, without a trailing "&".
    v1->GetImages(site, {}, true);
    EXPECT_EQ(Last().Endpoint, QStringLiteral("/sites/%1/assets").arg(site));
    EXPECT_EQ(Last().RawQuery, "class=image");

    // A query that is just a number is taken as an asset id and becomes part of the path.
    const QJsonObject one = v1->GetImages(site, QString::number(image), true);
    EXPECT_EQ(Last().Endpoint, QStringLiteral("/sites/%1/assets/%2").arg(site).arg(image));
    EXPECT_EQ(one["file_name"], "cat.png");

    // A leading zero makes it no id: for asset 7 the text "07" stays in the query, as
    // "class=image&07".
    v1->GetImages(site, QStringLiteral("0") + QString::number(image), true);
    EXPECT_EQ(Last().RawQuery, "class=image&0" + QByteArray::number(image));
}

TEST_F(DataApiAssets, MetadataUpdateAndDelete) {
    const int id = server.AddAsset(site, QStringLiteral("dog.png"), Png(2, 2, Qt::blue));
    // The whole asset is read first, changed and sent back, so the update starts from what the
    // server holds.
    QJsonObject asset = v1->GetImages(site, QString::number(id), true);
    asset["label"] = "Dog";
    asset["description"] = "A good dog";
    asset["tags"] = QJsonArray{"pets", "dogs"};
    // No file path is given, so only the metadata is sent.
    const auto updated = v1->UpdateAsset(site, id, asset, {}, {}, false, true, {}, false);
    ASSERT_TRUE(updated && updated->contains("id")) << updated.value_or(QJsonObject());
    // The method travels as a form field, for the delete below as well.
    EXPECT_EQ(Last().Field("__method"), "PUT");
    EXPECT_EQ(Last().Json("asset")["description"], "A good dog");
    // The client was made for v1, yet the request went to v2.
    EXPECT_EQ(Last().Version, "v2");
    EXPECT_EQ(server.FindAsset(id)->Label, "Dog");
    EXPECT_EQ(server.FindAsset(id)->Description, "A good dog");
    EXPECT_EQ(server.FindAsset(id)->Tags, (QStringList{"pets", "dogs"}));

    const QJsonObject deleted = v1->DeleteAsset(site, std::nullopt, id);
    EXPECT_TRUE(deleted.contains("id"));
    EXPECT_EQ(Last().Form, (QList<QPair<QString, QString>>{{"__method", "DELETE"}}));
    EXPECT_EQ(Last().Endpoint, QStringLiteral("/sites/%1/assets/%2").arg(site).arg(id));
    EXPECT_FALSE(server.FindAsset(id));

    // Empties the request log, so that the check below covers this one call.
    server.ClearRequests();
    // With neither metadata nor a file there is nothing to update. The error comes from the client
    // itself, before any request, and not from the asset having been deleted.
    const auto nothing = v1->UpdateAsset(site, id, std::nullopt, {}, {}, false, true, {}, false);
    EXPECT_TRUE(IsUnknownError(*nothing));
    EXPECT_TRUE(server.Requests().isEmpty());
}

// Replacing an asset's file keeps the asset and its address: the same folder
// and name are uploaded again with "overwrite_once".
TEST_F(DataApiAssets, FileReplaceKeepsTheAsset) {
    // The umlaut, the spaces and the nested folder all have to survive the upload unchanged.
    const int id = server.AddAsset(site, QStringLiteral("chärt one.png"), Png(10, 10, Qt::red),
                                   QStringLiteral("my img/2024"));
    const QString oldUrl = server.FindAsset(id)->Url;
    QTemporaryDir folder;
    // The local name differs from the asset's, so the name sent shows which of the two was used.
    const QString path = folder.filePath(QStringLiteral("edited-copy.png"));
    // Twice as wide as the stored picture, so the width of 20 below shows that the server took the
    // new content.
    const QByteArray edited = Png(20, 10, Qt::green);
    {
        // The file is closed at the end of this block, which writes out its buffer before the
        // upload reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(edited);
    }
    // The upload-path rules may name another folder; the asset's own place wins.
    const auto reply = v1->UpdateAsset(site, id, std::nullopt, path, QStringLiteral("uploads"),
                                       false, true, {}, false);
    ASSERT_TRUE(reply && reply->contains("id")) << reply.value_or(QJsonObject());
    EXPECT_EQ((*reply)["id"].toString(), QString::number(id));
    const auto stored = server.FindAsset(id);
    EXPECT_EQ(stored->Bytes, edited);
    EXPECT_EQ(stored->Url, oldUrl);
    EXPECT_EQ(stored->Width, 20);
    // A wrong folder or name would have added a second asset.
    EXPECT_EQ(server.Assets().size(), 1);
    const auto upload = Last();
    EXPECT_EQ(upload.Endpoint, QStringLiteral("/sites/%1/assets/upload").arg(site));
    EXPECT_EQ(upload.FindPart("overwrite_once")->Content, "1");
    EXPECT_EQ(upload.FindPart("path")->Content, "my img/2024");
    EXPECT_EQ(upload.FindPart("file")->FileName, QStringLiteral("chärt one.png"));
}

// When the asset or its site cannot be read, the asset's folder is unknown:
// nothing is uploaded, so no second asset appears in a guessed folder.
TEST_F(DataApiAssets, FileReplaceWithoutTheAssetsPlaceSendsNoFile) {
    const int id =
        server.AddAsset(site, QStringLiteral("a.png"), Png(1, 1, Qt::red), QStringLiteral("pics"));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("a.png"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Png(2, 2, Qt::blue));
    }
    // The "$" ends the match at the site id. Without it, requests below the site, such as those
    // for its assets, would match as well.
    const QString siteItself = QStringLiteral("/sites/%1$").arg(site);
    const QString theAsset = QStringLiteral("/assets/%1").arg(id);
    // The three rounds fail at different points: the site cannot be read, the site comes back
    // without content, and the asset itself is not found.
    for (const auto& [fault, match] : {std::pair{StandInServer::Fault::ServerError, siteItself},
                                       std::pair{StandInServer::Fault::EmptyObject, siteItself},
                                       std::pair{StandInServer::Fault::NotFoundPage, theAsset}}) {
        server.SetFault(fault, 1, match);
        const auto reply =
            v1->UpdateAsset(site, id, std::nullopt, path, {}, false, true, {}, false);
        ASSERT_TRUE(reply);
        EXPECT_TRUE(reply->contains("error")) << *reply;
        // The client keeps the same error it returned, so a caller can find it in either place.
        EXPECT_EQ(v1->LastErrorCode(), *reply);
    }
    // Counted after all three rounds, so none of them may have uploaded.
    EXPECT_EQ(server.Count("POST", QStringLiteral("/sites/%1/assets/upload").arg(site)), 0);
    EXPECT_EQ(server.Assets().size(), 1);
    EXPECT_EQ(server.FindAsset(id)->Bytes, Png(1, 1, Qt::red));
}

TEST_F(DataApiAssets, ServerRefusesWhatItDoesNotKnow) {
    const int id = server.AddAsset(site, QStringLiteral("x.png"), Png(1, 1, Qt::red));
    EXPECT_EQ(api->Get(QStringLiteral("/sites/%1/assets/image").arg(site), true)["error"]
                  .toObject()["code"]
                  .toInt(),
              404);
    // The asset exists, so the 404 is about the version: a plain Get stays on the client's v1,
    // which has no such address.
    EXPECT_EQ(v1->Get(QStringLiteral("/sites/%1/assets/%2").arg(site).arg(id), true)["error"]
                  .toObject()["code"]
                  .toInt(),
              404);

    // A multipart POST to an asset replaces nothing.
    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setRawHeader("Content-Disposition", "form-data; name=\"file\"; filename=\"x.png\"");
    part.setBody("new bytes");
    multipart->append(part);
    HttpExchangeRequest request;
    // The request is put together by hand and sent past the client, to see how the server itself
    // answers it.
    request.Url = QUrl(server.CGIPath() + StandInServer::Script() +
                       QStringLiteral("/v2/sites/%1/assets/%2").arg(site).arg(id));
    request.Method = "POST";
    // Has to come before AccessToken() is read below, so that there is a token to send.
    api->Authentication();
    request.Headers.append(
        {"X-MT-Authorization", "MTAuth accessToken=" + api->AccessToken().toUtf8()});
    request.Multipart = multipart;
    const HttpExchangeResult result = HttpExchange(std::move(request));
    EXPECT_EQ(result.Status, 404);
    // The status alone would not show that the stored file was left untouched.
    EXPECT_EQ(server.FindAsset(id)->Bytes, Png(1, 1, Qt::red));
}

} // namespace
