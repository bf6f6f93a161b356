/*
 * Reads the stacking order, geometry and map state of the managed windows over Qt's own xcb
 * connection, and can ask for one window to be minimised. ShownWindowsTopFirst takes the ids from
 * the root window, queries each one, and passes the raw lists to pure functions that bound, grow,
 * filter and reverse them. A query without a reply turns into an empty, zero or false value, so a
 * window that vanishes halfway simply drops out. Nothing is kept between calls; atoms are looked
 * up anew each time.
 */
#include "capture/X11Windows.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace X11Windows {

FrameExtents ExtentsFromProperty(const QList<std::uint32_t>& values) {
    if (values.size() != 4)
        return {};
    // A window manager never claims a frame this wide; larger values are damage.
    for (const std::uint32_t value : values) {
        // Compared while still unsigned, so the conversions to int below cannot turn a huge value
        // negative. One bad side discards all four.
        if (value > 10000)
            return {};
    }
    // The property's order is the struct's order: 1, 1, 24, 4 means a top edge of 24 and a bottom
    // edge of 4.
    return {int(values.at(0)), int(values.at(1)), int(values.at(2)), int(values.at(3))};
}

QList<std::uint32_t> PropertyValues(const void* reply, std::size_t size, std::uint32_t type) {
    QList<std::uint32_t> values;
    if (!reply || size < sizeof(xcb_get_property_reply_t))
        return values;
    // The header is copied out because the caller's buffer need not be aligned for the struct; the
    // values below are copied for the same reason.
    xcb_get_property_reply_t head;
    std::memcpy(&head, reply, sizeof head);
    if (head.format != 32 || head.type != type)
        return values;
    // The count is the server's word; the reply's own length bounds it.
    const std::size_t held = (size - sizeof head) / 4;
    // A reply that claims 10 values but holds 8 bytes after its header gives 2.
    const std::size_t count = std::min<std::size_t>(head.value_len, held);
    const auto* bytes = static_cast<const unsigned char*>(reply) + sizeof head;
    values.reserve(qsizetype(count));
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t value;
        std::memcpy(&value, bytes + 4 * i, 4);
        values << value;
    }
    return values;
}

// A client at (100, 124) of 800 x 600 with extents 1, 1, 24, 4 gives a frame at (99, 100) of 802 x
// 628.
QRect FrameRect(const QRect& client, const FrameExtents& extents) {
    return client.adjusted(-extents.Left, -extents.Top, extents.Right, extents.Bottom);
}

QList<ShownWindow> TopFirst(const QList<ShownWindow>& bottomFirst, const QList<bool>& shown) {
    QList<ShownWindow> windows;
    for (qsizetype i = bottomFirst.size() - 1; i >= 0; --i) {
        // The two lists are matched by index, and a window without a flag counts as not shown. An
        // empty frame means that the geometry could not be read.
        if (i < shown.size() && shown.at(i) && !bottomFirst.at(i).Frame.isEmpty())
            windows << bottomFirst.at(i);
    }
    return windows;
}

namespace {

// xcb allocates its replies with malloc and leaves them to the caller, so they must go back
// through free and not delete.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    // The 1 asks for an existing atom only: a name that nobody has interned gives XCB_ATOM_NONE
    // instead of a new atom.
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QList<std::uint32_t> Cardinals(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name,
                               xcb_atom_t type, uint32_t most) {
    if (name == XCB_ATOM_NONE)
        return {};
    // The 0 after the connection leaves the property in place after reading; `most` counts 32-bit
    // units, not bytes.
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, type, 0, most), nullptr));
    if (!reply)
        return {};
    return PropertyValues(reply.get(),
                          sizeof(xcb_get_property_reply_t) + 4 * std::size_t(reply->length), type);
}

} // namespace

namespace {

xcb_connection_t* Connection() {
    // The native interface is null when Qt runs on another platform plugin, which is how the
    // public functions notice that they are off X11.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace

bool FrameShown(std::uint32_t client) {
    xcb_connection_t* connection = Connection();
    if (!connection || !client)
        return false;
    // Climb to the child of the root that holds the client: the frame.
    xcb_window_t window = client;
    // Each level costs a round trip to the server; the bound keeps the climb finite, and after 16
    // steps the window reached so far is judged.
    for (int depth = 0; depth < 16; ++depth) {
        const Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
        if (!tree)
            return false;
        // A client that is not reparented is itself a child of the root, so the loop ends at once
        // and its own state is checked.
        if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
            break;
        window = tree->parent;
    }
    const Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool Iconify(std::uint32_t client) {
    xcb_connection_t* connection = Connection();
    if (!connection || !client)
        return false;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    const xcb_atom_t changeState = Atom(connection, "WM_CHANGE_STATE");
    if (!screens.rem || changeState == XCB_ATOM_NONE)
        return false;
    xcb_client_message_event_t event;
    // Zeroed first, so that the data words not set below go out as 0.
    std::memset(&event, 0, sizeof(event));
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = client;
    event.type = changeState;
    event.data.data32[0] = 3; // IconicState
    // The request goes to the root window with both substructure masks, because that is where a
    // window manager listens for it.
    xcb_send_event(connection, 0, screens.data->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    // xcb only queues requests; without the flush this one could wait for later traffic. True
    // means sent, not that the window is minimised.
    xcb_flush(connection);
    return true;
}

QList<ShownWindow> ShownWindowsTopFirst() {
    xcb_connection_t* connection = Connection();
    if (!connection)
        return {};
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (!screens.rem)
        return {};
    const xcb_window_t root = screens.data->root;
    const xcb_atom_t stacking = Atom(connection, "_NET_CLIENT_LIST_STACKING");
    const xcb_atom_t extentsAtom = Atom(connection, "_NET_FRAME_EXTENTS");

    QList<ShownWindow> bottomFirst;
    QList<bool> shown;
    const QList<std::uint32_t> clients =
        Cardinals(connection, root, stacking, XCB_ATOM_WINDOW, 4096);
    for (const std::uint32_t id : clients) {
        const xcb_window_t window = id;
        // Ask for everything at once, then read the replies.
        const auto attributesCookie = xcb_get_window_attributes(connection, window);
        const auto geometryCookie = xcb_get_geometry(connection, window);
        // The geometry's own x and y are relative to the parent, often the frame, so the client's
        // (0, 0) is translated to root coordinates instead.
        const auto originCookie = xcb_translate_coordinates(connection, window, root, 0, 0);
        const Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection, attributesCookie, nullptr));
        const Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(connection, geometryCookie, nullptr));
        const Reply<xcb_translate_coordinates_reply_t> origin(
            xcb_translate_coordinates_reply(connection, originCookie, nullptr));
        ShownWindow entry;
        entry.Id = id;
        // A window destroyed since the list was read has no geometry; its frame stays empty and
        // TopFirst leaves it out.
        if (geometry && origin) {
            const QRect client(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
            entry.Frame =
                FrameRect(client, ExtentsFromProperty(Cardinals(connection, window, extentsAtom,
                                                                XCB_ATOM_CARDINAL, 4)));
        }
        // Both lists grow on every pass, whatever failed, because TopFirst pairs them by index.
        bottomFirst << entry;
        shown << (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE);
    }
    return TopFirst(bottomFirst, shown);
}

} // namespace X11Windows
