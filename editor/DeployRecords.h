#pragma once

#include "editor/Deploy.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class DataApiClient;

// The deploy's side of the records of unanswered creates
// (platform/UnansweredWrites.h): which earlier creates the next create of an
// entry looks for, the look-up itself, the record of a create before it goes,
// and the words for an answer that never came. All of it but the texts runs
// on the deploy's worker thread.
namespace DeployRecords {

// The earlier creates of the entry about to be created whose answer never
// came: those the editor knows (`known`) and those on disk for the same
// document, or the same title in the same blog, whichever editor or run of
// VORN sent them. `Records` names the files among them.
struct Earlier {
    std::optional<Deploy::LostCreate> Lost;
    QStringList Records;
};
Earlier EarlierCreates(const std::optional<Deploy::LostCreate>& known, int blog,
                       const QString& title, const QString& document);

// What the look-up on the server came to: the entries the earlier creates
// may have made (newest first, each once), or the failure of the look-up
// itself. A failed look-up is never "nothing found": the create must not go.
struct LookUp {
    QList<QJsonObject> Found;
    std::optional<QJsonObject> Failure;
};
// Asks `client`, the server about to receive the create, whatever server the
// records name: the signed-in user, then each title's newest entries.
LookUp LookForCreates(DataApiClient& client, int blog, const Deploy::LostCreate& lost);

// Writes the record of a create before it goes; its id, or none with the
// reason in `error`.
std::optional<QString> RecordCreate(const QString& server, int blog, const QString& title,
                                    const QString& document, QString* error);

// What is known after a request whose answer never came: whether the server
// may have done what was asked: the connection closed or timed out before
// the answer, or the answer was cut short or empty. False for an answer (an
// error page too), a refused connection and an unknown host.
bool MayHaveArrived(const QJsonObject& reply);
// The explanation for such a reply: how the answer was lost (the connection
// closed, timed out or the answer was cut short) and that VORN looks on the
// server before it sends again. `looksFor` is the sentence that says what
// it looks for.
QString UnansweredDetail(const QJsonObject& reply, const QString& looksFor);

// At start: looks for what the creates left on record from an earlier run
// may have made, on the server of the application's settings (off the GUI
// thread), and only for the records that name that server: those of another
// server are neither looked up (none of their titles goes anywhere) nor
// removed. The records of one entry (the same blog, and the same document or
// title) are looked up together. What was found is said in one box for the
// entry, with the times in the blog's clock and its zone, and only once: its
// records are marked as said and stay, so the next deploy of it asks what to
// do; the records of an entry its server does not have are removed; those
// whose look-up failed stay as they are. A create whose answer came (its
// entry known) is left to the deploy.
void LookAtStart();

} // namespace DeployRecords
