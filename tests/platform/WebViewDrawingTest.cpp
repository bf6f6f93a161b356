#include "platform/WebViewDrawing.h"

#include <gtest/gtest.h>

namespace {

// Only a render node or an NVIDIA device means OpenGL can draw on a graphics
// device; a display node alone, or nothing, leaves the processor to draw.
TEST(WebViewDrawing, SoftwareWithoutARenderNodeOrAnNvidiaDevice) {
    const struct {
        const char* Name;
        QStringList Nodes;
        bool Nvidia;
        bool Software;
    } cases[] = {
        {"no /dev/dri (Xvfb, a container)", {}, false, true},
        {"a display node alone (a virtual display adapter)", {"card0", "by-path"}, false, true},
        {"a render node", {"by-path", "card0", "renderD128"}, false, false},
        {"a second card's render node", {"card1", "renderD129"}, false, false},
        {"an NVIDIA device without nodes", {}, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WebViewDrawing::DrawInSoftware(c.Nodes, c.Nvidia), c.Software) << c.Name;
}

} // namespace
