/*
 * Runs one long scenario through a complete EditEntry window: shortcuts and keys sent to the
 * focused body, toolbar signals, then a change of focus. The steps share that window, and Put
 * replaces text and selection where a step needs a fresh start. Key events need an active window
 * and a focused area, so these come first.
 */
#include "EditorFixture.h"

#include "editor/EditEntryWidgets.h"
#include "editor/EditorServices.h"
#include "editor/MarkdownEditing.h"
#include "tests/support/Waits.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

namespace {

void Put(QPlainTextEdit* area, const QString& text, int start, int length) {
    area->setPlainText(text);
    QTextCursor c(area->document());
    c.setPosition(start);
    c.setPosition(start + length, QTextCursor::KeepAnchor);
    area->setTextCursor(c);
}

// The editing in the editor window itself: its menu shortcuts with the body
// focused, its toolbar's Markdown controls and the window state a change sets.
TEST_F(EditorTest, TheWindowsTextAreasEditMarkdown) {
    EditEntry* e = MakeEditor();
    e->Event_Open();
    Activate(e);
    QPlainTextEdit* body = e->BodyArea();
    body->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == body; }))
        << "the body area never took the focus";
    ASSERT_NE(e->Editing(), nullptr);
    EXPECT_FALSE(body->isUndoRedoEnabled());

    Put(body, "make word strong", 5, 4);
    // The text was set from outside, so the history is restarted on it; the undo below then has
    // "make word strong" as its starting point. The widget's own undo is off, so Ctrl+Z must be
    // answered by the editing.
    e->Editing()->StartHistoryAfresh(e->Editing()->BodyArea());
    QTest::keySequence(body, MenuItemNamed("MarkdownStrong")->Shortcut());
    EXPECT_EQ(body->toPlainText(), "make __word__ strong");
    EXPECT_TRUE(e->SaveChanges);
    EXPECT_TRUE(e->isWindowModified());
    EXPECT_TRUE(e->InReload);

    QTest::keyClick(body, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(body->toPlainText(), "make word strong");
    QTest::keyClick(body, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(body->toPlainText(), "make __word__ strong");

    // The 13 characters are words of 3, 3 and 5 letters plus two line ends, so the selection
    // covers all three lines.
    Put(body, "one\ntwo\nthree", 0, 13);
    QTest::keySequence(body, MenuItemNamed("MarkdownUnorderedList")->Shortcut());
    QTest::keyClick(body, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(body->toPlainText(), "* one\n* two\n* three\n* ");

    // Toolbar: the strong segment and a heading row.
    Put(body, "x", 1, 0);
    emit e->ActionsControls()->Action(0);
    EXPECT_EQ(body->toPlainText(), "x____");
    QList<QAction*> rows = e->HeadingBevelButton()->RowMenu()->actions();
    ASSERT_EQ(rows.size(), 7);
    // Shown first, so that the check for a hidden button below proves that the row choice hid it.
    e->HeadingBevelButton()->show();
    rows.at(2)->trigger();
    EXPECT_EQ(body->toPlainText(), "## x____");
    EXPECT_FALSE(e->HeadingBevelButton()->isVisible());
    EXPECT_TRUE(e->HeadingOffButton()->isVisible());
    EXPECT_EQ(e->ListBevelButton()->RowMenu()->actions().size(), 5);
    EXPECT_EQ(e->OtherListBevelButton()->RowMenu()->actions().size(), 4);

    // The focus follows the area that got it.
    e->MoreArea()->setFocus();
    EXPECT_TRUE(WaitForEqual([&] { return e->EditField; }, QStringLiteral("MoreArea")))
        << "the field in focus";
    EXPECT_EQ(e->TextAreaInFocus, e->MoreArea());
}

} // namespace
