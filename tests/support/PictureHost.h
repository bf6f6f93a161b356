#pragma once

#include "tests/support/TestPictures.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

// A host of pictures on loopback that is slow as a host on a train or behind
// a captive portal is: it takes every request and never answers, or answers
// each one with a small PNG only after a while (header only: for the tests and
// benchmarks of pages with pictures).
class PictureHost : public QTcpServer {
public:
    // answerAfterMs < 0: never answers.
    explicit PictureHost(int answerAfterMs = -1) : mAnswerAfterMs(answerAfterMs) {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection())
                Take(socket);
        });
    }

    ~PictureHost() override {
        for (QTcpSocket* socket : findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly)) {
            socket->disconnect();
            delete socket;
        }
    }

    // The address of picture `n` on this host.
    QString Address(int n) const {
        return QStringLiteral("http://127.0.0.1:%1/img/%2.png").arg(serverPort()).arg(n);
    }
    // How many requests came in.
    int Requests() const { return mRequests; }

private:
    void Take(QTcpSocket* socket) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            QByteArray& seen = mSeen[socket];
            seen += socket->readAll();
            // Requests on one connection come one after another.
            qsizetype end;
            while ((end = seen.indexOf("\r\n\r\n")) >= 0) {
                seen.remove(0, end + 4);
                ++mRequests;
                if (mAnswerAfterMs >= 0)
                    QTimer::singleShot(mAnswerAfterMs, socket,
                                       [socket] { socket->write(Answer()); });
            }
        });
        connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            mSeen.remove(socket);
            socket->deleteLater();
        });
    }

    static QByteArray Answer() {
        const QByteArray png = TestPictures::Png(8, 6, QColor(200, 60, 20));
        return "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nCache-Control: no-store\r\n"
               "Content-Length: " +
               QByteArray::number(png.size()) + "\r\n\r\n" + png;
    }

    int mAnswerAfterMs;
    int mRequests = 0;
    QHash<QTcpSocket*, QByteArray> mSeen;
};
