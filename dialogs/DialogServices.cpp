/*
 * Keeps one replacement step for the whole program in a function-local static; Beep looks it up at
 * each call.
 */
#include "dialogs/DialogServices.h"

#include <QApplication>

namespace DialogServices {

namespace {

std::function<void()>& BeepStep() {
    static std::function<void()> step;
    return step;
}

} // namespace

void Beep() {
    if (BeepStep())
        BeepStep()();
    else
        QApplication::beep();
}

void SetBeep(std::function<void()> beep) {
    BeepStep() = std::move(beep);
}

} // namespace DialogServices
