/*
 * Sounds the settings window's beep through a replaceable function, with Qt's own beep as the
 * fallback.
 */
#include "preferences/PreferencesPrompts.h"

#include <QApplication>

namespace PreferencesPrompts {

namespace {

// Built on first use, so start-up order does not matter.
std::function<void()>& CurrentBeeper() {
    static std::function<void()> beeper;
    return beeper;
}

} // namespace

void Beep() {
    if (CurrentBeeper())
        CurrentBeeper()();
    else
        QApplication::beep();
}

void SetBeeper(std::function<void()> beeper) {
    CurrentBeeper() = std::move(beeper);
}

} // namespace PreferencesPrompts
