/*
 * Drives the PathEditor sheet with no one at the screen. The fixture makes a new editor for each
 * test; a test loads it with Prepare, sets field texts or clicks a button, then reads the result
 * from the OK button's state, ButtonPressed and the texts left in the fields. Messages the sheet
 * shows are answered by the fixture and kept in order, so a test can count them.
 */
#include "preferences/RuleEditor.h"
#include "app/App.h"
#include "tests/support/AppTestSupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Records every message the editor shows and answers "OK".
class RuleEditorTest : public ::testing::Test {
protected:
    void SetUp() override { editor = std::make_unique<PathEditor>(); }

    // Declared before editor, so it is destroyed after it and can answer for the editor's whole
    // life.
    AppTestSupport::PromptAnswerer prompts{QStringLiteral("OK")};
    std::unique_ptr<PathEditor> editor;
};

} // namespace

TEST_F(RuleEditorTest, OKNeedsAChangeThenALabelAndExtensions) {
    editor->Prepare("Images", "jpg,png", "images/");
    // Prepare fills the fields itself, and that filling must not count as a change.
    EXPECT_FALSE(editor->OKButton()->isEnabled());

    // Typing a character and deleting it again counts as a change.
    editor->PathField()->setText("images/x");
    editor->PathField()->setText("images/");
    EXPECT_TRUE(editor->OKButton()->isEnabled());

    struct Case {
        const char* label;
        const char* extensions;
        const char* path;
        bool enabled;
    };
    // A change is already marked here, so only the label and extensions decide. A single space is
    // enough text for either, and the path may be empty.
    const Case cases[] = {
        {"", "jpg", "p/", false}, {"L", "", "p/", false}, {"L", "jpg", "", true},
        {" ", " ", "", true},     {"", "", "", false},
    };
    for (const Case& c : cases) {
        editor->LabelField()->setText(c.label);
        editor->ExtensionsField()->setText(c.extensions);
        editor->PathField()->setText(c.path);
        EXPECT_EQ(editor->OKButton()->isEnabled(), c.enabled)
            << c.label << "|" << c.extensions << "|" << c.path;
    }
}

TEST_F(RuleEditorTest, StarIsRefusedOutsideTheDefaultRule) {
    editor->Prepare("", "", "");
    editor->LabelField()->setText("All");
    editor->ExtensionsField()->setText("*");
    editor->OKButton()->click();
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(prompts.Messages().first(), "You cannot specify this extension.");
    EXPECT_EQ(editor->ButtonPressed, "Cancel");
    EXPECT_EQ(editor->ExtensionsField()->text(), "*"); // the sheet keeps its texts

    // Only the whole text "*" is refused.
    editor->ExtensionsField()->setText("*,jpg");
    editor->OKButton()->click();
    // Messages add up over the test, so a count still at 1 means the second click showed none.
    EXPECT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(editor->ButtonPressed, "OK");
}

TEST_F(RuleEditorTest, DefaultRuleKeepsLabelAndExtensions) {
    editor->show();
    editor->Prepare("Default", "*", "files/");
    EXPECT_TRUE(editor->IsDefaut);
    EXPECT_TRUE(editor->LabelField()->isReadOnly());
    EXPECT_TRUE(editor->ExtensionsField()->isReadOnly());
    EXPECT_FALSE(editor->ExtensionsField()->hasFrame());
    EXPECT_EQ(editor->LabelField()->palette().color(QPalette::Text), QColor(126, 126, 126));
    EXPECT_FALSE(editor->PathField()->isReadOnly());
    EXPECT_FALSE(editor->OKButton()->isEnabled());

    editor->PathField()->setText("uploads/");
    editor->OKButton()->click();
    // The same "*" that is refused for other rules passes here without a message.
    EXPECT_TRUE(prompts.Messages().isEmpty());
    EXPECT_EQ(editor->ButtonPressed, "OK");
    EXPECT_EQ(editor->ExtensionsField()->text(), "*");
}

TEST_F(RuleEditorTest, CancelLeavesCancelAndOneEditorAtATime) {
    editor->Prepare("A", "a", "a/");
    editor->LabelField()->setText("B");
    editor->CancelButton()->click();
    EXPECT_EQ(editor->ButtonPressed, "Cancel");

    // The fixture built this editor directly, yet Instance returns it: constructing one registers
    // it, and deleting it clears Existing.
    EXPECT_EQ(PathEditor::Instance(nullptr), editor.get());
    editor.reset();
    EXPECT_EQ(PathEditor::Existing(), nullptr);
    std::unique_ptr<PathEditor> fresh(PathEditor::Instance(nullptr));
    EXPECT_EQ(fresh->ButtonPressed, "Cancel");
    EXPECT_FALSE(fresh->IsDefaut);
    EXPECT_FALSE(fresh->LabelField()->isReadOnly());
}
