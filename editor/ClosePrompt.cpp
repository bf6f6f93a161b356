/*
 * Decides from an editor's flags which closing question is due, asks it through the injected steps
 * and turns the answer into an outcome. ServerDue and FileDue are the base of every decision, so
 * Due and Run cannot disagree.
 */
#include "editor/ClosePrompt.h"

namespace ClosePrompt {

namespace {

bool ServerDue(const State& state) {
    return state.SyncOnline && state.SaveChangesOnline;
}

// An entry only on the server needs no document; one that has a document
// keeps it up to date.
bool FileDue(const State& state) {
    return state.SaveChanges && (!state.SyncOnline || state.HasDocument);
}

} // namespace

// Works on a copy, so the caller's flags stay as they are. Clearing the flag turns a question
// about both into the document's alone.
State AtClose(State state, bool deploying) {
    if (deploying)
        state.SaveChangesOnline = false;
    return state;
}

bool SaveAfterDeploy(const State& state) {
    // HasDocument leaves out a new offline entry, which FileDue alone would accept.
    return state.HasDocument && FileDue(state) && !ServerDue(state);
}

bool Due(const State& state) {
    return ServerDue(state) || FileDue(state);
}

Outcome Run(const State& state, const Steps& steps) {
    const bool serverDue = ServerDue(state);
    const bool fileDue = FileDue(state);

    if (serverDue && fileDue) {
        switch (steps.Ask(Question::Both)) {
        case Answer::Cancel:
            return Outcome::KeepOpen;
        case Answer::Save:
            // The document first: a deploy cannot be taken back.
            if (!steps.Save())
                return Outcome::KeepOpen;
            steps.Deploy();
            return Outcome::KeepOpenUntilDeployed;
        case Answer::DontSave:
            return Outcome::Close;
        }
    }
    if (serverDue) {
        switch (steps.Ask(Question::Server)) {
        case Answer::Cancel:
            return Outcome::KeepOpen;
        case Answer::Save:
            steps.Deploy();
            return Outcome::KeepOpenUntilDeployed;
        case Answer::DontSave:
            return Outcome::Close;
        }
    }
    if (!fileDue)
        return Outcome::Close;
    // FileNew comes up only for an entry not online, since FileDue otherwise requires a document.
    switch (steps.Ask(state.HasDocument ? Question::FileChanges : Question::FileNew)) {
    case Answer::Cancel:
        return Outcome::KeepOpen;
    case Answer::Save:
        return steps.Save() ? Outcome::Close : Outcome::KeepOpen;
    case Answer::DontSave:
        break;
    }
    return Outcome::Close;
}

} // namespace ClosePrompt
