#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class DataApiClient;

// The upload's side of the records of unanswered writes
// (platform/UnansweredWrites.h). An upload whose answer never came may have
// made its asset: before the same file (name and size) goes to the same blog
// again, the asset is looked for on the server, among the assets of that
// name created since the first such upload, and one that is found stands
// for the upload instead of a second copy. Runs on the upload's thread.
namespace UploadRecords {

// What the earlier unanswered uploads of a file came to.
struct Earlier {
    std::optional<QJsonObject> Asset;   // found: it is the upload's reply
    std::optional<QJsonObject> Failure; // the look-up failed: nothing may go
    QStringList Records;                // their record files
};
// Looks for them on the server `client` reaches.
Earlier LookForEarlier(DataApiClient& client, int site, const QString& fileName, qint64 size);

// The newest asset of `items` (a list reply) that an upload of `fileName`
// at `since` may have made: that file name (or, renamed by the server, that
// label), created no earlier than `since` less a few minutes for the two
// clocks. None when there is none.
std::optional<QJsonObject> FindLostAsset(const QJsonArray& items, const QString& fileName,
                                         const QDateTime& since);

// Writes the record of an upload before it goes; its id, or none with the
// reason in `error`.
std::optional<QString> RecordUpload(const QString& server, int site, const QString& fileName,
                                    qint64 size, QString* error);

// One upload of the file `file`, sent as `fileName`, kept on record while
// its answer is out: the asset that an earlier unanswered upload of it made
// (Found), else the reply of `send` (none when no request could be made).
// A failed look-up or a record that cannot be written sends nothing.
struct Sent {
    std::optional<QJsonObject> Reply;
    bool Found = false;
    std::optional<QJsonObject> LookupFailure;
    QString RecordError; // the reason the record could not be written
};
Sent Upload(DataApiClient& client, int site, const QString& file, const QString& fileName,
            const std::function<std::optional<QJsonObject>()>& send);

// Whether the server may have made the asset although the reply is none of
// its answers: the connection closed or timed out, the answer was cut short
// or empty, or a page came that is no answer of the Data API's. The record
// stays for these.
bool MayHaveArrived(const QJsonObject& reply);
// Of these, the ones whose answer never came at all (no error page).
bool AnswerNeverCame(const QJsonObject& reply);

} // namespace UploadRecords
