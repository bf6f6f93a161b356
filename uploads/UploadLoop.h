#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "uploads/UploadRecords.h"

#include <optional>

class DataApiClient;

// The second pass of an upload run: one queued file at a time goes to the
// server as a new asset, and its reply becomes a result record or error
// lines. Runs on any thread (the client is safe from two threads).
namespace UploadLoop {

// The texts the lines are made of (taken on the main thread).
struct Texts {
    QString ErrorUploading; // "An Error Occurred while uploading [_1]."
    QString NoAsset;        // the reply held neither an asset nor an error
    QString Address;        // "[_1] was uploaded, but its address does not answer: [_2]"
    QString Unreadable;     // no request could be made from the file
    QString Renamed;        // "[_1] is on the server as [_2], since a file of that name ..."
    QString StoredAs;       // "[_1] is on the server as [_2]: ... under another name."
    QString Unanswered;     // "[_1] may have been uploaded: [_2] ..." (the answer never came)
    QString LookupFailed;   // "[_1] was not uploaded: ...: [_2]" (the look-up before it failed)
    QString Found;          // "[_1] was on the server already: ..." (taken instead of sent)
    QString Candidates;     // "[_1] was sent anew: ... [_2]" (more than one could be the lost one)
};

// What became of one file.
enum class Result {
    Sent,           // it went up now
    Found,          // an earlier upload whose answer never came had put it there
    MayHaveArrived, // sent, but the answer never came
    NotSent,        // missing, refused, unreadable, or not sent for want of a record
};

struct FileOutcome {
    Result Kind = Result::NotSent;
    // The record kept in App::UploadResults: the reply with "localpath" (and
    // "original" for a thumbnail), as JSON text.
    std::optional<QString> Record;
    QStringList Lines; // error lines for the report
    // Sentences for the completion: "<Found>" for an asset taken instead of
    // sent; "<Renamed>" naming both names when the server kept the file under
    // another one and it is known why (RenamedForTakenName), else "<StoredAs>".
    QStringList Notes;
};

struct Upload {
    qint32 SiteID = 0;
    QString File;
    QString UploadPath;
    bool AutoRename = false;
    bool Normalize = false;
};

// Uploads one file and judges the reply:
// - a missing file: "<ErrorUploading>\n", nothing sent;
// - a reply with "url": the record; when the address did not answer, the
//   record is kept and one line says so (the file is not sent twice);
// - a reply with an error code: "<ErrorUploading> : <code> : <message>";
// - any other reply: "<ErrorUploading> : <NoAsset>";
// - no request at all (the file cannot be read): "<ErrorUploading> : <Unreadable>";
// - no answer (the server may have made the asset): "<Unanswered>";
// - an earlier upload of the file got no answer: the asset it made is used
//   (UploadRecords.h), with the note "<Found>"; more than one that could be
//   it: "<Candidates>", and the file is sent; a failed look-up for it:
//   "<LookupFailed>", nothing sent.
// Lines that go on after "<ErrorUploading>" take it without its full stop.
FileOutcome UploadOne(DataApiClient& client, const Upload& upload, const QJsonObject& thumbnailMap,
                      const Texts& texts);

// The error line of a reply with an "error" object that has a "code"
// ("<ErrorUploading> : <code> : <message>", or "<ErrorUploading> : <network
// failure>" when the server was never reached), else empty.
QString RefusalLine(const QString& errorUploading, const QString& name, const QJsonObject& reply);

// Whether `kept` is the name the server gives a file when one of the name
// sent is there already and auto-renaming was asked for: 40 hexadecimal
// digits (a SHA-1) with the extension of the name sent.
bool RenamedForTakenName(const QString& sent, const QString& kept, bool autoRename);

// The line of an upload that was not sent (UploadRecords::Upload): its
// look-up failed or its record could not be written; empty otherwise.
QString UnsentLine(const UploadRecords::Sent& sent, const QString& name, const Texts& texts);

// "<ErrorUploading> : <reason>", the first without its full stop.
QString FailedLine(const QString& errorUploading, const QString& name, const QString& reason);

// The first "[_1]" and then the first "[_2]" of a text replaced.
QString Filled(QString text, const QString& first, const QString& second = QString());

} // namespace UploadLoop
