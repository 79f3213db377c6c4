#pragma once
// The top-level windows of the display: which process owns one, and whether it still answers.
//
// The layer keeps a display connection of its own, opened on first use from $DISPLAY; with no
// display (DISPLAY unset, the server unreachable, or a build without X11) there are no windows
// and every call below takes its failure path.
//
// Contract:
// - Single-threaded: the user-interface thread calls these, one at a time.
// - EnumWindows hands out the top-level client windows, top of the stacking order first, visible
//   or not. With a window manager its frames are descended to the client that carries WM_STATE;
//   without one the root's children are the clients. Walking the tree costs several server round
//   trips per window, so the list is queried once and served to the walks that follow it for at
//   most WindowListMaxAgeMs; a walk after that queries the server again.
// - GetWindowThreadProcessId reads the window's _NET_WM_PID: 0 when the window has none, when
//   it is not exactly one 32-bit CARDINAL (another client may set anything), or when the window
//   is gone. Thread identifiers are not known for X11 windows; the thread out-value is set to 0.
// - SendMessageTimeoutA supports only WM_NULL, which it turns into a _NET_WM_PING round trip
//   (see there). It blocks for at most the time-out.
// - Nothing is thrown or logged; failures come back as the results stated.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/WinTypes.h"

// A top-level window: its X11 window id, 0 for none.
struct HWND {
    std::uint32_t id = 0;  // 0 names no window

    constexpr HWND() = default;
    constexpr HWND(std::nullptr_t) {}
    constexpr explicit HWND(std::uint32_t windowId) : id(windowId) {}
    constexpr explicit operator bool() const { return id != 0; }
    friend constexpr bool operator==(HWND, HWND) = default;
};

using LPARAM = std::intptr_t;
using WPARAM = std::uintptr_t;
using LRESULT = std::intptr_t;
using DWORD_PTR = std::uintptr_t;
using PDWORD_PTR = DWORD_PTR*;
using WNDENUMPROC = BOOL (*)(HWND window, LPARAM data);

constexpr UINT WM_NULL = 0x0000;
constexpr UINT SMTO_NORMAL = 0x0000;
constexpr UINT SMTO_BLOCK = 0x0001;
constexpr UINT SMTO_ABORTIFHUNG = 0x0002;

// How long one query of the window list serves the walks that follow it.
constexpr int WindowListMaxAgeMs = 200;

// Calls proc for each top-level window until it returns FALSE. Cost when the list is stale: a few
// round trips for the whole tree (one per level of frames, all windows of a level at once). TRUE when the walk ran (also with
// no windows at all), FALSE when there is no display.
BOOL EnumWindows(WNDENUMPROC proc, LPARAM data);

// The owning process of a window (its _NET_WM_PID), 0 when unknown. *threadId, when given, is 0.
// Served from the window list while it is fresh, else one round trip.
DWORD GetWindowThreadProcessId(HWND window, DWORD* threadId);

// Whether the window still exists: one round trip. FALSE for none, or without a display.
BOOL IsWindow(HWND window);

// WM_NULL: asks the window's client to answer a _NET_WM_PING within timeoutMs.
// - Nonzero when it answered in time, or when it does not take part in the ping protocol
//   (nothing to ask), or when it is a window of this process: the thread that asks is the one
//   that would answer, so, as with a message sent to one's own window, it is handled in place
//   rather than waited for (waiting could only time out); *result, when given, is 0.
// - 0 when it did not answer in time, the window is gone, there is no display or the message is
//   not WM_NULL.
// - With SMTO_ABORTIFHUNG, a window that failed its previous ping and has not answered since
//   fails at once: a new ping is still sent, and any answer that arrives later, a late one
//   included, clears that state.
// - Answers are matched by window and timestamp, so a late answer to an earlier ping never
//   counts for a newer one.
// - Cost: one round trip for WM_PROTOCOLS, then the wait for the answer. The layer listens on
//   the root window only while it waits or while some window is hung.
LRESULT SendMessageTimeoutA(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                            UINT timeoutMs, PDWORD_PTR result);

// The window's _NET_WM_ICON images as ARGB pixels, one per size the client offers. Empty when
// the window has none, the property is malformed (a declared size larger than the data) or an
// image is larger than MaxWindowIconSide on either side.
struct WindowIconImage {
    std::uint32_t width = 0;              // pixels per row, 1..MaxWindowIconSide
    std::uint32_t height = 0;             // rows, 1..MaxWindowIconSide
    std::vector<std::uint32_t> argb;      // width * height pixels, top row first, 0xAARRGGBB
};
constexpr std::uint32_t MaxWindowIconSide = 1024;
std::vector<WindowIconImage> GetWindowIcons(HWND window);

// The images of a _NET_WM_ICON property's values (width, height, then width * height pixels,
// repeated), checked against the values really there: empty when any image is malformed.
std::vector<WindowIconImage> ParseWindowIcons(const std::vector<std::uint32_t>& values);

// Test seam: the next walk queries the server instead of serving the list it already has.
void ExpireWindowListForTesting();
