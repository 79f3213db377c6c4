#pragma once
// The top-level windows of the display: which process owns one, and whether it still answers.
//
// The layer keeps a display connection of its own, opened on first use from $DISPLAY; with no
// display (DISPLAY unset, the server unreachable, or a build without X11) there are no windows
// and every call below takes its failure path.
//
// Contract:
// - Single-threaded: the user-interface thread calls these, one at a time.
// - The windows are those the user sees: the window manager's managed clients, or where no
//   window manager lists them, the mapped top-level clients (x11/WindowMap.h says exactly which).
//   A toolkit's unmapped helper windows (the client leader Qt and GTK make) and override-redirect
//   popups are never among them, so they never stand for a process.
// - A window's owner is the process of the client that made it as the X server records it (the
//   X Resource extension; known for clients on this machine). Only where the server cannot say
//   does the window's _NET_WM_PID count, as exactly one 32-bit CARDINAL: any client may write
//   any number there, so a property naming another process than the one the server knows is
//   ignored. 0 when neither names one, or the window is gone. Thread identifiers are not known
//   for X11 windows; the thread out-value is set to 0.
// - The windows and their owners are read once and served to the calls that follow for at most
//   WindowListMaxAgeMs (one read per refresh); the owners are asked of the server by client, so a
//   read costs a request per client, not per window.
// - ProbeWindows asks windows whether their clients still answer without ever waiting for an
//   answer (see there).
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
using WNDENUMPROC = BOOL (*)(HWND window, LPARAM data);

constexpr UINT WM_NULL = 0x0000;

// How long one query of the window list serves the walks that follow it.
constexpr int WindowListMaxAgeMs = 200;

// Calls proc for each top-level window, top of the stacking order first, until it returns FALSE.
// TRUE when the walk ran (also with no windows at all), FALSE when there is no display.
BOOL EnumWindows(WNDENUMPROC proc, LPARAM data);

// The owning process of a window, 0 when unknown. *threadId, when given, is 0. Served from the
// windows as last read while they are fresh, else one round trip.
DWORD GetWindowThreadProcessId(HWND window, DWORD* threadId);

// The top-level windows of one process, top of the stacking order first; empty when it has none
// or there is no display. A lookup in the windows as last read.
std::vector<HWND> GetProcessWindows(DWORD processId);
// Of those, the top one of each X client the process has (most have one). A client's windows
// are served by one connection and one event loop, so a ping to one asks them all; pinging each
// would send the window manager as many answers, since clients answer to the root window.
std::vector<HWND> GetProcessClientWindows(DWORD processId);

// What is known of a window's client after a probe.
enum class WindowAnswer {
    Answering,     // answered its last ping within the time-out, or is a window of this process
    NotAnswering,  // its last ping went unanswered for the time-out, or was answered only later
    Pending,       // its first ping is out and the time-out has not yet passed
    NoPingProtocol,  // it offers no _NET_WM_PING in WM_PROTOCOLS: there is nothing to ask
    Gone,          // the window is not there, or there is no display
};

// One round of the responsiveness check, the answer for each window in the order given. Never
// waits for a client:
// - Ping answers are collected as they arrive: while the toolkit's event loop runs, the moment
//   they reach the connection; otherwise at the next call.
// - A window without a ping out gets one (_NET_WM_PING, matched by window and timestamp, so a
//   late answer to an earlier ping never counts for a newer one). While it is out, the window
//   keeps its last answer (Pending before its first) until the ping is answered or timeoutMs
//   has passed since it was sent; the call after that says NotAnswering.
// - An answer that arrives after timeoutMs gives NotAnswering once, as one that never came
//   would; the next ping is sent with it.
// - Windows missing from a call are forgotten, so each call names every window still watched.
// - A window of this process (by its owner, as GetWindowThreadProcessId) is Answering without
//   being asked.
// Cost: one round trip for the WM_PROTOCOLS of every window together. The
// layer listens on the root window (where answers come) only while some ping is out.
std::vector<WindowAnswer> ProbeWindows(const std::vector<HWND>& windows, UINT timeoutMs);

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
