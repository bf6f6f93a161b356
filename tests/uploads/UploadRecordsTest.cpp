// Which asset of a list an upload whose answer never came may have made.

#include "uploads/UploadRecords.h"

#include "tests/support/Printers.h"

#include <QJsonArray>
#include <QJsonObject>

#include <tuple>

#include <gtest/gtest.h>

namespace {

const QString kHashed = QStringLiteral("0123456789abcdef0123456789abcdef01234567.png");

// An asset of site 3 by user 12 in its folder "images", 200 bytes of 40 x 20
// pixels, made at 10:00 in the site's clock.
QJsonObject Asset(const QString& name, int id = 1) {
    return QJsonObject{{"id", id},
                       {"blog", QJsonObject{{"id", "3"}}},
                       {"createdBy", QJsonObject{{"id", "12"}}},
                       {"file_name", name},
                       {"url", "https://example.com/site3/images/" + name},
                       {"label", name},
                       {"meta", QJsonObject{{"fileSize", 200}, {"width", 40}, {"height", 20}}},
                       {"createdDate", "2026-12-28T10:00:00+09:00"}};
}

UploadRecords::Wanted Photo() {
    UploadRecords::Wanted wanted;
    wanted.Site = 3;
    wanted.Author = 12;
    wanted.Name = QStringLiteral("photo.png");
    wanted.AutoRename = true;
    wanted.Size = 200;
    wanted.Since = QDateTime::fromString(QStringLiteral("2026-12-28T00:59:00Z"), Qt::ISODate);
    wanted.Directory = QStringLiteral("/site3/images/");
    return wanted;
}

TEST(UploadRecords, OnlyAnAssetTheUploadCouldHaveMadeIsFound) {
    struct Case {
        const char* Name;
        QString Key; // the member changed ("" for none)
        QJsonValue Value;
        bool Found;
    };
    const QJsonValue none(QJsonValue::Undefined);
    for (const Case& c : {
             Case{"its own", {}, {}, true},
             Case{"another author's", "createdBy", QJsonObject{{"id", 13}}, false},
             Case{"of no known author (version 1)", "createdBy", none, false},
             Case{"of another size", "meta", QJsonObject{{"fileSize", 201}, {"width", 40}}, false},
             Case{"of no known size", "meta", none, false},
             Case{"of another blog", "blog", QJsonObject{{"id", 4}}, false},
             Case{"of another name", "file_name", "photo2.png", false},
             Case{"labelled with the name only", "file_name", "other.png", false},
             Case{"in another folder", "url", "https://example.com/site3/other/photo.png", false},
             Case{"in a folder below", "url", "https://example.com/site3/images/a/photo.png",
                  false},
             Case{"at the site's root", "url", "https://example.com/site3/photo.png", false},
             Case{"of no known address", "url", none, false},
             Case{"the hashed name of a taken one", "file_name", kHashed, true},
             Case{"a hashed name of another ending", "file_name",
                  QString(kHashed).replace(".png", ".gif"), false},
             Case{"made long before the upload", "createdDate", "2026-12-28T09:50:00+09:00", false},
             Case{"made a little before (the clocks differ)", "createdDate",
                  "2026-12-28T09:57:00+09:00", true},
         }) {
        QJsonObject asset = Asset(QStringLiteral("photo.png"));
        if (!c.Key.isEmpty()) {
            asset.remove(c.Key);
            if (!c.Value.isUndefined())
                asset.insert(c.Key, c.Value);
        }
        EXPECT_EQ(UploadRecords::FindLostAssets(QJsonArray{asset}, Photo()).size(), c.Found ? 1 : 0)
            << c.Name;
    }
    // A picture is known by its pixels, which the server keeps when it writes
    // the file anew, either way round.
    UploadRecords::Wanted picture = Photo();
    picture.Pixels = QSize(40, 20);
    for (const auto& [name, meta, found] :
         {std::tuple{"written anew", QJsonObject{{"fileSize", 999}, {"width", 40}, {"height", 20}},
                     true},
          std::tuple{"turned upright", QJsonObject{{"width", 20}, {"height", 40}}, true},
          std::tuple{"of other pixels",
                     QJsonObject{{"fileSize", 200}, {"width", 41}, {"height", 20}}, false},
          std::tuple{"of no known pixels", QJsonObject{{"fileSize", 200}}, false}}) {
        QJsonObject asset = Asset(QStringLiteral("photo.png"));
        asset.insert("meta", meta);
        EXPECT_EQ(UploadRecords::FindLostAssets(QJsonArray{asset}, picture).size(), found ? 1 : 0)
            << name;
    }
    // A hashed name counts only where the upload asked for a taken name to be renamed.
    UploadRecords::Wanted kept = Photo();
    kept.AutoRename = false;
    EXPECT_TRUE(UploadRecords::FindLostAssets(QJsonArray{Asset(kHashed)}, kept).isEmpty());
    // A record that names no folder (written before folders were kept) takes any.
    UploadRecords::Wanted anywhere = Photo();
    anywhere.Directory.clear();
    QJsonObject elsewhere = Asset(QStringLiteral("photo.png"));
    elsewhere.insert("url", "https://example.com/site3/other/photo.png");
    EXPECT_EQ(UploadRecords::FindLostAssets(QJsonArray{elsewhere}, anywhere).size(), 1);
}

// Where more than one asset could be the lost one (the name sent and a
// hashed one), all of them are found: which one it is cannot be told.
TEST(UploadRecords, EveryAssetThatCouldBeTheLostOneIsFound) {
    QJsonObject newer = Asset(kHashed, 2);
    newer.insert("createdDate", "2026-12-28T10:05:00+09:00");
    const QList<QJsonObject> found =
        UploadRecords::FindLostAssets({Asset("photo.png", 1), newer}, Photo());
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found.at(0).value("id").toInt(), 1);
    EXPECT_EQ(found.at(1).value("id").toInt(), 2);
    // The folder of an upload path, as the server files it.
    for (const auto& [path, folder] :
         {std::pair{"", ""}, std::pair{"/", ""}, std::pair{"images/", "images"},
          std::pair{"/images//2026/", "images/2026"}})
        EXPECT_EQ(UploadRecords::FolderOf(QString::fromUtf8(path)), QString::fromUtf8(folder))
            << path;
    // The server keeps only the last part of a name with backslashes.
    EXPECT_EQ(UploadRecords::StoredName(QStringLiteral("a\\b\\photo.png")), "photo.png");
    EXPECT_EQ(UploadRecords::StoredName(QStringLiteral("photo.png")), "photo.png");
}

} // namespace
