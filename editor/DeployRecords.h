#pragma once

#include "editor/Deploy.h"
#include "platform/UnansweredWrites.h"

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

// The earlier creates of the entry about to be created: those the editor
// knows (`known`) and those on disk for the same document, or the same
// title in the same blog, whichever editor or run of VORN sent them. A
// create whose answer never came is looked for by its title on the server
// about to receive the new create, whatever address it went to; one whose
// answer came ("made as entry N") only on its own server and blog, by its
// id, since the id means nothing elsewhere.
struct Earlier {
    std::optional<Deploy::LostCreate> Lost; // the titles to look for
    QList<int> Made;                        // the entries to look for by id
    // The records of `server` among them: its answer (found, or not there)
    // settles them. Those of other servers are looked for here by title but
    // not listed: nothing this server holds or lacks, and no answer of the
    // writer's about an entry found here, settles them.
    QStringList Records;
    bool Any() const { return Lost.has_value() || !Made.isEmpty(); }
};
Earlier EarlierCreates(const std::optional<Deploy::LostCreate>& known, const QString& server,
                       int blog, const QString& title, const QString& document);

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
// The same for all the earlier creates: the titles, then each entry made
// (an entry the server says is not there was deleted: nothing of it is found).
LookUp LookForCreates(DataApiClient& client, int blog, const Earlier& earlier);

// Writes the record of a create before it goes; its id, or none with the
// reason in `error`.
std::optional<QString> RecordCreate(const QString& server, int blog, const QString& title,
                                    const QString& document, QString* error);

// A create on the deploy's worker, its steps in order: the earlier creates
// looked for, the sign-in, the create's record, the create. Nothing goes
// while a step before it failed, and only the create itself may have made an
// entry: a sign-in that failed or went unanswered made nothing, so no
// record of it is written, and one that renews the token inside the create
// (a server whose tokens do not last) and fails takes the create's record
// away again.
struct CreateOrder {
    std::optional<Deploy::LostCreate> Known; // the editor's own unanswered creates
    QString Server;                          // the Data API address it goes to
    int Blog = 0;
    QString Document; // the document it is deployed from; empty when none
};
struct CreateOutcome {
    enum class Step { Sent, LookUpFailed, Found, SignInFailed, NotRecorded };
    Step Stopped = Step::Sent;
    // Sent: the create's reply. LookUpFailed, SignInFailed: the failure.
    QJsonObject Reply;
    QList<QJsonObject> Found; // Found: what the earlier creates made
    // Found: the entries whose create was answered (their records name
    // them), as against those found by the title of a create never answered.
    QList<int> Made;
    QString Reason; // NotRecorded: why, in the system's words
    // Sent: the earlier records of this server, settled once the create is
    // taken. Found: those of this server, settled by the writer's answer.
    QStringList Records;
    std::optional<UnansweredWrites::Record> Record; // Sent: the create's own
};
CreateOutcome Create(DataApiClient& client, const CreateOrder& order, QJsonObject* sent);

// Why a create was not sent, for the "not deployed" message: the look-up,
// the sign-in or the record that stopped it.
QString NotSentDetail(const CreateOutcome& outcome);

// The answer of a create came: its record turns into "made as entry
// `entry`" and stays until the editor's document holds that id or the editor
// closes, so that a deploy of the document meanwhile (after a kill too)
// updates that entry or asks. Empty when it was written; otherwise the line
// the deploy's report adds, with the system's reason: the record then stays
// as it was, a create whose answer is unknown, which the next deploy looks
// for by its title.
QString MarkMade(UnansweredWrites::Record& record, qint64 entry);
// Whether a save settles the record of an entry made: the document written
// (an entry document; Markdown keeps no id) holds that entry's id.
bool SaveHoldsMade(const UnansweredWrites::Record& made, bool entryDocument, qint64 savedEntry);

// What is known after a request whose answer never came: whether the server
// may have done what was asked: the connection closed or timed out before
// the answer, the answer was cut short, empty or held no entry VORN could
// read, or a gateway answered with its own page (502, 503, 504), which says
// nothing of what the server behind it did. False for an answer (any other
// error page too), a refused connection and an unknown host.
bool MayHaveArrived(const QJsonObject& reply);
// The explanation for such a reply: how the answer was lost (the connection
// closed, timed out, the answer was cut short or was a gateway's page) and
// that VORN looks on the server before it sends again. `looksFor` is the
// sentence that says what it looks for.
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
