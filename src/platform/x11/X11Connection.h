#pragma once
// The platform layer's own connection to the X server named by $DISPLAY, separate from any
// connection the toolkit keeps, so window queries never disturb the toolkit's event stream.
//
// Opened on first use. When it breaks (the server went away) it is dropped, and the next use
// tries to connect again; after a failed attempt the next one waits 5 seconds. With DISPLAY
// unset or the server unreachable there is no connection.

#include <cstdint>
#include <vector>

#include <xcb/xcb.h>

struct X11Atoms {
    xcb_atom_t wmState = XCB_ATOM_NONE;
    xcb_atom_t wmProtocols = XCB_ATOM_NONE;
    xcb_atom_t netWmPid = XCB_ATOM_NONE;
    xcb_atom_t netWmPing = XCB_ATOM_NONE;
    xcb_atom_t netWmIcon = XCB_ATOM_NONE;
    xcb_atom_t netSupportingWmCheck = XCB_ATOM_NONE;
    xcb_atom_t netClientList = XCB_ATOM_NONE;
    xcb_atom_t netClientListStacking = XCB_ATOM_NONE;
};

struct X11Display {
    xcb_connection_t* connection = nullptr;  // open and without error while handed out
    xcb_window_t root = XCB_WINDOW_NONE;     // the first screen's root
    X11Atoms atoms;
    bool watchingRoot = false;               // ping answers on the root are selected
    bool hasClientIds = false;               // the X Resource extension (1.2 on) names local clients' processes
    std::uint64_t generation = 0;            // counts the connections made: window state of an earlier one is void
};

// The open display, or null when there is none.
X11Display* OpenX11Display();

// Selects the events ping answers come as: Qt sends them with StructureNotifyMask, GTK with
// SubstructureNotifyMask, so both.
void WatchRootForPingAnswers(X11Display& display);
// Deselects them again, so that root events do not pile up on a connection nobody reads.
void StopWatchingRoot(X11Display& display);

// A 32-bit CARDINAL or ATOM property, at most maxValues values; empty when absent or malformed.
struct X11Property {
    bool windowExists = false;          // the server answered: the window is there
    bool found = false;                 // the window exists and has the property in format 32
    std::vector<std::uint32_t> values;  // as many values as the reply really holds
    bool truncated = false;             // the property holds more than maxValues values
};
xcb_get_property_cookie_t RequestProperty32(X11Display& display, xcb_window_t window,
                                            xcb_atom_t property, xcb_atom_t type,
                                            std::uint32_t maxValues);
X11Property TakeProperty32(X11Display& display, xcb_get_property_cookie_t cookie);
