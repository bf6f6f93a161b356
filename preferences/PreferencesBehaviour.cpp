/*
 * Decides whether a preferences save goes ahead, working through callbacks so that the order of
 * steps is fixed here. The blog ID is checked first, then an endpoint change is confirmed, and
 * only then are blog lists cleared and preferences written.
 */
#include "preferences/PreferencesBehaviour.h"

#include "preferences/PreferencesPrompts.h"
#include "settings/SettingsStore.h"

namespace PreferencesBehaviour {

void ChangeTracker::ChangeSettings(bool panelVisible) {
    // A hidden panel leaves the flag as it was, so an earlier change still counts.
    if (panelVisible)
        mEnabled = true;
}

void ChangeTracker::Saved() {
    mEnabled = false;
}

bool IsBlogID(const QString& text) {
    if (text.isEmpty() || text.size() > 32)
        return false;
    // Digits only, because toLongLong would also accept a sign or surrounding spaces.
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    // Overflow leaves this false; "007" passes as 7, "000" fails the lower bound.
    bool whole = false;
    const qint64 id = text.toLongLong(&whole);
    return whole && id >= 1 && id <= kLargestBlogID;
}

SaveOutcome Save(int member, const QString& fieldEndpoint, const QString& savedEndpoint,
                 const QString& fieldBlogID, const SaveSteps& steps, ChangeTracker& tracker) {
    if (!IsBlogID(fieldBlogID)) {
        PreferencesPrompts::Beep();
        if (steps.RefuseBlogID)
            steps.RefuseBlogID();
        return SaveOutcome::Refused;
    }
    const bool changed = SettingsStore::EndpointChanged(fieldEndpoint, savedEndpoint);
    // With no saved endpoint there is no confirmation, but the lists are still cleared.
    if (changed && !savedEndpoint.isEmpty()) {
        PreferencesPrompts::Beep();
        if (!steps.ConfirmEndpointChange || !steps.ConfirmEndpointChange())
            return SaveOutcome::Declined;
    }
    // The old endpoint's blogs must not be written under the new one.
    if (changed && steps.ClearBlogLists)
        steps.ClearBlogLists();
    // A missing save step counts as a failed save.
    const bool saved = steps.SavePreferences ? steps.SavePreferences() : false;
    if (!saved) {
        if (changed && steps.RestoreBlogLists)
            steps.RestoreBlogLists();
        return SaveOutcome::CalledOff;
    }
    if (changed && steps.MarkEditorsUndeployable)
        steps.MarkEditorsUndeployable();
    if (member == 0 && steps.ShowBlogsPanel)
        steps.ShowBlogsPanel();
    // Reached only after a successful save, so other outcomes keep pending changes marked.
    tracker.Saved();
    return SaveOutcome::Saved;
}

} // namespace PreferencesBehaviour
