#pragma once
// The top-level windows the user sees on the display, and the process each belongs to.
//
// Contract:
// - Which windows: where a window manager publishes the clients it manages (a live
//   _NET_SUPPORTING_WM_CHECK window and _NET_CLIENT_LIST_STACKING or _NET_CLIENT_LIST on the
//   root), exactly those. Elsewhere, the windows carrying WM_STATE in the Normal or Iconic state
//   below the root's children (the clients of a window manager without that list), and where a
//   mapped root child has none below it, that child itself (no window manager at all). Helper
//   windows a toolkit never maps (Qt's and GTK's client leaders) and override-redirect windows
//   (menus, tooltips) are never listed.
// - Whose: the X server's own record of the client that made the window (the X Resource
//   extension's local client process identifier), asked for every new window in one request.
//   Only where the server cannot say (no extension, or a client that reached it over the network)
//   does the window's _NET_WM_PID count, and then only as exactly one 32-bit CARDINAL. A window
//   whose owner is still unknown has owner 0.
// - Cost: building the map costs two round trips with a window manager that publishes its list
//   (the list, then the check window), plus one for the owners (the server's record, asked by
//   client: one value per client, not per window) and one more only where some window's owner
//   the record cannot name; the fallback walks the tree a level per round trip. A map is served
//   for WindowListMaxAgeMs.
// - Single-threaded, like the connection it is read over.

#include <chrono>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <xcb/xcb.h>

#include "platform/WinTypes.h"
#include "platform/x11/X11Connection.h"

struct WindowMap {
    std::vector<xcb_window_t> windows;  // top of the stacking order first
    std::unordered_map<DWORD, std::vector<xcb_window_t>> byOwner;  // each known owner's, in that order
    std::unordered_map<xcb_window_t, DWORD> owners;  // every listed window's, 0 when unknown
    std::chrono::steady_clock::time_point taken;
    std::uint64_t generation = 0;  // the connection it was read over; 0 before the first
};

// The client a window belongs to: its id less the resource part, whose size every client of a
// server shares. Windows of one client are served by one connection and one event loop.
std::uint32_t ClientBase(X11Display& display, xcb_window_t window);

// The map of now: the last one while it is fresh and of this connection, else read again.
const WindowMap& CurrentWindowMap(X11Display& display);

// The owners of these windows, in the same order: from the map while it is fresh, for windows it
// lists (a window since gone would otherwise go on being owned), asked of the server (in one
// batch) for the others. exists[i] tells whether the server still knew
// window i when asked; windows taken from the map count as existing.
struct WindowOwners {
    std::vector<DWORD> owners;
    std::vector<bool> exists;
};
WindowOwners OwnersOfWindows(X11Display& display, const std::vector<xcb_window_t>& windows);
