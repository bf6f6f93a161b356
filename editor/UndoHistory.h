#pragma once

#include <QString>

#include <deque>
#include <functional>

// The undo history of one text area. A snapshot is the area's whole text with
// its selection. Snapshots enter the history when an editing command is about
// to change the text (EditorAction), when one change alters the length of the
// text by more than 5 characters (the state before it is recorded), when a
// document is loaded (StartAfresh), and when a run of typing begins.
//
// Typing is cut into runs, each one Undo step: the state before a run's first
// change is recorded when the run begins. A run ends at a pause (Pause, from
// the editor's timer), when a character other than a space follows a typed
// space or line feed (the end of a word or line), when the caret moves
// elsewhere than the typing left it (CaretMoved), and at a command, a large
// change, an Undo or a Redo. So one Undo takes back the last run, and typing
// after an Undo drops only what that Undo took back.
//
// Undo and Redo are exact inverses: the first Undo records the current text so
// that Redo can bring it back, and each Redo restores the snapshot above the one
// last restored. A step that would leave the text as it is counts as no step.
// Typing after an Undo drops the snapshots above the one restored; a command or
// a large change appends after them instead, so further Undos walk back
// through them.
//
// Memory is bounded: at most kMaxSnapshots snapshots and kMaxCharacters
// characters of text are kept, the oldest going first (the newest snapshot
// always stays). Unchanged texts share one buffer.
class UndoHistory {
public:
    struct Snapshot {
        QString Text;
        int Start = 0;
        int Length = 0;
        bool operator==(const Snapshot&) const = default;
    };

    static constexpr int kMaxSnapshots = 300;
    static constexpr qsizetype kMaxCharacters = 24 * 1024 * 1024;

    // A command is about to change the text: records its current state. The
    // next text change is the command's own and records nothing further.
    void EditorAction(const Snapshot& current);
    // The command's change is done: what is typed next is a step of its own.
    // (A snapshot taken by a command that then changed nothing is the start of
    // the typing that follows it.)
    void EndAction();

    // The area's text has changed (call from inside the change, with the state
    // after it). Records the state before a change of more than 5 characters
    // and drops what an Undo left above when the user types.
    void TextChanged(const Snapshot& now);

    // Puts the previous (next) state back through restore, which sets the
    // area's text and selection; the text change it causes is recognised as the
    // history's own. False when there is nothing to restore.
    bool Undo(const Snapshot& current, const std::function<void(const Snapshot&)>& restore);
    bool Redo(const Snapshot& current, const std::function<void(const Snapshot&)>& restore);

    // After a document is loaded: the history holds just this state.
    void StartAfresh(const Snapshot& loaded);

    // The typist paused: the next typing is a step of its own.
    void Pause();
    // The selection is now start/length in a text of textSize characters: when
    // the text is the last change's and the caret is elsewhere, the run of
    // typing ends, and the next one starts from here.
    void CaretMoved(int start, int length, qsizetype textSize);

    bool IsInUndo() const { return mInUndo; }
    bool InAction() const { return mInAction; }
    int Count() const { return int(mEntries.size()); }
    const Snapshot& At(int index) const { return mEntries.at(index); }
    // Index of the state restored last by Undo or Redo; -1 while the current
    // text is not one of the snapshots (after an edit).
    int Position() const { return mPos; }
    qsizetype StoredCharacters() const { return mCharacters; }

private:
    void Append(const Snapshot& snapshot);
    // Records the state before a change unless the history already ends with it.
    void AppendUnlessTop(const Snapshot& snapshot);
    // A change of a few characters by the typist.
    void Typed(const Snapshot& now);
    void TrimOldest();
    // Drops the snapshots above mPos (typing after an Undo).
    void DropAbovePosition();
    bool RestoreAt(int index, const std::function<void(const Snapshot&)>& restore);

    std::deque<Snapshot> mEntries;
    int mPos = -1;
    qsizetype mCharacters = 0;
    bool mInUndo = false;
    bool mInAction = false;
    // The state right after the last text change (an area starts empty).
    Snapshot mLastTextChange;
    // A run of typing is open: its starting state is the history's top.
    bool mRunOpen = false;
};
