/*
 * Chooses the toolbar's pictures, help tags and deploy flag and puts them on the controls.
 * SetIcons copies the window's state and the Shift key into an Input, Decide turns that into an
 * Output without touching a control, and SetIcons applies it, skipping Unchanged pictures and an
 * empty view tag. Steps in Decide can overwrite what earlier ones set, so their order matters.
 */
#include "editor/EditEntryIcons.h"

#include "app/App.h"
#include "editor/EditEntry.h"
#include "editor/EditEntryWidgets.h"
#include "texts/AppTexts.h"
#include "texts/Pictures.h"

#include <QGuiApplication>
#include <QJsonObject>

namespace EditorIcons {

namespace {

bool SameText(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

Output Decide(const Input& in) {
    Output out;
    // 1. The deploy target.
    if (!in.APISettings.isObject()) {
        out.Deploy = Picture::DeployIconInVisible;
        out.Uploadable = false;
    } else if (!SameText(in.APISettings.toObject().value(QLatin1String("Endpoint")).toString(),
                         in.AppEndpoint)) {
        out.Uploadable = false;
        out.Deploy = Picture::DeployIconInVisible;
        // Both values are set again in step 4, except that the Shift return there leaves Share as
        // it is here.
        out.View = Picture::ViewPageIconOff;
        out.Share = Picture::ShareIconOff;
    } else {
        // Without SyncOnline, Deploy stays Unchanged and the segment keeps the picture it had.
        out.Uploadable = true;
        if (in.SyncOnline)
            out.Deploy =
                in.SaveChangesOnline ? Picture::DeployIconOff : Picture::DeployIconInVisible;
    }
    // 2. The save segment.
    out.Save = in.SaveChanges ? Picture::SaveIconOff : Picture::SaveIconInvisible;
    // 3. The escape segment: Shift unescapes.
    out.EscapeHelpTag = in.Shift ? AppTexts::kHelpUnescape() : AppTexts::kHelpEscape();
    // 4. View and share.
    const QJsonObject entry = in.EntryJSON.toObject();
    if (in.EntryJSON.isObject() && entry.contains(QLatin1String("permalink"))) {
        // Shift turns the view button into the way to the admin screen, whatever the entry's
        // status, so this return comes before the status test.
        if (in.Shift) {
            out.ViewHelpTag = AppTexts::kHelpEditEntry();
            out.View = Picture::AdminScreenIconSmall;
            return out;
        }
        out.ViewHelpTag = AppTexts::kHelpViewPage();
        // Going through QVariant also turns a status stored as a number into text, where
        // QJsonValue::toString() would give an empty string.
        const QJsonValue status = entry.value(QLatin1String("status"));
        if (entry.contains(QLatin1String("status")) &&
            SameText(status.toVariant().toString(), QStringLiteral("Publish"))) {
            out.View = Picture::ViewPageIcon;
            out.Share = Picture::ShareIcon;
            return out;
        }
    }
    // Reached without a permalink, where the view tag stays empty and the old one is kept, or with
    // a status other than Publish: "Draft" gets the off pictures but the view page tag.
    out.View = Picture::ViewPageIconOff;
    out.Share = Picture::ShareIconOff;
    return out;
}

QPixmap PictureFor(Picture picture) {
    switch (picture) {
    case Picture::Unchanged:
        return QPixmap();
    case Picture::SaveIconOff:
        return SaveIconOff();
    case Picture::SaveIconInvisible:
        return SaveIconInvisible();
    case Picture::DeployIconOff:
        return DeployIconOff();
    case Picture::DeployIconInVisible:
        return DeployIconInVisible();
    case Picture::ViewPageIcon:
        return ViewPageIcon();
    case Picture::ViewPageIconOff:
        return ViewPageIconOff();
    case Picture::ShareIcon:
        return ShareIcon();
    case Picture::ShareIconOff:
        return ShareIconOff();
    case Picture::AdminScreenIconSmall:
        return AdminScreenIconSmall();
    }
    return QPixmap();
}

} // namespace EditorIcons

void EditEntry::SetIcons() {
    EditorIcons::Input in;
    in.APISettings = APISettings;
    if (class App* app = App())
        in.AppEndpoint = app->Endpoint;
    in.SyncOnline = SyncOnline;
    in.SaveChangesOnline = SaveChangesOnline;
    in.SaveChanges = SaveChanges;
    in.EntryJSON = EntryJSON;
    // Asks for the keys held at this moment, not those of the last event handled, so a timed
    // refresh notices Shift too.
    in.Shift = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
    const EditorIcons::Output out = EditorIcons::Decide(in);
    // Event_EnableMenuItems reads this flag for the Deploy menu item.
    Uploadable = out.Uploadable;
    // The segments change only when a value really differs.
    auto apply = [](EditorSegments* control, int segment, EditorIcons::Picture picture) {
        if (picture != EditorIcons::Picture::Unchanged)
            control->SetIcon(segment, EditorIcons::PictureFor(picture));
    };
    apply(SaveControls(), 1, out.Deploy);
    apply(SaveControls(), 0, out.Save);
    ActionsControls()->SetHelpTag(6, out.EscapeHelpTag);
    apply(ViewButton(), 0, out.View);
    if (!out.ViewHelpTag.isEmpty())
        ViewButton()->SetHelpTag(0, out.ViewHelpTag);
    apply(ShareOffButton(), 0, out.Share);
}
