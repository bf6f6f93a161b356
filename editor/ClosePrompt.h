#pragma once

#include <functional>

// The questions an entry editor asks before it closes, as a plain function of
// its flags over injected steps. One question: about changes not yet deployed
// (the server question), about changes its local document lacks (the file
// question), or, when both are due, one question whose Save does both. The
// file question is due whenever the document on disk is older than the
// editor, also for an entry on the server: a document that lacks what a
// deploy gave the entry (its id above all) would make a second entry when
// opened and deployed again. The same questions are asked when the
// application quits.
namespace ClosePrompt {

enum class Question {
    Server,      // "Save changes … to Movable Type before closing?"
    FileChanges, // the entry has a document: "Save changes … before closing?"
    FileNew,     // no document yet: "Do you want to keep this new document …?"
    Both,        // "Save changes … to Movable Type and to its document …?"
};

enum class Answer { Cancel, Save, DontSave };

struct State {
    bool SyncOnline = false;
    bool SaveChangesOnline = false;
    bool HasDocument = false;
    bool SaveChanges = false;
};

struct Steps {
    std::function<Answer(Question)> Ask;
    // Starts the deploy; the editor closes itself once it succeeded.
    std::function<void()> Deploy;
    // Saves to the document; false when nothing was written (dialog
    // cancelled, the format hint sent the user to the settings, a failed
    // write), which keeps the window open so nothing is lost.
    std::function<bool()> Save;
};

enum class Outcome {
    Close,
    KeepOpen,
    KeepOpenUntilDeployed, // the editor sets IsClosing
};

Outcome Run(const State& state, const Steps& steps);

// What the questions of a close are about. A quit does not wait for a deploy
// under way (`deploying`): the editor closes as a kill would end it, the
// record of a create kept for the next start to look up. The server's
// question is then left out (that deploy carries the changes, and no other
// can start as the program ends); the document's is asked as ever.
State AtClose(State state, bool deploying);

// After the deploy that a question's Save started has gone through: the
// Save was the writer's answer for the document too, so a document that the
// deploy left older than the editor (what the server gave the entry) is
// saved without a second question. A change made while the request ran is
// still to deploy and is asked about as ever.
bool SaveAfterDeploy(const State& state);

// Whether closing would ask a question: the window shows its modified mark
// exactly then, so a quit that says nothing never leaves a marked editor.
bool Due(const State& state);

} // namespace ClosePrompt
