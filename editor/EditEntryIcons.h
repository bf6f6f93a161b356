#pragma once

#include <QJsonValue>
#include <QPixmap>
#include <QString>

// The toolbar's picture state of an entry editor, as a plain function: the
// editor's state in, the pictures, help tags and the deploy flag out. The
// editor refreshes its toolbar from it on activation and every second, so it
// reads nothing but what it is given (no file, network or process work).
namespace EditorIcons {

// The pictures a toolbar segment can be given; Unchanged keeps what it shows.
enum class Picture {
    Unchanged,
    SaveIconOff,
    SaveIconInvisible,
    DeployIconOff,
    DeployIconInVisible,
    ViewPageIcon,
    ViewPageIconOff,
    ShareIcon,
    ShareIconOff,
    AdminScreenIconSmall,
};

struct Input {
    QJsonValue APISettings; // null: none
    QString AppEndpoint;    // the saved endpoint
    bool SyncOnline = false;
    bool SaveChangesOnline = false;
    bool SaveChanges = false;
    QJsonValue EntryJSON; // null: none
    bool Shift = false;
};

struct Output {
    bool Uploadable = false;
    Picture Deploy = Picture::Unchanged; // segment 1 of SaveControls
    Picture Save = Picture::Unchanged;   // segment 0 of SaveControls
    QString EscapeHelpTag;               // segment 6 of ActionsControls
    Picture View = Picture::Unchanged;   // ViewButton
    QString ViewHelpTag;                 // empty: unchanged
    Picture Share = Picture::Unchanged;  // ShareOffButton
};

Output Decide(const Input& in);

// The picture itself (null for Unchanged).
QPixmap PictureFor(Picture picture);

} // namespace EditorIcons
