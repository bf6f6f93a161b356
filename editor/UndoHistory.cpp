#include "editor/UndoHistory.h"

#include <cstdlib>

void UndoHistory::EditorAction(const Snapshot& current) {
    Append(current);
    mPos = -1;
    mInAction = true;
}

void UndoHistory::TextChanged(const Snapshot& now) {
    if (!mInAction && !mInUndo && mLastTextChange &&
        std::abs(now.Text.size() - mLastTextChange->Text.size()) > 5) {
        Append(*mLastTextChange);
        mPos = -1;
    }
    mInAction = false;
    mLastTextChange = now;
    if (!mInUndo && mPos >= 0) {
        DropAbovePosition();
        mPos = -1;
    }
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
}

void UndoHistory::Append(const Snapshot& snapshot) {
    mEntries.push_back(snapshot);
    mCharacters += snapshot.Text.size();
    TrimOldest();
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
    mInUndo = true;
    restore(snapshot);
    mInUndo = false;
    return true;
}
