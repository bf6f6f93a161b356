#pragma once

#include <functional>

// The settings window's beep. Its questions and notes are the application's
// message box (App::MessageBox, answered in tests through App::TestHooks.PromptSeam);
// the beep has a seam of its own so a test can count it.
namespace PreferencesPrompts {

void Beep();

// Test seam: replaces the beep; an empty function restores the default.
void SetBeeper(std::function<void()> beeper);

} // namespace PreferencesPrompts
