/*
 * Runs PreferencesBehaviour::Save with callbacks that only write their names into steps, so each
 * test compares the exact order of a save's side effects. The callbacks for the question and for
 * the write return the confirm and writes flags, which is how a test steers Save to another
 * outcome. Save also gets a ChangeTracker, whose SaveEnabled tells whether unsaved edits remain
 * afterwards.
 */
#include "preferences/PreferencesBehaviour.h"
#include "preferences/PreferencesPrompts.h"

#include <QStringList>
#include <gtest/gtest.h>

using PreferencesBehaviour::SaveOutcome;

namespace {

// Records the steps a save runs, in order.
class SaveFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The beeper is set outside the fixture and captures this, so TearDown must replace it;
        // otherwise it would point to a destroyed fixture.
        PreferencesPrompts::SetBeeper([this] { steps << "beep"; });
        flow.ConfirmEndpointChange = [this] {
            steps << "ask";
            // Read when Save asks, not when SetUp runs, so a test can still change the flag before
            // the call.
            return confirm;
        };
        flow.ClearBlogLists = [this] { steps << "clear"; };
        flow.RestoreBlogLists = [this] { steps << "restore"; };
        flow.SavePreferences = [this] {
            steps << "save";
            return writes;
        };
        flow.MarkEditorsUndeployable = [this] { steps << "editors"; };
        flow.ShowBlogsPanel = [this] { steps << "blogs"; };
        flow.RefuseBlogID = [this] { steps << "refuse"; };
        // Starts with an unsaved edit, so a SaveEnabled of false after Save shows that Save
        // cleared it.
        tracker.ChangeSettings(true);
    }
    void TearDown() override { PreferencesPrompts::SetBeeper({}); }

    QStringList steps;
    bool confirm = true;
    bool writes = true;
    PreferencesBehaviour::SaveSteps flow;
    PreferencesBehaviour::ChangeTracker tracker;
};

} // namespace

TEST(ChangeTracking, EditsCountOnlyWhileTheWindowIsInUse) {
    PreferencesBehaviour::ChangeTracker tracker;
    tracker.ChangeSettings(false);
    EXPECT_FALSE(tracker.SaveEnabled());
    tracker.ChangeSettings(true);
    EXPECT_TRUE(tracker.SaveEnabled());
    tracker.ChangeSettings(false); // hidden later: the unsaved edit stays marked
    EXPECT_TRUE(tracker.SaveEnabled());
    tracker.Saved();
    EXPECT_FALSE(tracker.SaveEnabled());
}

TEST_F(SaveFlowTest, UnchangedEndpointSavesWithoutQuestion) {
    // Letter case does not make a change.
    EXPECT_EQ(PreferencesBehaviour::Save(3, "https://Example.test/mt-data-api.cgi",
                                         "https://example.test/mt-data-api.cgi", "1", flow,
                                         tracker),
              SaveOutcome::Saved);
    EXPECT_EQ(steps, (QStringList{"save"}));
    EXPECT_FALSE(tracker.SaveEnabled());
}

TEST_F(SaveFlowTest, FirstEndpointIsNotAskedButResetsBlogsAndEditors) {
    EXPECT_EQ(PreferencesBehaviour::Save(0, "https://a.test/", "", "1", flow, tracker),
              SaveOutcome::Saved);
    // The saved endpoint, the third argument, is empty, so there is nothing to confirm, but the
    // lists still go. The "blogs" step comes with a first argument of 0; the changed endpoint
    // saved with 3 does not have it.
    EXPECT_EQ(steps, (QStringList{"clear", "save", "editors", "blogs"}));
    EXPECT_FALSE(tracker.SaveEnabled());
}

TEST_F(SaveFlowTest, ChangedEndpointAsksFirst) {
    EXPECT_EQ(
        PreferencesBehaviour::Save(3, "https://b.test/", "https://a.test/", "1", flow, tracker),
        SaveOutcome::Saved);
    // The lists are cleared before the write, which is why a write that returns false has to be
    // followed by "restore".
    EXPECT_EQ(steps, (QStringList{"beep", "ask", "clear", "save", "editors"}));

    steps.clear();
    confirm = false;
    tracker.ChangeSettings(true);
    EXPECT_EQ(
        PreferencesBehaviour::Save(0, "https://b.test/", "https://a.test/", "1", flow, tracker),
        SaveOutcome::Declined);
    // Declining stops the run before "clear", so nothing needs restoring and the edit stays
    // marked.
    EXPECT_EQ(steps, (QStringList{"beep", "ask"}));
    EXPECT_TRUE(tracker.SaveEnabled());
}

TEST_F(SaveFlowTest, SaveCalledOffResetsNothing) {
    writes = false;
    EXPECT_EQ(
        PreferencesBehaviour::Save(0, "https://b.test/", "https://a.test/", "1", flow, tracker),
        SaveOutcome::CalledOff);
    // The blog lists come back, the editors stay deployable, the panel stays and
    // the Save buttons stay on.
    EXPECT_EQ(steps, (QStringList{"beep", "ask", "clear", "save", "restore"}));
    EXPECT_TRUE(tracker.SaveEnabled());
}

// A blog id the server could not hold (its ids are 32-bit signed integers) is
// refused before the endpoint question and before anything is written; one
// it could hold saves.
TEST_F(SaveFlowTest, ABlogIDTheServerCannotHoldIsRefusedBeforeAnythingElse) {
    // The limits are tried on both sides: 0 is refused and 1 saves, 2147483647 saves and
    // 2147483648 is refused. Leading zeros are accepted, but a sign, a space, a fraction, an
    // exponent or a digit outside ASCII is not.
    const struct {
        const char* BlogID;
        bool Saved;
    } cases[] = {
        {"1", true},
        {"2147483647", true},
        {"0042", true},
        {"", false},
        {"0", false},
        {"2147483648", false},
        {"12700118101", false},
        {"-3", false},
        {"1.5", false},
        {" 7", false},
        {"7e3", false},
        {"\u0661", false}, // an Arabic-Indic one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.BlogID);
        steps.clear();
        // A successful save unmarks the tracker, so it is marked again for each row; otherwise the
        // first refused row after a saved one would fail its SaveEnabled check.
        tracker.ChangeSettings(true);
        const SaveOutcome outcome = PreferencesBehaviour::Save(
            0, "https://b.test/", "https://a.test/", QString::fromUtf8(c.BlogID), flow, tracker);
        if (c.Saved) {
            EXPECT_EQ(outcome, SaveOutcome::Saved);
            EXPECT_EQ(steps, (QStringList{"beep", "ask", "clear", "save", "editors", "blogs"}));
        } else {
            EXPECT_EQ(outcome, SaveOutcome::Refused);
            // This beep belongs to the refusal, since "ask" never follows it.
            EXPECT_EQ(steps, (QStringList{"beep", "refuse"}));
            EXPECT_TRUE(tracker.SaveEnabled());
        }
    }
}
