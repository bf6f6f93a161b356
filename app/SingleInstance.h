#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

#include <sys/types.h>

class QLocalServer;

// One VORN per user and settings folder, whatever the timing. The first launch
// listens on a local socket that only its own user may open; a later launch
// hands its files to it (or, without files, asks it to re-open) and ends
// once the running one has acknowledged them. A running VORN that does not
// acknowledge within a bound (stopped, or hung) is said to run without
// answering: when its socket has taken the whole message, the files wait
// there for it and the launch ends as one that handed them over (saying so);
// otherwise it ends with an error instead of losing its files in silence.
//
// Which launch is the first is settled by a lock beside the socket that the
// first holds for as long as it runs (the system lets it go when the process
// ends, however it ends): two launches at the same moment cannot both take it,
// and the one that does not waits until the other listens. A socket left by a
// VORN that ended is known by its free lock and taken over.
//
// The socket lives in a folder no other user can enter ($XDG_RUNTIME_DIR, or
// VORN's own 0700 caches folder), so no one else can take its name first;
// both ends also check that the other is the same user (SO_PEERCRED). Where no
// such folder can be had, or the other end is someone else, a launch starts on
// its own.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket's path: per user and per settings folder, so a test with its
    // own settings folder never meets a running VORN. Empty when there is no
    // private folder to put it in.
    static QString ServerName();

    // How long a second launch waits for the running VORN to acknowledge its
    // files: a running one answers within a few event-loop turns, and the
    // writer hears soon of one that does not. The files wait in its socket
    // either way, so a VORN still starting takes them when its loop runs.
    static constexpr int kAnswerMs = 1500;

    // What became of a hand-over.
    enum class Sent {
        NoOne,      // nothing of this user listens on the socket (or it closed unanswered)
        Taken,      // the running VORN has acknowledged the files
        Delivered,  // not acknowledged in time, but the socket holds the whole message
        Unanswered, // something listens but took neither the message whole nor answered
    };
    // A second launch: sends the files (absolute paths; empty for re-open) to
    // the running instance and waits up to `answerMs` for it to acknowledge
    // them. The wait turns an event loop of its own (before the program's own
    // runs, so nothing of the program runs inside it; a listener of the same
    // thread can answer).
    static Sent SendToRunning(const QStringList& files, int timeoutMs = 1000,
                              int answerMs = kAnswerMs);

    // The first launch: starts listening. False when the socket cannot be made.
    bool Listen();

    // The running VORN's end, once its event loop has ended: it stops
    // listening but keeps the settings folder's lock until the process ends
    // (the system lets it go then). A launch meanwhile finds no one to hand
    // its files to and the lock taken, waits as for a VORN that is starting,
    // and takes the folder over once this process has ended: there is never
    // a second VORN on one settings folder, also while the first still ends.
    void StopListeningUntilExit();

    // How a launch goes on after Claim.
    enum class Claimed {
        HandedOver,           // a VORN of this settings folder runs and has the files: end
        HandedOverUnanswered, // it does not answer now; its socket holds the files: end
        First,                // this launch is the one, and listens
        Alone,                // no private place for the socket: start without one
        NoAnswer,             // a VORN of this folder runs but does not answer: end
    };
    // Settles whether this launch is the one for its settings folder: hands the
    // files over to a running VORN, waiting up to `waitMs` for one that is
    // starting at this moment to listen and up to `AnswerWaitMs` for one that
    // listens to acknowledge, or takes the lock and listens.
    Claimed Claim(const QStringList& files, int waitMs = 30000);
    int AnswerWaitMs = kAnswerMs;
    // Tests: how long the first launch takes between claiming the folder and
    // listening (as on a slow machine); none by default.
    int ListenDelayMs = 0;

    // Tests: the user id both ends accept at the other end (this process's
    // own by default), so a peer of another user can be stood in for.
    static void SetOwnUserForTest(uid_t user);

    // The largest hand-over message taken: a list of paths is small.
    static constexpr qint64 kMaxMessage = 1 << 20;
    // The running VORN's acknowledgement, sent once it has a hand-over
    // message whole (a message ends with a line break).
    static constexpr char kTaken[] = "taken\n";
    // What a hand-over message asks: the files to open (none: re-open), or
    // nothing when the message is no hand-over (larger than kMaxMessage, not
    // a JSON object). Paths that are no text or empty are left out.
    static std::optional<QStringList> ParseHandOver(const QByteArray& message);

signals:
    // Files handed over by a second launch (absolute paths).
    void FilesReceived(const QStringList& files);
    // A second launch without files.
    void ReopenRequested();

private:
    void Accept();
    QLocalServer* mServer = nullptr;
    // The lock of the settings folder, held while this instance runs.
    int mLock = -1;
};
