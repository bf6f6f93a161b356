/*
 * Gives the client's tests a common fixture: a local server with one account and one site, and a
 * client already set up to sign in to it. Tests make calls through api or a client from
 * MakeClient, then read what the server recorded.
 */
#pragma once

#include "dataapi/DataApiClient.h"
#include "tests/support/Printers.h"
#include "tests/support/StandInServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

// The code must be the text "500", not the number, and "error" the reply's only key. Further keys
// inside it, such as "network" or "status", are allowed.
inline bool IsUnknownError(const QJsonObject& reply) {
    const QJsonObject error = reply.value(QStringLiteral("error")).toObject();
    return reply.size() == 1 && error.value(QStringLiteral("code")) == QStringLiteral("500") &&
           error.value(QStringLiteral("message")) == QStringLiteral("Unknown");
}

// A stand-in server with one account and one site, and a client for it.
class DataApiTest : public ::testing::Test {
protected:
    // Must stay the first member: user, site and api are initialised from it in this order, and it
    // is destroyed after the client.
    StandInServer server;
    const int user = server.AddUser(QStringLiteral("melody"), QStringLiteral("s3cr+t&=é"));
    const int site = server.AddSite(QStringLiteral("Blog"));
    std::unique_ptr<DataApiClient> api = MakeClient(QStringLiteral("v2"));

    std::unique_ptr<DataApiClient> MakeClient(const QString& version) {
        auto client = std::make_unique<DataApiClient>();
        client->CGIPath = server.CGIPath();
        client->UserName = QStringLiteral("melody");
        // Must equal the password given to AddUser; its "+", "&", "=" and "é" also test the form
        // encoding at each sign-in.
        client->Password = QStringLiteral("s3cr+t&=é");
        client->APIVersion = version;
        return client;
    }

    QString Base(const QString& version = QStringLiteral("v2")) const {
        return QStringLiteral("/cgi-bin/mt/mt-data-api.cgi/") + version;
    }
    // Returns a copy, which later requests don't change; at least one request must have been made.
    StandInServer::Request Last() const { return server.Requests().last(); }
    QList<StandInServer::Request> ApiRequests() const {
        QList<StandInServer::Request> out;
        for (const auto& request : server.Requests())
            if (!request.Version.isEmpty() && request.Endpoint != QLatin1String("/authentication"))
                out.append(request);
        return out;
    }
    int SignIns() const { return server.Count("POST", QStringLiteral("/authentication")); }
};
