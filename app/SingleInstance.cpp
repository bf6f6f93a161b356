#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() {
    if (mServer)
        mServer->close();
}

QString SingleInstance::ServerName() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QByteArray digest =
        QCryptographicHash::hash(config.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return QStringLiteral("vorn-%1-%2").arg(::getuid()).arg(QString::fromLatin1(digest));
}

bool SingleInstance::SendToRunning(const QStringList& files, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(ServerName());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QJsonObject message;
    message.insert(QStringLiteral("files"), QJsonArray::fromStringList(files));
    socket.write(QJsonDocument(message).toJson(QJsonDocument::Compact));
    socket.flush();
    socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

bool SingleInstance::Listen() {
    mServer = new QLocalServer(this);
    mServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(mServer, &QLocalServer::newConnection, this, &SingleInstance::Accept);
    if (mServer->listen(ServerName()))
        return true;
    // Nobody answered on the name (the caller tried first): a socket left by a
    // VORN that ended without closing it.
    QLocalServer::removeServer(ServerName());
    return mServer->listen(ServerName());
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
        auto* buffer = new QByteArray;
        connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
            buffer->append(socket->readAll());
            if (buffer->size() > kMaxMessage)
                socket->abort();
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer] {
            if (buffer->size() <= kMaxMessage)
                buffer->append(socket->readAll());
            // A message cut off at the cap is no hand-over either.
            const std::optional<QStringList> files = ParseHandOver(*buffer);
            delete buffer;
            socket->deleteLater();
            if (!files)
                return;
            if (files->isEmpty())
                emit ReopenRequested();
            else
                emit FilesReceived(*files);
        });
    }
}
