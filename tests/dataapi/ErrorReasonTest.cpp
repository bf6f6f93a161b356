/*
 * Turns error replies, written as JSON text, into the one line a user is shown, and compares it
 * with the expected wording. A table covers the plain call; two further calls pass a function that
 * rewords network failures. No server or client is involved.
 */
#include "dataapi/ErrorReason.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

TEST(ErrorReason, NamesTheNetworkFailureOrTheServersMessageAndCode) {
    // A network failure wins over message and code, and an HTTP status replaces the bare
    // "Unknown". Otherwise the trimmed message is followed by the code in brackets, or either
    // stands alone. Without a usable "error" object the reason is empty.
    const struct {
        const char* Reply;
        const char* Reason;
    } cases[] = {
        {R"({"error":{"code":401,"message":"Invalid login"}})", "Invalid login (401)"},
        {R"({"error":{"code":"404","message":"Site not found"}})", "Site not found (404)"},
        {R"({"error":{"code":500,"message":"Unknown","network":"Connection refused"}})",
         "Connection refused"},
        {R"({"error":{"code":"500","message":"Unknown","network":"Timed out"}})", "Timed out"},
        {R"({"error":{"code":"500","message":"Unknown","status":502}})",
         "The server answered with an error page (HTTP 502)."},
        {R"({"error":{"message":"Only a message"}})", "Only a message"},
        {R"({"error":{"code":403}})", "403"},
        {R"({"error":{"code":401,"message":"  Invalid login  "}})", "Invalid login (401)"},
        {R"({"error":{}})", ""},
        {R"({"error":"a text"})", ""},
        {R"({"accessToken":"abc"})", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Reply);
        const QJsonObject reply = QJsonDocument::fromJson(c.Reply).object();
        EXPECT_EQ(ErrorReason(reply).toStdString(), c.Reason);
    }
    // The windows word the kind of network failure; a server's own reason stays.
    const auto worded = [](const QString& kind) { return QStringLiteral("<") + kind + u'>'; };
    EXPECT_EQ(
        ErrorReason(
            QJsonDocument::fromJson(R"({"error":{"code":500,"network":"Timed out"}})").object(),
            worded),
        "<Timed out>");
    // The function is not applied here, or the result would be in angle brackets.
    EXPECT_EQ(
        ErrorReason(
            QJsonDocument::fromJson(R"({"error":{"code":401,"message":"Invalid login"}})").object(),
            worded),
        "Invalid login (401)");
}

} // namespace
