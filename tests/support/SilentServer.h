#pragma once

#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <vector>

// A server on 127.0.0.1 that takes every connection and never answers (a
// server that hangs), for tests of what ends a wait on one. It takes the
// connections in the event loop of the thread that made it.
class SilentServer {
public:
    SilentServer() {
        mServer.listen(QHostAddress::LocalHost);
        QObject::connect(&mServer, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = mServer.nextPendingConnection())
                mHeld.push_back(socket);
        });
    }
    // Its address, with `path`.
    QUrl Url(const QString& path = QStringLiteral("/")) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(mServer.serverPort()).arg(path));
    }
    // The connections it has taken.
    int Connections() const { return int(mHeld.size()); }

private:
    QTcpServer mServer;
    std::vector<QTcpSocket*> mHeld; // children of the server
};
