#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class DataApiClient;

// The upload's side of the records of unanswered writes
// (platform/UnansweredWrites.h). An upload whose answer never came may have
// made its asset: before the same file (name and size) goes to the same blog
// of the same server again, the asset is looked for there, and one that is
// found stands for the upload instead of a second copy. Only an asset that
// upload could have made counts: made by the same user, of the same size, in
// the folder the upload named, under the name the server keeps for the name
// sent (or, where the upload asked the server to rename a taken name, the
// hashed name it gives then), created since the first such upload. Where more
// than one asset could be it, none is taken: the file goes anew and the
// upload names them. A record is settled only by its own server and its own
// folder: a record of another server, another user or another folder is
// neither looked for nor removed here. Runs on the upload's thread.
namespace UploadRecords {

// The name the server keeps for a file sent as `sentName`: the server reads
// a backslash as a folder separator and keeps only the last part.
QString StoredName(const QString& sentName);

// The folder an upload path names, as the server files it: its parts
// without empty ones ("/images//2026/" is "images/2026").
QString FolderOf(const QString& uploadPath);

// What an asset that an unanswered upload made looks like.
struct Wanted {
    int Site = 0;
    qint64 Author = 0;       // the signed-in user's id on the server
    QString Name;            // the name the server keeps (StoredName)
    bool AutoRename = false; // a hashed name of the same extension counts too
    qint64 Size = 0;         // bytes
    // A picture's pixel size: the server may write a picture anew (its
    // quality setting, its orientation), so its size in bytes there is not the
    // file's, but its pixel size is, either way round. None for other files.
    std::optional<QSize> Pixels;
    QDateTime Since; // the first such upload went then
    // The path of the address of the folder it went to ("/site1/images/");
    // empty: any folder (records written before their folder was kept).
    QString Directory;
};

// Every asset of `items` (a list reply) that such an upload may have made, in
// the list's order: of that site, created by that author, of that size
// ("meta" "fileSize", or for a picture "width" and "height"), whose address
// lies in that folder, under that name (or the hashed one), created no
// earlier than `Since` less a few minutes for the two clocks. An asset that
// lacks one of these facts is none of them.
QList<QJsonObject> FindLostAssets(const QJsonArray& items, const Wanted& wanted);

// What the earlier unanswered uploads of a file came to.
struct Earlier {
    std::optional<QJsonObject> Asset;   // found: it is the upload's reply
    QStringList Candidates;             // the addresses of more than one that could be it
    std::optional<QJsonObject> Failure; // the look-up failed: nothing may go
    QStringList Records;                // their record files
};
// Looks on the server `client` reaches for what its own earlier uploads of
// the file `file`, sent as `fileName` into `uploadPath` (records of that
// server and user, this blog, folder, name and size), made. The file itself
// is read (a picture's upright size) only when there are such records.
Earlier LookForEarlier(DataApiClient& client, int site, const QString& file,
                       const QString& fileName, const QString& uploadPath, qint64 size);

// Writes the record of an upload through `client` before it goes; its id,
// or none with the reason in `error`.
std::optional<QString> RecordUpload(const DataApiClient& client, int site, const QString& fileName,
                                    const QString& uploadPath, qint64 size, bool autoRename,
                                    QString* error);

// One upload of the file `file`, sent as `fileName` into `uploadPath`
// (auto-renamed by the server when `autoRename`), kept on record while its
// answer is out: the asset that an earlier unanswered upload of it made
// (Found), else the reply of `send` (none when no request could be made). A
// failed look-up or a record that cannot be written sends nothing.
struct Sent {
    std::optional<QJsonObject> Reply;
    bool Found = false;
    // More than one asset could be what an earlier upload made: their
    // addresses. None was taken; the file was sent.
    QStringList Candidates;
    std::optional<QJsonObject> LookupFailure;
    QString RecordError; // the reason the record could not be written
};
Sent Upload(DataApiClient& client, int site, const QString& file, const QString& fileName,
            const QString& uploadPath, bool autoRename,
            const std::function<std::optional<QJsonObject>()>& send);

// Whether the server may have made the asset although the reply is none of
// its answers: the connection closed or timed out, the answer was cut short
// or empty, or a page came that is no answer of the Data API's. The record
// stays for these.
bool MayHaveArrived(const QJsonObject& reply);
// Of these, the ones whose answer never came at all (no error page).
bool AnswerNeverCame(const QJsonObject& reply);

} // namespace UploadRecords
