#include "tests/editor/EditorFixture.h"

#include "editor/EditEntryMenus.h"

#include <QJsonObject>

namespace {

EditorMenus::State Base() {
    EditorMenus::State s;
    s.EntryStatus = QStringLiteral("Draft");
    return s;
}

} // namespace

// The status in force, in any letter case, is checked and disabled; the two
// others are unchecked and keep their enabled state.
TEST_F(EditorTest, MenuEnablingChecksTheStatus) {
    const struct {
        QString status;
        MenuItem* checked;
    } cases[] = {{"Publish", FileStatusPublish()},
                 {"publish", FileStatusPublish()},
                 {"FUTURE", FileStatusFuture()},
                 {"Draft", FileStatusDraft()},
                 {"Pending", nullptr}};
    for (const auto& c : cases) {
        for (MenuItem* item : {FileStatusDraft(), FileStatusPublish(), FileStatusFuture()}) {
            item->SetEnabled(true);
            item->SetChecked(true);
        }
        EditorMenus::State s = Base();
        s.EntryStatus = c.status;
        EditorMenus::Enable(s);
        for (MenuItem* item : {FileStatusDraft(), FileStatusPublish(), FileStatusFuture()}) {
            SCOPED_TRACE(c.status.toStdString() + " " + item->Name.toStdString());
            EXPECT_EQ(item->Checked(), item == c.checked);
            EXPECT_EQ(item->Enabled(), item != c.checked);
        }
    }
}

// View Page is shown for an entry with a permalink, and enabled only when the
// entry is published; without a status its enabled state stays.
TEST_F(EditorTest, MenuEnablingViewPage) {
    const struct {
        QJsonValue entry;
        bool enabledBefore;
        bool visible, enabled;
    } cases[] = {
        {QJsonObject{{"permalink", "p"}, {"status", "Publish"}}, false, true, true},
        {QJsonObject{{"permalink", "p"}, {"status", "Draft"}}, true, true, false},
        {QJsonObject{{"permalink", "p"}}, true, true, true},
        {QJsonObject{{"permalink", "p"}}, false, true, false},
        {QJsonObject{{"status", "Publish"}}, false, false, false}, // left as it was
        {QJsonValue(), false, false, false},
    };
    for (const auto& c : cases) {
        FileViewPage()->SetVisible(false);
        FileViewPage()->SetEnabled(c.enabledBefore);
        EditorMenus::State s = Base();
        s.EntryJSON = c.entry;
        EditorMenus::Enable(s);
        SCOPED_TRACE(QJsonDocument(c.entry.toObject()).toJson().toStdString());
        EXPECT_EQ(FileViewPage()->Visible(), c.visible);
        EXPECT_EQ(FileViewPage()->Enabled(), c.enabled);
    }
}

// Edit Entry Screen needs an entry id, a settings object, its "AdminCGI" and
// a blog.
TEST_F(EditorTest, MenuEnablingEditEntryScreen) {
    const QJsonObject entry{{"id", 12}};
    const QJsonObject settings{{"AdminCGI", "http://127.0.0.1/mt/mt.cgi"}};
    const struct {
        QJsonValue entry, settings;
        int blog;
        bool offered;
    } cases[] = {
        {entry, settings, 1, true},      {QJsonObject{{"title", "t"}}, settings, 1, false},
        {entry, QJsonValue(), 1, false}, {entry, QJsonObject{{"Endpoint", "e"}}, 1, false},
        {entry, settings, 0, false},
    };
    for (const auto& c : cases) {
        FileEditEntry()->SetVisible(false);
        FileEditEntry()->SetEnabled(false);
        EditorMenus::State s = Base();
        s.EntryJSON = c.entry;
        s.APISettings = c.settings;
        s.BlogID = c.blog;
        EditorMenus::Enable(s);
        EXPECT_EQ(FileEditEntry()->Visible(), c.offered);
        EXPECT_EQ(FileEditEntry()->Enabled(), c.offered);
    }
}

// The rest of the table: the selection commands, the split, the toolbar row,
// Deploy and Shift's reset.
TEST_F(EditorTest, MenuEnablingTheOtherRules) {
    EditorMenus::State s = Base();
    s.SelectionLength = 0;
    EditorMenus::Enable(s);
    for (MenuItem* item : {MarkdownEscape(), MarkdownUnescape(), MarkdownConvert()})
        EXPECT_FALSE(item->Visible());
    s.SelectionLength = 1;
    EditorMenus::Enable(s);
    for (MenuItem* item : {MarkdownEscape(), MarkdownUnescape(), MarkdownConvert()})
        EXPECT_TRUE(item->Visible());

    for (double upper : {0.5, 0.8, 0.0}) {
        PanelsToggleBodyExtended()->SetEnabled(true);
        s.EditorUpperCol = upper;
        EditorMenus::Enable(s);
        EXPECT_EQ(PanelsToggleBodyExtended()->Enabled(), upper != 0.5) << upper;
        EXPECT_TRUE(PanelsToggleBodyExtended()->Visible());
    }

    s.ToolBarVisible = false;
    EditorMenus::Enable(s);
    EXPECT_TRUE(PanelsShow()->Enabled());
    EXPECT_FALSE(PanelsHide()->Enabled());
    s.ToolBarVisible = true;
    EditorMenus::Enable(s);
    EXPECT_FALSE(PanelsShow()->Enabled());
    EXPECT_TRUE(PanelsHide()->Enabled());
    s.WindowVisible = false; // a hidden window leaves both alone
    s.ToolBarVisible = false;
    EditorMenus::Enable(s);
    EXPECT_FALSE(PanelsShow()->Enabled());

    s.Uploadable = false; // settings of another endpoint: off (the toolbar's segment deploys)
    EditorMenus::Enable(s);
    EXPECT_FALSE(FileDeployEntry()->Enabled());
    s.Uploadable = true;
    EditorMenus::Enable(s);
    EXPECT_TRUE(FileDeployEntry()->Enabled());

    s.Shift = true;
    EditorMenus::Enable(s);
    EXPECT_EQ(FileSaveEditorSetting()->Text(), "Reset Editor Setting");
    EXPECT_TRUE(FileSaveEditorSetting()->Visible());
    s.Shift = false;
    EditorMenus::Enable(s);
    EXPECT_EQ(FileSaveEditorSetting()->Text(), "Set Editor Setting");
}

// The 54 bindings, matched without regard to case: the first heading item of
// the Markdown menu is named "MarkdownHEadingH1".
TEST_F(EditorTest, TheEditorBindsItsMenuCommands) {
    EXPECT_EQ(EditEntry::MenuHandlerNames().size(), 54);
    QStringList names = EditEntry::MenuHandlerNames();
    EXPECT_EQ(names.removeDuplicates(), 0);
    EditEntry* e = MakeEditor();
    Activate(e);
    ASSERT_TRUE(e->ToolBarVisible);
    EXPECT_TRUE(app->DispatchMenuCommand(QStringLiteral("PANELSHIDE")));
    EXPECT_FALSE(e->ToolBarVisible);
    for (const QString& name : EditEntry::MenuHandlerNames())
        EXPECT_NE(app->MenuBar()->Lookup(name), nullptr) << name.toStdString();
}
