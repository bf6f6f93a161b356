/*
 * Checks how EditorIcons::Decide turns an Input of settings, saved endpoint, entry and flags into
 * an Output of pictures and help tags. The tests fill an Input field by field, call Decide and
 * compare only the outputs they are about. Whether the endpoint in the settings agrees with the
 * saved one runs through the deploy and the share results, so both tables vary it.
 */
#include "editor/EditEntryIcons.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using EditorIcons::Picture;

namespace {

const QString kEndpoint = QStringLiteral("http://127.0.0.1/mt/mt-data-api.cgi");

// Wraps the endpoint in a one-key object. The tables use a null QJsonValue instead where the
// editor is to hold no settings at all.
QJsonValue Settings(const QString& endpoint) {
    return QJsonObject{{"Endpoint", endpoint}};
}

} // namespace

// The deploy target: the settings the editor holds against the saved endpoint.
TEST(EditorIcons, TheDeploySegmentAndUploadable) {
    // Uploadable depends on the endpoints alone in these rows. The two flags choose only the
    // picture: without sync it stays Unchanged, whatever changesOnline says.
    const struct {
        QJsonValue settings;
        bool sync, changesOnline;
        bool uploadable;
        Picture deploy;
    } cases[] = {
        {QJsonValue(), true, true, false, Picture::DeployIconInVisible},
        {Settings("http://other.example/mt-data-api.cgi"), true, true, false,
         Picture::DeployIconInVisible},
        {Settings(kEndpoint.toUpper()), true, true, true, Picture::DeployIconOff}, // case ignored
        {Settings(kEndpoint), true, false, true, Picture::DeployIconInVisible},
        {Settings(kEndpoint), false, true, true, Picture::Unchanged}, // never deployed
        {Settings(kEndpoint), false, false, true, Picture::Unchanged},
    };
    for (const auto& c : cases) {
        EditorIcons::Input in;
        in.APISettings = c.settings;
        in.AppEndpoint = kEndpoint;
        in.SyncOnline = c.sync;
        in.SaveChangesOnline = c.changesOnline;
        const EditorIcons::Output out = EditorIcons::Decide(in);
        // For the row without settings, toObject() gives an empty object, so the trace is an empty
        // string and not an error.
        SCOPED_TRACE(c.settings.toObject().value("Endpoint").toString().toStdString());
        EXPECT_EQ(out.Uploadable, c.uploadable);
        EXPECT_EQ(out.Deploy, c.deploy);
    }
}

// The save segment follows SaveChanges; the escape help tag follows Shift.
TEST(EditorIcons, TheSaveAndEscapeSegments) {
    EditorIcons::Input in;
    in.APISettings = Settings(kEndpoint);
    in.AppEndpoint = kEndpoint;
    in.SaveChanges = true;
    EXPECT_EQ(EditorIcons::Decide(in).Save, Picture::SaveIconOff);
    EXPECT_EQ(EditorIcons::Decide(in).EscapeHelpTag, "Escape");
    // The same Input is used again, so the new results come from SaveChanges and Shift alone.
    in.SaveChanges = false;
    in.Shift = true;
    EXPECT_EQ(EditorIcons::Decide(in).Save, Picture::SaveIconInvisible);
    EXPECT_EQ(EditorIcons::Decide(in).EscapeHelpTag, "Unescape");
}

// View and share: the permalink, Shift and the published status.
TEST(EditorIcons, TheViewAndShareSegments) {
    // The status is in lower case here and still counts as published. The noPermalink entry has
    // the status but no address, and both pictures are off for it.
    const QJsonObject published{{"permalink", "http://127.0.0.1/a.html"}, {"status", "publish"}};
    const QJsonObject draft{{"permalink", "http://127.0.0.1/a.html"}, {"status", "Draft"}};
    const QJsonObject noStatus{{"permalink", "http://127.0.0.1/a.html"}};
    const QJsonObject noPermalink{{"status", "Publish"}};
    const struct {
        QJsonValue entry;
        bool sameEndpoint, shift;
        Picture view;
        QString help;
        Picture share;
    } cases[] = {
        {published, true, true, Picture::AdminScreenIconSmall, "Go to Edit Entry Screen",
         Picture::Unchanged},
        {published, false, true, Picture::AdminScreenIconSmall, "Go to Edit Entry Screen",
         Picture::ShareIconOff}, // as the deploy step left it
        {published, true, false, Picture::ViewPageIcon, "View Page", Picture::ShareIcon},
        {draft, true, false, Picture::ViewPageIconOff, "View Page", Picture::ShareIconOff},
        {noStatus, true, false, Picture::ViewPageIconOff, "View Page", Picture::ShareIconOff},
        {noPermalink, true, true, Picture::ViewPageIconOff, "", Picture::ShareIconOff},
        {QJsonValue(), true, false, Picture::ViewPageIconOff, "", Picture::ShareIconOff},
    };
    for (const auto& c : cases) {
        EditorIcons::Input in;
        // Any endpoint other than kEndpoint does here. With Shift held, the share picture is then
        // ShareIconOff where matching endpoints leave it Unchanged.
        in.APISettings = Settings(c.sameEndpoint ? kEndpoint : QStringLiteral("http://x/"));
        in.AppEndpoint = kEndpoint;
        in.EntryJSON = c.entry;
        in.Shift = c.shift;
        const EditorIcons::Output out = EditorIcons::Decide(in);
        SCOPED_TRACE(QJsonDocument(c.entry.toObject()).toJson().toStdString());
        EXPECT_EQ(out.View, c.view);
        EXPECT_EQ(out.ViewHelpTag, c.help); // empty: left as it is
        EXPECT_EQ(out.Share, c.share);
    }
}
