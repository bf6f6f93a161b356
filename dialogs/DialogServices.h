#pragma once

#include <functional>

// What the insertion dialogs share: the beep, as a seam that tests count.
namespace DialogServices {

// QApplication::beep(), or the test's step while one is set.
void Beep();
// Sets the step the beep runs instead (empty: the real beep again).
void SetBeep(std::function<void()> beep);

} // namespace DialogServices
