#include "editor/ClosePrompt.h"

namespace ClosePrompt {

Outcome Run(const State& state, const Steps& steps) {
    const bool serverDue = state.SyncOnline && state.SaveChangesOnline;
    // An entry only on the server needs no document; one that has a
    // document keeps it up to date.
    const bool fileDue = state.SaveChanges && (!state.SyncOnline || state.HasDocument);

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
