#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <optional>

// VORN's two kinds of entry document and the checks of the loader.
//
// A Markdown document (any name not ending in ".json") holds the body text and
// nothing else. An entry document (".json") is one JSON object:
//
//   {"vorn": {"blog_id": 7, "entry_id": 12, "endpoint": "...", "is_online": "true",
//             "meta_saved": "false", "ogimage_basename": "...", "ogimage_url": "...",
//             "ogimage_id": "...",
//             "lost_create": {"titles": ["..."], "since": "..."},  (only when there is one)
//             "docSettings": {"width": "800", "left": "10", "top": "50", "height": "600",
//                             "colL": "0.5", "colR": "0.5", "ColH": "0.8",
//                             "toolBar": "true", "viewerMode": "WebKit"},
//             "markdown": "..."},          (read only; wins over entry.body)
//    "entry": {... the Data API entry ..., "date": "...", "body": "...", "more": "..."}}
//
// Readers do not depend on member order or white space. Every value the writer
// writes as a string reads the same when it arrives as a number or a boolean
// (800 as "800", true as "true"); number texts are read by their leading
// decimal number, 0 when there is none.
//
// Everything a document can get wrong is found here, before an editor exists:
// Parse and MakePlan either give the whole plan of what the new editor holds,
// or a message saying what is wrong.
namespace EntryDocument {

// True for the name of an entry document (its extension is "json", any case).
bool IsEntryDocumentName(const QString& path);

// The whole text of a document. Fails (with a message) when the file does not
// exist, cannot be read, or its bytes are not valid UTF-8: such a file is never
// opened with replacement characters that a save would write back.
bool ReadText(const QString& path, QString* text, QString* error);

// File > Open takes a file whose MIME type (by its name) contains "text", or
// whose extension is "json".
bool AcceptedForOpen(const QString& mimeType, const QString& extension);

// The already-open check: two paths name the same document when their
// canonical forms are equal, letter case included (file systems here are
// case-sensitive). A path that does not exist is compared in its clean
// absolute form.
bool SameDocument(const QString& a, const QString& b);

// The editor window's state kept under "docSettings".
struct WindowState {
    int Width = 0;
    int Left = 0;
    int Top = 0;
    int Height = 0;
    double ColL = 0.5;
    double ColR = 0.5;
    bool HasColH = false;
    double ColH = 0.8;
    bool ToolBar = true;
    QString ViewerMode = QStringLiteral("WebKit");
};

// A window whose top is 43 or less is stored at top 44 with its bottom edge
// where it was (the height less what the top moved).
void KeepBelowTop(int& top, int& height);

// The editor's link to its server, as a save writes it: from the editor's own
// settings, or, for an editor that lost them, what its document said.
struct Link {
    QString Endpoint;
    int BlogID = 0;
    int EntryID = 0;
    bool IsOnline = false;
};

// What a save writes for an entry document.
struct SaveState {
    Link Server;
    bool MetadataSaved = false;
    QString OGImageCF;
    QString OGImageURL;
    QString OGImageID;
    WindowState Window;     // the window's own geometry; the top rule is applied here
    QJsonObject Entry;      // the editor's entry object (empty when it has none)
    QJsonObject LostCreate; // creates whose reply never came (Deploy.h); empty: none
    QString Date;           // Data API date text ("" when the editor has no client)
    QString Body;
    QString More;
};
// The document's bytes: compact JSON, "vorn" then "entry".
QByteArray Write(const SaveState& state);

// What a parsed entry document says.
struct Document {
    int EntryID = 0;
    std::optional<QString> BlogID;    // as text
    std::optional<QString> Endpoint;  //
    std::optional<QString> IsOnline;  // as text
    std::optional<QString> MetaSaved; // as text
    std::optional<QString> OGImageBasename;
    std::optional<QString> OGImageURL;
    std::optional<QString> OGImageID;
    // As it stands in the document, within bounds: at most kMaxLostTitles
    // titles of at most kMaxLostTitleLength characters each (the rest are
    // left out), and none at all when its "since" lies in the future, which
    // no create of this machine's can have been sent at.
    QJsonValue LostCreate;
    std::optional<QString> Markdown;
    std::optional<WindowState> Window;
    bool HasEntry = false;
    QJsonObject Entry;
    std::optional<QString> Body;
    std::optional<QString> More;
    std::optional<QString> Date;
    std::optional<QString> Status;
};
// Checks and reads a document's text. An empty text (or white space only) is
// an empty object and so lacks "vorn".
bool Parse(const QString& text, Document* document, QString* error);
inline constexpr int kMaxLostTitles = 20;
inline constexpr int kMaxLostTitleLength = 1024;

// The application's side when a document is opened.
struct Current {
    // The "Endpoint" of the settings a new editor gets (App::CurrentSetting);
    // none when there are no settings or they have no "Endpoint".
    std::optional<QString> Endpoint;
    QString AppBlogID; // App::BlogID
    QString AppOgImageCF;
    QJsonValue Blogs; // App::Blogs (undefined or null when unknown)
    // App::GetOGImageBasename.
    std::function<QString(const QString& endpoint, int blogID)> OGImageBasename;
};

// How the document's server relates to the current one.
enum class EndpointRule {
    None,         // no current endpoint: nothing compared, nothing said
    Same,         // the document's blog and entry are taken
    MovedOnline,  // another server, and the entry exists there: cannot deploy
    MovedOffline, // another server, never deployed: the current settings are used
};

// What the new editor holds once the document is loaded.
struct Plan {
    std::optional<QString> BodyText; // none: the template's text stays
    std::optional<QString> MoreText;
    bool HasEntry = false;
    QJsonObject Entry;
    std::optional<QString> Date;   // Data API date text
    std::optional<QString> Status; // any text; Draft/Publish/Future also set the button
    std::optional<WindowState> Window;
    std::optional<bool> MetadataSaved;
    std::optional<QString> OGImageURL;
    std::optional<QString> OGImageID;
    QString OGImageCF;
    QJsonValue LostCreate; // the document's, unless its entry is on another server
    int EntryID = 0;
    int BlogID = 0;
    std::optional<QString> BlogName;
    bool IsOnline = false;
    EndpointRule Rule = EndpointRule::None;
    // MovedOnline: the editor loses its settings object and can no longer
    // deploy; a save writes back the link it read.
    bool Detach = false;
    Link Detached;
    // None (no current settings): the document's link, which its saves keep
    // writing until a deploy gives the editor another.
    std::optional<Link> Kept;
};
bool MakePlan(const Document& document, const Current& current, Plan* plan, QString* error);

// A JSON value read through its text: strings as they are, numbers in decimal,
// booleans as "true"/"false", anything else as "".
QString ValueText(const QJsonValue& value);

} // namespace EntryDocument
