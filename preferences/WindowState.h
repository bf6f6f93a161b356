#pragma once

#include <QString>

// The settings window's state file "vorn.window.preferences": where the window
// stood, which panel it showed and whether its toolbar was shown. One compact
// JSON object with four string members: "toolbar" ("true"/"false"), "left",
// "top" (decimal integers; "top" carries 56 more while the toolbar is hidden)
// and "currentpanel" (the name of the panel's toolbar button).
namespace WindowState {

inline constexpr const char* kFileName = "vorn.window.preferences";
// What the stored top carries while the toolbar is hidden.
inline constexpr int kHiddenToolbarOffset = 56;

// The eight panels by their toolbar buttons' names, in panel order (0 General
// to 7 Entry): "APIToolButton", "BlogsToolButton", "PathsToolButton",
// "ImagesToolButton", "UploadToolButton", "CaptureToolButton", "PDFToolButton",
// "EntryToolButton".
QString PanelName(int panel);
// The panel a button name selects, ignoring case; -1 for a name that is not one
// of the eight.
int PanelForName(const QString& name);

struct State {
    bool ToolBarVisible = true;
    int Left = 0;
    int Top = 0; // the window's own top, whatever the toolbar
    QString CurrentPanel = QStringLiteral("APIToolButton");
};

// The file's text for a state: the same text for the same state, members in a
// fixed order, no line end.
QString Encode(const State& state);

// What a stored text gives, member by member in the order they are applied:
// the position first, then the panel, then the toolbar. A member that is
// missing ends the reading there: what was read before it stays usable, and
// Damaged says the file must go.
struct Reading {
    bool HasPosition = false;
    int Left = 0;
    int Top = 0; // already the window's own top (the hidden toolbar's 56 taken back)
    bool HasPanel = false;
    QString CurrentPanel;
    bool HasToolbar = false;
    bool ToolBarVisible = true;
    bool Damaged = false;
};
Reading Decode(const QString& text);

// The integer a stored number text stands for: its leading decimal number with
// the fraction dropped toward zero; 0 when the text does not start with one.
int LeadingInteger(const QString& text);

// Reading the file itself (the settings folder's item of that name; it is
// written through the settings store's file writer). Exists is false when there
// is no file; a file that cannot be read counts as damaged.
struct Loaded {
    bool Exists = false;
    Reading Read;
};
Loaded Load(const QString& path);
// Removes a damaged file.
void Discard(const QString& path);

} // namespace WindowState
