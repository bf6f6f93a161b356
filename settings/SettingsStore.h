#pragma once

#include "settings/AppSettings.h"
#include "settings/FileHelpers.h"
#include "settings/SettingsInterfaces.h"

#include <QString>

#include <optional>

// The settings files and the flow of settings between them, the application
// object's properties (AppSettings) and the settings window's controls.
//
//   "vorn.preferences"         main settings (one JSON object)
//   "vorn.paths.preferences"   upload-path rules {"0": {label, extensions, path}, ...}
//   "vorn.blogs.preferences"   per endpoint: {"Blogs": [...], "ogimage": {blog id: basename}}
//
// All files are compact UTF-8 JSON written whole and atomically.
namespace SettingsStore {

// File names in the preferences folder.
inline constexpr auto kMainFile = "vorn.preferences";
inline constexpr auto kPathsFile = "vorn.paths.preferences";
inline constexpr auto kBlogsFile = "vorn.blogs.preferences";
inline constexpr auto kGeneralFile = "vorn.preferences.general";
inline constexpr auto kEditorFile = "vorn.editor.preferences";
inline constexpr auto kRecentItemsFolder = "vorn.recentitems";

// What the start-up read found.
enum class ReadResult {
    NoSettingsFile, // first start: the settings window was shown, nothing read
    Read,           // the settings were read (the older-format question may have run)
    Reset,          // the files could not be read: folder moved aside, message, Quit();
                    // also when the save of the older-format question reset them
};

// App::ReadPreferences: reads the settings files into `settings`.
// - No main file: shows the settings window (host.ShowSettingsWindow()) and ends.
// - Main file without "PassEncrypt" (older format): after the read, shows the
//   settings window and asks over it whether to save again; OK saves with
//   reread (SavePreferences(..., true)).
// - A stored password that does not decrypt under the passphrase is not used:
//   Password stays empty, the stored text is kept for the next save (see
//   AppSettings::UnreadablePassword) and the user is told once.
// - Any failure (unreadable file, invalid JSON, missing required key, ...):
//   beep, the reset message, the preferences folder is moved aside under a
//   time-stamped name (nothing deleted), then host.Quit().
ReadResult ReadPreferences(AppSettings& settings, SettingsHost& host);

// Preferences::SavePreferences: writes the three settings files from the
// window's controls; with `reread` reads them back into `settings` afterwards.
// Runs the endpoint-change question first (returns false, writing nothing, when
// the user called the save off); true when the files were written. When the
// reread resets the settings, nothing more is done (no entry list reload). A
// reread that changed the endpoint, the user, the password or the API version
// tells the host (ServerSettingsChanged) before the entry list reloads; a
// changed endpoint leaves the blog's name and address empty unless a blog list
// of the new endpoint names the blog. Errors
// (SettingsError) propagate to the caller; a failed write leaves that file and
// the files after it untouched.
bool SavePreferences(AppSettings& settings, SettingsWindowControls& window, SettingsHost& host,
                     bool reread);

// Preferences::ReadPreferences: fills the window's controls, the upload-path
// list and the blog menu from `settings` when the main settings file exists.
// It writes no file: the settings files are written when the user saves.
// Throws SettingsError on a malformed rules object or blog list (the filling
// stops where it failed).
void ReadPreferencesIntoWindow(const AppSettings& settings, SettingsWindowControls& window);

// The blog list stored for an endpoint in the blogs file (the "Blogs" array of
// its member), or null when the file, the endpoint or the list is missing.
// Throws SettingsError when the file is not valid JSON or the member is not an
// object.
QJsonValue StoredBlogsFor(const QString& endpoint);

// The endpoint in the field differs from the saved one (letter case does not
// count). Every step of a save that depends on a changed endpoint asks this.
bool EndpointChanged(const QString& fieldEndpoint, const QString& savedEndpoint);

// The steps a save runs on other windows.
// CheckEndpointChange: when the endpoint field differs (EndpointChanged) from
// settings.Endpoint, asks before closing the entry list and then the asset
// manager; false (after a beep) when the user cancels.
bool CheckEndpointChange(const AppSettings& settings, const SettingsWindowControls& window,
                         SettingsHost& host);
// The font, size and line height for a font name / size text ("Default" or a value).
EditorFont EditorFontFor(const QString& fontName, const QString& fontSize);
// The entry list reload after the blog changed, from the current settings.
EntryListReload EntryListReloadFor(const AppSettings& settings);

// App::GetOGImageBasename: the og:image field basename stored for an endpoint
// and blog in the blogs file, or "" (no file, no key at some level). Throws
// SettingsError when the file is not valid JSON or a level is not an object.
QString GetOGImageBasename(const QString& endpoint, int blogID);
// The same with the blog id as text (as the settings window's fields hold it).
QString OgImageBasenameFor(const QString& endpoint, const QString& blogID);

// Splits an endpoint at its last "/": CGIPath keeps the "/", DataAPIScript is
// the rest (no "/": all of it is the script, CGIPath is empty).
void SplitEndpoint(const QString& endpoint, QString& cgiPath, QString& dataAPIScript);

// The numeric value of a text as the settings read it: the leading decimal
// number (sign, digits, point, exponent), 0 when there is none.
double NumericValue(const QString& text);
// NumericValue cut to its whole part and kept within the range of an int
// (OutsideNumbers::ToInt): a blog id field takes any number of digits, and
// "99999999999" gives 2147483647.
int IntegerValue(const QString& text);

// "vorn.editor.preferences": the layout new editors take. Every member is
// written as a JSON string; the reader looks members up by key and also takes
// numbers. "EditorUpperCol" may be missing; the six others must be present.
struct EditorDefaults {
    double RightCol = 0.5;
    double LeftCol = 0.5;
    bool ToolBarVisible = true;
    int Width = 800;
    int Height = 600;
    std::optional<double> UpperCol;
    QString ViewMode = QStringLiteral("WebKit");
};
// Compact JSON text, members in the order above, no line end.
QString EncodeEditorDefaults(const EditorDefaults& defaults);
// Nothing when the text is no JSON object or lacks one of the six required
// members. Fractions are limited to 0..1, the size to the window lengths of
// OutsideNumbers::ToLength.
std::optional<EditorDefaults> DecodeEditorDefaults(const QString& text);
// Puts decoded defaults into the application's editor defaults (the body
// share only when the file has one).
void ApplyEditorDefaults(const EditorDefaults& defaults, AppSettings& settings);

} // namespace SettingsStore
