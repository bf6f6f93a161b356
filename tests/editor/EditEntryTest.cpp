#include "tests/editor/EditorFixture.h"

#include "editor/EditEntryWidgets.h"

#include <QPlainTextEdit>
#include <QTimer>

// A new editor: hidden at 800 x 600 with a minimum of 800 x 300, the class
// defaults in place, and only the one-second timer running.
TEST_F(EditorTest, ANewEditorStartsHiddenWithItsDefaults) {
    EditEntry* e = MakeEditor();
    EXPECT_FALSE(e->isVisible());
    EXPECT_EQ(e->ContentWidth(), 800);
    EXPECT_EQ(e->ContentHeight(), 600);
    EXPECT_EQ(e->Content()->minimumSize(), QSize(800, 300));

    EXPECT_EQ(e->EntryID, 0);
    EXPECT_EQ(e->HistoryPos, -1);
    EXPECT_TRUE(e->History.isEmpty());
    EXPECT_EQ(e->EditField, "BodyArea");
    EXPECT_EQ(e->ViewerMode, "WebKit");
    EXPECT_EQ(e->EntryStatus, "Draft");
    EXPECT_EQ(e->LeftCol, 0.5);
    EXPECT_EQ(e->RightCol, 0.5);
    EXPECT_EQ(e->EditorUpperCol, 0.8);
    EXPECT_TRUE(e->ToolBarVisible);
    EXPECT_TRUE(e->Uploadable);
    EXPECT_TRUE(e->ActivateThis);
    EXPECT_EQ(e->MetaTabIndex, -1);
    EXPECT_EQ(e->SummaryLevel, 5);
    EXPECT_EQ(e->MyTextArea, e->BodyArea());
    EXPECT_FALSE(e->IsOpend);

    EXPECT_TRUE(e->APICheck()->isActive());
    EXPECT_EQ(e->APICheck()->interval(), 1000);
    for (QTimer* t : {e->PVTimer(), e->OffPVTimer(), e->RetryTimer(), e->ReloadTimer(),
                      e->TextChecker(), e->EntryUpdated()})
        EXPECT_FALSE(t->isActive()) << t->objectName().toStdString();
    EXPECT_FALSE(e->HTTPThread()->isRunning());
    // The web engine is not started by an editor that is not on screen.
    EXPECT_FALSE(e->HasWebViews());
}
