// The settings window's state file: whatever it holds, the reading gives a
// state that is written and read back as the same state.
#include "fuzz/FuzzSupport.h"
#include "preferences/WindowState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(FuzzSupport::Bytes(data, size));
    const WindowState::Reading reading = WindowState::Decode(text);
    WindowState::LeadingInteger(text);
    if (!reading.HasPosition || !reading.HasPanel || !reading.HasToolbar)
        return 0;
    WindowState::State state;
    state.Left = reading.Left;
    state.Top = reading.Top;
    state.ToolBarVisible = reading.ToolBarVisible;
    state.CurrentPanel = reading.CurrentPanel;
    const WindowState::Reading again = WindowState::Decode(WindowState::Encode(state));
    if (again.Damaged || again.Left != state.Left || again.Top != state.Top ||
        again.ToolBarVisible != state.ToolBarVisible || again.CurrentPanel != state.CurrentPanel)
        FuzzSupport::Fail("a state read from the file does not survive writing and reading");
    WindowState::PanelForName(state.CurrentPanel);
    return 0;
}
