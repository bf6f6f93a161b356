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
        PreferencesPrompts::SetBeeper([this] { steps << "beep"; });
        flow.ConfirmEndpointChange = [this] {
            steps << "ask";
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
                                         "https://example.test/mt-data-api.cgi", flow, tracker),
              SaveOutcome::Saved);
    EXPECT_EQ(steps, (QStringList{"save"}));
    EXPECT_FALSE(tracker.SaveEnabled());
}

TEST_F(SaveFlowTest, FirstEndpointIsNotAskedButResetsBlogsAndEditors) {
    EXPECT_EQ(PreferencesBehaviour::Save(0, "https://a.test/", "", flow, tracker),
              SaveOutcome::Saved);
    EXPECT_EQ(steps, (QStringList{"clear", "save", "editors", "blogs"}));
    EXPECT_FALSE(tracker.SaveEnabled());
}

TEST_F(SaveFlowTest, ChangedEndpointAsksFirst) {
    EXPECT_EQ(PreferencesBehaviour::Save(3, "https://b.test/", "https://a.test/", flow, tracker),
              SaveOutcome::Saved);
    EXPECT_EQ(steps, (QStringList{"beep", "ask", "clear", "save", "editors"}));

    steps.clear();
    confirm = false;
    tracker.ChangeSettings(true);
    EXPECT_EQ(PreferencesBehaviour::Save(0, "https://b.test/", "https://a.test/", flow, tracker),
              SaveOutcome::Declined);
    EXPECT_EQ(steps, (QStringList{"beep", "ask"}));
    EXPECT_TRUE(tracker.SaveEnabled());
}

TEST_F(SaveFlowTest, SaveCalledOffResetsNothing) {
    writes = false;
    EXPECT_EQ(PreferencesBehaviour::Save(0, "https://b.test/", "https://a.test/", flow, tracker),
              SaveOutcome::CalledOff);
    // The blog lists come back, the editors stay deployable, the panel stays and
    // the Save buttons stay on.
    EXPECT_EQ(steps, (QStringList{"beep", "ask", "clear", "save", "restore"}));
    EXPECT_TRUE(tracker.SaveEnabled());
}
