#include "editor/UndoHistory.h"

#include <cstdlib>

namespace {

// The text right before the caret is a space or a line feed.
bool EndsInSpace(const UndoHistory::Snapshot& s) {
    return s.Length == 0 && s.Start > 0 && s.Start <= s.Text.size() &&
           s.Text.at(s.Start - 1).isSpace();
}

} // namespace

void UndoHistory::EditorAction(const Snapshot& current) {
    Append(current);
    mPos = -1;
    mInAction = true;
    mRunOpen = false;
}

void UndoHistory::EndAction() {
    mInAction = false;
    mRunOpen = false;
}

void UndoHistory::TextChanged(const Snapshot& now) {
    if (mInUndo) {
        // Undo or Redo is putting a snapshot back.
    } else if (mInAction) {
        // The command recorded the state before. A command that changed
        // nothing leaves that state as the start of the typing that follows.
        mRunOpen = true;
    } else if (std::abs(now.Text.size() - mLastTextChange.Text.size()) > 5) {
        AppendUnlessTop(mLastTextChange);
        mPos = -1;
        mRunOpen = false;
    } else {
        Typed(now);
    }
    mInAction = false;
    mLastTextChange = now;
}

void UndoHistory::Typed(const Snapshot& now) {
    if (mPos >= 0) {
        // Typing after an Undo: what the Undo took back goes.
        DropAbovePosition();
        mPos = -1;
    }
    const bool wordEnds = EndsInSpace(mLastTextChange) && !EndsInSpace(now) &&
                          now.Text.size() > mLastTextChange.Text.size();
    if (!mRunOpen || wordEnds)
        AppendUnlessTop(mLastTextChange);
    mRunOpen = true;
}

void UndoHistory::Pause() {
    mRunOpen = false;
}

void UndoHistory::CaretMoved(int start, int length, qsizetype textSize) {
    // Inside a change the text is not yet the last change's: no move.
    if (textSize != mLastTextChange.Text.size())
        return;
    if (start == mLastTextChange.Start && length == mLastTextChange.Length)
        return;
    mRunOpen = false;
    mLastTextChange.Start = start;
    mLastTextChange.Length = length;
}

bool UndoHistory::Undo(const Snapshot& current,
                       const std::function<void(const Snapshot&)>& restore) {
    if (mEntries.empty())
        return false;
    bool recorded = false;
    if (mPos < 0) {
        // The current text is not yet in the history: record it so that Redo
        // can bring it back.
        Append(current);
        recorded = true;
    }
    int target = (recorded ? Count() - 1 : mPos) - 1;
    while (target >= 0 && mEntries.at(target).Text == current.Text)
        --target;
    if (target < 0) {
        if (recorded) {
            mCharacters -= mEntries.back().Text.size();
            mEntries.pop_back();
        }
        return false;
    }
    return RestoreAt(target, restore);
}

bool UndoHistory::Redo(const Snapshot& current,
                       const std::function<void(const Snapshot&)>& restore) {
    if (mPos < 0)
        return false;
    int target = mPos + 1;
    while (target < Count() && mEntries.at(target).Text == current.Text)
        ++target;
    if (target >= Count())
        return false;
    return RestoreAt(target, restore);
}

void UndoHistory::StartAfresh(const Snapshot& loaded) {
    mEntries.clear();
    mCharacters = 0;
    Append(loaded);
    mPos = -1;
    mRunOpen = false;
}

void UndoHistory::Append(const Snapshot& snapshot) {
    mEntries.push_back(snapshot);
    mCharacters += snapshot.Text.size();
    TrimOldest();
}

void UndoHistory::AppendUnlessTop(const Snapshot& snapshot) {
    if (mEntries.empty() || !(mEntries.back() == snapshot))
        Append(snapshot);
}

void UndoHistory::TrimOldest() {
    while (Count() > 1 && (Count() > kMaxSnapshots || mCharacters > kMaxCharacters)) {
        mCharacters -= mEntries.front().Text.size();
        mEntries.pop_front();
        if (mPos >= 0)
            mPos = mPos > 0 ? mPos - 1 : -1;
    }
}

void UndoHistory::DropAbovePosition() {
    while (Count() > mPos + 1) {
        mCharacters -= mEntries.back().Text.size();
        mEntries.pop_back();
    }
}

bool UndoHistory::RestoreAt(int index, const std::function<void(const Snapshot&)>& restore) {
    const Snapshot snapshot = mEntries.at(index);
    mPos = index;
    mRunOpen = false;
    mInUndo = true;
    restore(snapshot);
    mInUndo = false;
    return true;
}
