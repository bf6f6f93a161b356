#include "editor/ClosePrompt.h"

namespace ClosePrompt {

Outcome Run(const State& state, const Steps& steps) {
    const bool serverDue = state.SyncOnline && state.SaveChangesOnline;
    const bool fileAllowed = !state.SyncOnline || (state.SaveChangesOnline && state.HasDocument);
    const bool fileDue = fileAllowed && state.SaveChanges;

    if (serverDue) {
        switch (steps.Ask(Question::Server)) {
        case Answer::Cancel:
            return Outcome::KeepOpen;
        case Answer::Save:
            steps.Deploy();
            return Outcome::KeepOpenUntilDeployed;
        case Answer::DontSave:
            break;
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
