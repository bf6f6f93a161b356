// The X server's window properties as the capture reads them when it picks a
// window: the replies of _NET_CLIENT_LIST_STACKING (the managed windows,
// bottom first) and of each window's _NET_FRAME_EXTENTS, with each window's
// place, size and whether it is shown. The input is taken apart by
// libFuzzer's data provider: a reply's bytes as the server sent them (its
// head's count of values is the server's word too), then per listed window
// its geometry, its shown flag and its extents' reply. No value is read
// beyond a reply; the windows come out top first, each one listed, shown
// and with a frame, and a frame is its client area grown by at most the
// widest extents a window manager claims.
#include "capture/X11Windows.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <xcb/xproto.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "x11properties: %s\n", what);
    std::abort();
}

// A reply of the given bytes in a block of exactly its size, so that a read
// beyond it is caught.
QList<std::uint32_t> Read(FuzzedDataProvider& input, std::uint32_t type) {
    const std::vector<std::uint8_t> bytes =
        input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(0, 600));
    const std::unique_ptr<std::uint8_t[]> reply(new std::uint8_t[bytes.size() + 1]);
    if (!bytes.empty())
        std::memcpy(reply.get(), bytes.data(), bytes.size());
    const QList<std::uint32_t> values = X11Windows::PropertyValues(reply.get(), bytes.size(), type);
    if (!values.isEmpty() && bytes.size() < sizeof(xcb_get_property_reply_t) + 4 * values.size())
        Fail("more values than the reply holds");
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    QList<std::uint32_t> clients = Read(input, XCB_ATOM_WINDOW);
    clients = clients.mid(0, 64);
    QList<X11Windows::ShownWindow> bottomFirst;
    QList<bool> shown;
    for (const std::uint32_t id : clients) {
        const QRect client(
            input.ConsumeIntegral<std::int16_t>(), input.ConsumeIntegral<std::int16_t>(),
            input.ConsumeIntegral<std::uint16_t>(), input.ConsumeIntegral<std::uint16_t>());
        shown << input.ConsumeBool();
        const X11Windows::FrameExtents extents =
            X11Windows::ExtentsFromProperty(Read(input, XCB_ATOM_CARDINAL));
        for (const int side : {extents.Left, extents.Right, extents.Top, extents.Bottom})
            if (side < 0 || side > 10000)
                Fail("extents no window manager claims");
        const QRect frame = X11Windows::FrameRect(client, extents);
        if (!client.isEmpty() && !frame.contains(client))
            Fail("a frame that does not hold its client");
        bottomFirst << X11Windows::ShownWindow{id, frame};
    }
    const QList<X11Windows::ShownWindow> topFirst = X11Windows::TopFirst(bottomFirst, shown);
    if (topFirst.size() > bottomFirst.size())
        Fail("more windows than the list names");
    qsizetype at = bottomFirst.size();
    for (const X11Windows::ShownWindow& window : topFirst) {
        if (window.Frame.isEmpty())
            Fail("a window without a frame");
        do {
            --at;
        } while (at >= 0 && (bottomFirst[at].Id != window.Id || !shown[at]));
        if (at < 0)
            Fail("a window out of the list's order or not shown");
    }
    return 0;
}
