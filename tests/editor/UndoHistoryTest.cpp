#include "editor/UndoHistory.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

using Snapshot = UndoHistory::Snapshot;

// A text area as the history sees it: every change of its text reports to the
// history from inside the change, as the editor's change handler does.
class Area {
public:
    explicit Area(UndoHistory& history) : mHistory(history) {}

    void Set(const QString& text, int start = -1, int length = 0) {
        mState = {text, start < 0 ? int(text.size()) : start, length};
        mHistory.TextChanged(mState);
    }
    // A document's text is loaded: the history starts afresh with it.
    void Load(const QString& text) {
        Set(text);
        mHistory.StartAfresh(mState);
    }
    void Type(const QString& characters) {
        for (const QChar c : characters)
            Set(mState.Text + c);
    }
    // An editing command: a snapshot first, then its one change.
    void Command(const QString& newText) {
        mHistory.EditorAction(mState);
        Set(newText);
        mHistory.EndAction();
    }
    void MoveCaret(int start, int length = 0) {
        mState.Start = start;
        mState.Length = length;
        mHistory.CaretMoved(start, length, mState.Text.size());
    }
    bool Undo() {
        return mHistory.Undo(mState, [this](const Snapshot& s) { Set(s.Text, s.Start, s.Length); });
    }
    bool Redo() {
        return mHistory.Redo(mState, [this](const Snapshot& s) { Set(s.Text, s.Start, s.Length); });
    }
    const Snapshot& State() const { return mState; }
    QString Text() const { return mState.Text; }

private:
    UndoHistory& mHistory;
    Snapshot mState;
};

TEST(UndoHistory, FiveCharacterRule) {
    UndoHistory history;
    Area area(history);
    area.Load("start");
    area.Type("typing"); // one run, which starts at the loaded state
    EXPECT_EQ(history.Count(), 1);
    area.Set(area.Text() + "12345"); // exactly 5: part of the run
    EXPECT_EQ(history.Count(), 1);
    area.Set(QString(area.Text()).replace(0, 5, "START")); // same length: the run goes on
    EXPECT_EQ(history.Count(), 1);
    const QString beforePaste = area.Text();
    area.Set(beforePaste + "123456"); // 6: the state before is recorded
    ASSERT_EQ(history.Count(), 2);
    EXPECT_EQ(history.At(1).Text, beforePaste);
    area.Set(beforePaste); // deleting 6 records too
    EXPECT_EQ(history.Count(), 3);
}

// The texts that Undo puts back one after another until it has none, then
// those Redo puts back.
QStringList Walk(Area& area) {
    QStringList walk;
    while (area.Undo())
        walk << area.Text();
    walk << "-";
    while (area.Redo())
        walk << area.Text();
    return walk;
}

TEST(UndoHistory, TypingIsCutIntoRunsAtWordsAndLines) {
    UndoHistory history;
    Area area(history);
    history.StartAfresh(area.State());
    area.Type("one two\nthree");
    EXPECT_EQ(Walk(area),
              (QStringList{"one two\n", "one ", "", "-", "one ", "one two\n", "one two\nthree"}));
}

TEST(UndoHistory, APauseOrAMoveOfTheCaretEndsARun) {
    UndoHistory history;
    Area area(history);
    history.StartAfresh(area.State());
    area.Type("abc");
    history.Pause();
    area.Type("def");
    area.MoveCaret(1);
    area.Set("aXbcdef", 2);
    ASSERT_TRUE(area.Undo());
    EXPECT_EQ(area.State(), (Snapshot{"abcdef", 1, 0})); // the caret where it was moved to
    ASSERT_TRUE(area.Undo());
    EXPECT_EQ(area.Text(), "abc");
}

TEST(UndoHistory, TypingAfterAnUndoLosesOnlyTheRunTakenBack) {
    UndoHistory history;
    Area area(history);
    area.Load("## Title\n\n");
    area.Type("First paragraph.\n\nSecond one");
    ASSERT_TRUE(area.Undo());
    EXPECT_EQ(area.Text(), "## Title\n\nFirst paragraph.\n\nSecond ");
    area.Type("x");
    EXPECT_FALSE(area.Redo());
    const QString title = "## Title\n\n", first = title + "First paragraph.\n\n";
    EXPECT_EQ(Walk(area),
              (QStringList{first + "Second ", first, title + "First ", title, "-", title + "First ",
                           first, first + "Second ", first + "Second x"}));
}

TEST(UndoHistory, CommandsAndLargeChangesAreStepsOfTheirOwn) {
    UndoHistory history;
    Area area(history);
    area.Load("a");
    area.Command("# a");
    area.Type("b");
    area.Set(area.Text() + "pasted"); // more than 5 at once
    area.Type("c");
    EXPECT_EQ(Walk(area), (QStringList{"# abpasted", "# ab", "# a", "a", "-", "# a", "# ab",
                                       "# abpasted", "# abpastedc"}));
    // A command's snapshot that no change followed is where the typing starts.
    UndoHistory other;
    Area typed(other);
    typed.Load("x");
    other.EditorAction(typed.State());
    typed.Type("yz");
    ASSERT_TRUE(typed.Undo());
    EXPECT_EQ(typed.Text(), "x");
}

TEST(UndoHistory, WalkIsExactInverse) {
    // W, X, Y recorded by commands; the current text is Z.
    UndoHistory history;
    Area area(history);
    area.Load("W");
    area.Command("X");
    area.Command("Y");
    area.Command("Z");
    QStringList walk;
    for (int i = 0; i < 4; ++i)
        walk << (area.Undo() ? area.Text() : "-");
    for (int i = 0; i < 4; ++i)
        walk << (area.Redo() ? area.Text() : "-");
    EXPECT_EQ(walk, (QStringList{"Y", "X", "W", "-", "X", "Y", "Z", "-"}));
    EXPECT_EQ(area.Text(), "Z");
}

TEST(UndoHistory, TypeUndoRedoGivesTheTypingBack) {
    UndoHistory history;
    Area area(history);
    area.Load("text ");
    area.Type("more");
    ASSERT_TRUE(area.Undo());
    EXPECT_EQ(area.Text(), "text ");
    ASSERT_TRUE(area.Redo());
    EXPECT_EQ(area.Text(), "text more");
    EXPECT_FALSE(area.Redo());
}

TEST(UndoHistory, NothingToUndo) {
    UndoHistory history;
    Area area(history);
    EXPECT_FALSE(area.Undo()); // empty history
    EXPECT_FALSE(area.Redo());
    area.Load("x");
    EXPECT_FALSE(area.Undo()); // just loaded: the text would stay as it is
    EXPECT_EQ(history.Count(), 1);
    EXPECT_EQ(area.Text(), "x");
}

TEST(UndoHistory, AnUndoThatChangesNothingIsNoStep) {
    // The first command records the same text as the editor's first snapshot.
    UndoHistory history;
    Area area(history);
    area.Load("new");
    area.Command("# new");
    EXPECT_EQ(history.Count(), 2);
    ASSERT_TRUE(area.Undo());
    EXPECT_EQ(area.Text(), "new");
    EXPECT_FALSE(area.Undo());
    ASSERT_TRUE(area.Redo());
    EXPECT_EQ(area.Text(), "# new");
}

TEST(UndoHistory, SelectionComesBackWithTheText) {
    UndoHistory history;
    Area area(history);
    area.Set("ab word cd", 3, 4);
    history.EditorAction(area.State());
    area.Set("ab __word__ cd", 3, 8);
    ASSERT_TRUE(area.Undo());
    EXPECT_EQ(area.State(), (Snapshot{"ab word cd", 3, 4}));
    ASSERT_TRUE(area.Redo());
    EXPECT_EQ(area.State(), (Snapshot{"ab __word__ cd", 3, 8}));
}

TEST(UndoHistory, TypingAfterAnUndoDropsWhatLayAbove) {
    UndoHistory history;
    Area area(history);
    area.Load("A");
    area.Command("B");
    area.Command("C");
    ASSERT_TRUE(area.Undo()); // B
    area.Type("!");
    EXPECT_FALSE(area.Redo()); // C is gone
    ASSERT_TRUE(area.Undo());  // the typed character goes
    EXPECT_EQ(area.Text(), "B");
    ASSERT_TRUE(area.Undo());
    EXPECT_EQ(area.Text(), "A");
    ASSERT_TRUE(area.Redo());
    ASSERT_TRUE(area.Redo());
    EXPECT_EQ(area.Text(), "B!");
}

TEST(UndoHistory, ACommandAfterAnUndoKeepsTheUndoneStates) {
    UndoHistory history;
    Area area(history);
    area.Load("A");
    area.Command("B");
    ASSERT_TRUE(area.Undo()); // A
    area.Command("D");
    QStringList walk;
    while (area.Undo())
        walk << area.Text();
    EXPECT_EQ(walk, (QStringList{"A", "B", "A"}));
}

TEST(UndoHistory, MemoryIsBounded) {
    UndoHistory history;
    Area area(history);
    area.Load("0");
    for (int i = 1; i <= UndoHistory::kMaxSnapshots + 50; ++i)
        area.Command(QString::number(i));
    EXPECT_EQ(history.Count(), UndoHistory::kMaxSnapshots);
    // The oldest went; the newest are still there to walk back through.
    EXPECT_EQ(history.At(0).Text, QString::number(50));
    ASSERT_TRUE(area.Undo());
    EXPECT_EQ(area.Text(), QString::number(UndoHistory::kMaxSnapshots + 49));

    UndoHistory big;
    Area bigArea(big);
    const QString megabyte(1024 * 1024, QChar('x'));
    bigArea.Set(megabyte);
    for (int i = 0; i < 40; ++i)
        bigArea.Command(bigArea.Text() + "more text");
    EXPECT_LE(big.StoredCharacters(), UndoHistory::kMaxCharacters);
    EXPECT_LT(big.Count(), 40);
    ASSERT_TRUE(bigArea.Undo());
}

} // namespace
