#pragma once

#include <QString>

#include <functional>

// How the settings window tracks and saves changes, without the window. Nothing
// is stored while the user edits: every edit made while the window is in use
// enables the eight Save buttons together, and any of them saves all panels.
namespace PreferencesBehaviour {

// The eight Save buttons as one state.
class ChangeTracker {
public:
    // An edit: the buttons are enabled only while the window is in use (a window
    // being filled or kept hidden shows no unsaved change).
    void ChangeSettings(bool panelVisible);
    void Saved();
    bool SaveEnabled() const { return mEnabled; }

private:
    bool mEnabled = false;
};

// The largest blog id the server holds: its ids are 32-bit signed integers.
inline constexpr qint64 kLargestBlogID = 2147483647;

// A blog id field's text names a blog the server could hold: a whole number
// in digits from 1 to kLargestBlogID (leading zeros allowed, nothing else).
bool IsBlogID(const QString& text);

// The steps of a save that touch the rest of the program, supplied by the window.
struct SaveSteps {
    // Says that the blog id field holds no blog id (IsBlogID) and shows it.
    std::function<void()> RefuseBlogID;
    // The question before a changed endpoint replaces a saved one; true for "OK".
    std::function<bool()> ConfirmEndpointChange;
    // Forgets the blog lists of the old endpoint (the window's and the
    // application's) and gives them back when the save does not happen.
    std::function<void()> ClearBlogLists;
    std::function<void()> RestoreBlogLists;
    // Writes every panel's settings and reads them back; false when the save was
    // called off (its own question declined) and nothing was written.
    std::function<bool()> SavePreferences;
    // Marks every editor of the Window menu as not deployable.
    std::function<void()> MarkEditorsUndeployable;
    // After a save from the General panel: shows the Blogs panel.
    std::function<void()> ShowBlogsPanel;
};

enum class SaveOutcome {
    Saved,    // written; the Save buttons are off
    Refused,  // the blog id field holds no blog id: said, nothing asked or written
    Declined, // the endpoint question was answered with Cancel: nothing happened
    CalledOff // the save's own question was declined: nothing written, nothing reset
};

// One press of a Save button (member is the panel it sits on). A blog id that
// the server could not hold is refused before anything is asked or written.
// Only a save that really wrote the settings resets the blog lists, the
// editors and the buttons.
SaveOutcome Save(int member, const QString& fieldEndpoint, const QString& savedEndpoint,
                 const QString& fieldBlogID, const SaveSteps& steps, ChangeTracker& tracker);

} // namespace PreferencesBehaviour
