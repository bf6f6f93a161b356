// Which asset of a list an upload whose answer never came may have made.

#include "uploads/UploadRecords.h"

#include "tests/support/Printers.h"

#include <QJsonArray>
#include <QJsonObject>

#include <tuple>

#include <gtest/gtest.h>

namespace {

const QString kHashed = QStringLiteral("0123456789abcdef0123456789abcdef01234567.png");

// An asset of site 3 by user 12, 200 bytes of 40 x 20 pixels, made at 10:00
// in the site's clock.
QJsonObject Asset(const QString& name, int id = 1) {
    return QJsonObject{{"id", id},
                       {"blog", QJsonObject{{"id", "3"}}},
                       {"createdBy", QJsonObject{{"id", "12"}}},
                       {"file_name", name},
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
        EXPECT_EQ(UploadRecords::FindLostAsset(QJsonArray{asset}, Photo()).has_value(), c.Found)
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
        EXPECT_EQ(UploadRecords::FindLostAsset(QJsonArray{asset}, picture).has_value(), found)
            << name;
    }
    // A hashed name counts only where the upload asked for a taken name to be renamed.
    UploadRecords::Wanted kept = Photo();
    kept.AutoRename = false;
    EXPECT_FALSE(UploadRecords::FindLostAsset(QJsonArray{Asset(kHashed)}, kept));
}

TEST(UploadRecords, TheNameSentComesBeforeAHashedOne) {
    QJsonObject newer = Asset(kHashed, 2);
    newer.insert("createdDate", "2026-12-28T10:05:00+09:00");
    const std::optional<QJsonObject> found =
        UploadRecords::FindLostAsset({Asset("photo.png", 1), newer}, Photo());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->value("id").toInt(), 1);
    // The server keeps only the last part of a name with backslashes.
    EXPECT_EQ(UploadRecords::StoredName(QStringLiteral("a\\b\\photo.png")), "photo.png");
    EXPECT_EQ(UploadRecords::StoredName(QStringLiteral("photo.png")), "photo.png");
}

} // namespace
