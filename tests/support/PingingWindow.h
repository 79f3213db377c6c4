#pragma once
// A top-level X11 window of a client process as window managers see one: it sets _NET_WM_PID to
// its process (unless told not to), takes part in the _NET_WM_PING protocol (answering to the root window as clients
// do) and publishes a 16 x 16 and a 48 x 48 _NET_WM_ICON whose pixels are
// (0xFF000000 | size << 16 | y << 8 | x). Used by the window helper of the tests and the
// children of the churn generator.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <unistd.h>
#include <vector>

#include <xcb/xcb.h>

struct PingingWindowOptions {
    bool mapped = true;  // false: never mapped
    bool ping = true;    // false: no _NET_WM_PING in WM_PROTOCOLS
    bool pid = true;     // false: no _NET_WM_PID, as many older clients
    std::uint32_t claimedPid = 0;  // not 0: the process _NET_WM_PID names instead of its own, as a forger
    // The mask the answers go to the root with; Qt answers with StructureNotifyMask.
    std::uint32_t answerMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
};

namespace pinging_window {

inline xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : 0;
    std::free(reply);
    return atom;
}

inline std::vector<std::uint32_t> IconValues()
{
    std::vector<std::uint32_t> values;
    for (std::uint32_t size : {16u, 48u}) {
        values.push_back(size);
        values.push_back(size);
        for (std::uint32_t y = 0; y < size; ++y)
            for (std::uint32_t x = 0; x < size; ++x)
                values.push_back(0xFF000000u | size << 16 | y << 8 | x);
    }
    return values;
}

}  // namespace pinging_window

// Makes the window on $DISPLAY, calls ready with it once the server has everything, then answers
// pings until the connection ends. 1 when there is no display, else 0.
inline int RunPingingWindow(const PingingWindowOptions& options, const std::function<void(xcb_window_t)>& ready)
{
    using pinging_window::Atom;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // A client given the identifiers of one that has just ended would make its first window with
    // the same id; tests running beside each other on one display would then take a window of
    // another test's for one that went. An offset of the process's own makes that unlikely.
    for (pid_t skip = getpid() % 4096; skip > 0; --skip)
        xcb_generate_id(c);
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 10, 10, 100, 60, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    const xcb_atom_t protocolsAtom = Atom(c, "WM_PROTOCOLS");
    const xcb_atom_t pingAtom = Atom(c, "_NET_WM_PING");
    std::vector<xcb_atom_t> protocols{Atom(c, "WM_DELETE_WINDOW")};
    if (options.ping)
        protocols.push_back(pingAtom);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, protocolsAtom, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(protocols.size()), protocols.data());
    const std::uint32_t pid = options.claimedPid ? options.claimedPid : static_cast<std::uint32_t>(getpid());
    if (options.pid)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, Atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    const std::vector<std::uint32_t> icon = pinging_window::IconValues();
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, Atom(c, "_NET_WM_ICON"), XCB_ATOM_CARDINAL, 32,
                        static_cast<std::uint32_t>(icon.size()), icon.data());
    if (options.mapped)
        xcb_map_window(c, window);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    ready(window);
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
            auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (message->type == protocolsAtom && message->data.data32[0] == pingAtom) {
                message->window = screen->root;
                xcb_send_event(c, 0, screen->root, options.answerMask, reinterpret_cast<const char*>(message));
                xcb_flush(c);
            }
        }
        std::free(event);
    }
    xcb_disconnect(c);
    return 0;
}
