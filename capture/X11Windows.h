#pragma once

#include <QList>
#include <QRect>

#include <cstddef>
#include <cstdint>

// The top-level windows on an X11 screen as the window manager shows them:
// the managed windows of _NET_CLIENT_LIST_STACKING, each with its frame (its
// client area grown by _NET_FRAME_EXTENTS), top first. The arithmetic is kept
// apart from the queries so that it can be checked without a server.
namespace X11Windows {

// Left, right, top and bottom: the order of _NET_FRAME_EXTENTS.
struct FrameExtents {
    int Left = 0;
    int Right = 0;
    int Top = 0;
    int Bottom = 0;
};

// The 32-bit values of a GetProperty reply as the X server sent it: `reply`
// is the whole reply, `size` its bytes (32 and 4 for each unit of the
// reply's length). None unless it is of `type` and of format 32; never more
// than the reply holds, whatever its count of values says.
QList<std::uint32_t> PropertyValues(const void* reply, std::size_t size, std::uint32_t type);

// The extents from the property's values; none (all 0) unless there are four.
FrameExtents ExtentsFromProperty(const QList<std::uint32_t>& values);

// The frame as shown: the client rectangle (its origin in root coordinates)
// grown by the extents on each side.
QRect FrameRect(const QRect& client, const FrameExtents& extents);

// One managed window: its id and its frame, in root (device) pixels.
struct ShownWindow {
    std::uint32_t Id = 0;
    QRect Frame;
};

// _NET_CLIENT_LIST_STACKING lists bottom first: the windows top first, those
// not shown (unmapped, minimised) left out.
QList<ShownWindow> TopFirst(const QList<ShownWindow>& bottomFirst, const QList<bool>& shown);

// The shown managed windows of the X server the application runs on, top
// first. Empty off X11 or when the window manager keeps no stacking list.
QList<ShownWindow> ShownWindowsTopFirst();

// Whether the window manager still shows the client's frame (its top-level
// ancestor is mapped): a window being minimised may be animated after the
// client itself is gone. False off X11.
bool FrameShown(std::uint32_t client);

// Asks the window manager to minimise the client (ICCCM's WM_CHANGE_STATE to
// IconicState) and nothing else. Qt's own minimising of a maximised window
// first asks for the maximised state to be taken off and then put back, and a
// window manager that gets the three requests together may leave the window
// shown (openbox does now and then). False off X11.
bool Iconify(std::uint32_t client);

} // namespace X11Windows
