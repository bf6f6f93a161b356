#include "editor/EditEntry.h"

// Commands of the editor whose work is not part of the program yet. Each says
// it did not handle the command, so the choice goes on to the application and
// the standard editing commands of the focused control. Whoever builds one of
// them moves it out of this file.

#define VORN_NOT_YET_HANDLED(name)                                                                 \
    bool EditEntry::name() {                                                                       \
        return false;                                                                              \
    }

#undef VORN_NOT_YET_HANDLED
