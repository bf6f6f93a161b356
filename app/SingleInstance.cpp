#include "app/SingleInstance.h"

#include "settings/FileHelpers.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Who the socket's other end may be: this user alone.
uid_t gOwnUser = ::geteuid();

// True when `path` is a folder (not a link to one) of this user that no
// one else may enter or list.
bool IsPrivateFolder(const QByteArray& path) {
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// The folder the socket lives in: the session's runtime folder where it is
// private, else VORN's own caches folder (0700, in the user's home, where no
// other user can make anything first; the shared temporary folder is no such
// place). Empty when neither can be had.
QString SocketFolder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && runtime.startsWith('/') && IsPrivateFolder(runtime))
        return QFile::decodeName(runtime);
    QString own;
    try {
        own = SettingsStore::CacheFolder();
    } catch (const SettingsStore::SettingsError&) {
        return QString();
    }
    return IsPrivateFolder(QFile::encodeName(own)) ? own : QString();
}

// Takes the lock file's lock without waiting: the descriptor that holds it, or
// -1 when another process holds it (or it cannot be had at all: `busy` says
// which).
int TakeLock(const QString& path, bool* busy) {
    *busy = false;
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC,
                                  S_IRUSR | S_IWUSR);
    if (descriptor < 0)
        return -1;
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
        return descriptor;
    *busy = errno == EWOULDBLOCK;
    ::close(descriptor);
    return -1;
}

// The user at the other end of a connected local socket.
bool PeerIsOwnUser(qintptr descriptor) {
    struct ucred peer {};
    socklen_t length = sizeof peer;
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
        length != sizeof peer)
        return false;
    return peer.uid == gOwnUser;
}

} // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() {
    if (mServer)
        mServer->close();
    if (mLock >= 0)
        ::close(mLock);
}

void SingleInstance::StopListeningUntilExit() {
    if (mServer)
        mServer->close();
    // Left open on purpose: the process's end closes it, and only that lets
    // the lock go.
    mLock = -1;
}

SingleInstance::Claimed SingleInstance::Claim(const QStringList& files, int waitMs) {
    const QString name = ServerName();
    if (name.isEmpty())
        return Claimed::Alone;
    QDeadlineTimer deadline(waitMs);
    for (;;) {
        switch (SendToRunning(files, 1000, AnswerWaitMs)) {
        case Sent::Taken:
            return Claimed::HandedOver;
        case Sent::Delivered:
            return Claimed::HandedOverUnanswered;
        case Sent::Unanswered:
            return Claimed::NoAnswer;
        case Sent::NoOne:
            break;
        }
        bool busy = false;
        mLock = TakeLock(name + QStringLiteral(".lock"), &busy);
        if (mLock >= 0) {
            if (ListenDelayMs > 0)
                QThread::msleep(ulong(ListenDelayMs));
            return Listen() ? Claimed::First : Claimed::Alone;
        }
        // No lock to be had at all: nothing can tell two launches apart.
        if (!busy)
            return Listen() ? Claimed::First : Claimed::Alone;
        // Another launch holds it and is about to listen (or is too busy to
        // answer): ask it again in a moment.
        if (deadline.hasExpired())
            return Claimed::NoAnswer;
        QThread::msleep(50);
    }
}

QString SingleInstance::ServerName() {
    const QString folder = SocketFolder();
    if (folder.isEmpty())
        return QString();
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QByteArray digest =
        QCryptographicHash::hash(config.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return folder + QStringLiteral("/vorn-%1").arg(QString::fromLatin1(digest));
}

void SingleInstance::SetOwnUserForTest(uid_t user) {
    gOwnUser = user;
}

SingleInstance::Sent SingleInstance::SendToRunning(const QStringList& files, int timeoutMs,
                                                   int answerMs) {
    const QString name = ServerName();
    if (name.isEmpty())
        return Sent::NoOne;
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
        return Sent::NoOne;
    // The paths go to no one but a VORN of this user.
    if (!PeerIsOwnUser(socket.socketDescriptor())) {
        socket.abort();
        return Sent::NoOne;
    }
    // A stopped VORN's socket still takes the connection and the message (the
    // system holds them for it): only its acknowledgement says it has them.
    QJsonObject message;
    message.insert(QStringLiteral("files"), QJsonArray::fromStringList(files));
    QByteArray answer;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QLocalSocket::readyRead, &loop, [&] {
        answer.append(socket.read(64));
        if (answer.contains('\n') || answer.size() >= 64)
            loop.quit();
    });
    QObject::connect(&socket, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
    socket.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
    socket.flush();
    deadline.start(answerMs);
    // Also what the system has not yet taken into the socket goes out while
    // the loop waits for the answer.
    if (socket.state() == QLocalSocket::ConnectedState)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    answer.append(socket.read(64));
    const bool whole = socket.bytesToWrite() == 0;
    // Closed without an answer: a VORN that stopped listening as it ended
    // (its pending connections go with the socket), which has not taken the
    // files and never will; not one that is stopped, whose connection stays.
    const bool closed = socket.state() != QLocalSocket::ConnectedState;
    socket.abort();
    if (answer.startsWith(kTaken))
        return Sent::Taken;
    if (closed && answer.isEmpty())
        return Sent::NoOne;
    // A stopped VORN reads its socket when it runs on: a message whole there
    // is one it takes then.
    return whole && !closed ? Sent::Delivered : Sent::Unanswered;
}

bool SingleInstance::Listen() {
    const QString name = ServerName();
    if (name.isEmpty())
        return false;
    mServer = new QLocalServer(this);
    mServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(mServer, &QLocalServer::newConnection, this, &SingleInstance::Accept);
    if (mServer->listen(name))
        return true;
    // Nobody answered on the name (the caller tried first): a socket left by a
    // VORN that ended without closing it, in a folder only this user reaches.
    QLocalServer::removeServer(name);
    return mServer->listen(name);
}

std::optional<QStringList> SingleInstance::ParseHandOver(const QByteArray& message) {
    if (message.size() > kMaxMessage)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(message);
    if (!document.isObject())
        return std::nullopt;
    QStringList files;
    for (const QJsonValue& value : document.object().value(QStringLiteral("files")).toArray())
        if (value.isString() && !value.toString().isEmpty())
            files.append(value.toString());
    return files;
}

void SingleInstance::Accept() {
    while (QLocalSocket* socket = mServer->nextPendingConnection()) {
        // Only this user may hand files over.
        if (!PeerIsOwnUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The message so far; null once it has been taken (or refused).
        auto buffer = std::make_shared<std::optional<QByteArray>>(QByteArray());
        // Takes the message up to its line break (or, from a sender that ends
        // it by closing, all of it), acknowledges it, then acts on it.
        const auto take = [this, socket, buffer](bool closed) {
            if (!*buffer)
                return;
            QByteArray& read = **buffer;
            const qsizetype end = read.indexOf('\n');
            if (end < 0 && !closed) {
                // A message cut off at the cap is no hand-over either.
                if (read.size() > kMaxMessage) {
                    buffer->reset();
                    socket->abort();
                }
                return;
            }
            const std::optional<QStringList> files = ParseHandOver(end < 0 ? read : read.left(end));
            buffer->reset();
            if (!files) {
                socket->abort();
                return;
            }
            // The sender waits for this before it ends: the files are here.
            if (socket->state() == QLocalSocket::ConnectedState) {
                socket->write(kTaken);
                socket->flush();
                socket->disconnectFromServer();
            }
            if (files->isEmpty())
                emit ReopenRequested();
            else
                emit FilesReceived(*files);
        };
        connect(socket, &QLocalSocket::readyRead, this, [socket, buffer, take] {
            if (!*buffer) {
                socket->readAll();
                return;
            }
            // At most the cap and its line break are kept.
            (*buffer)->append(socket->read(kMaxMessage + 2 - (*buffer)->size()));
            take(false);
        });
        connect(socket, &QLocalSocket::disconnected, this, [socket, buffer, take] {
            if (*buffer && (*buffer)->size() <= kMaxMessage + 1)
                (*buffer)->append(socket->read(kMaxMessage + 2 - (*buffer)->size()));
            take(true);
            socket->deleteLater();
        });
    }
}
