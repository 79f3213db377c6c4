#include "platform/Windows.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include <xcb/res.h>

#include "platform/x11/X11Connection.h"

namespace {

using Clock = std::chrono::steady_clock;

// Frames of reparenting window managers nest clients a level or two below the root's child.
constexpr int MaxFrameDepth = 4;
constexpr std::uint32_t MaxIconValues = 4u << 20;

struct ListedWindow {
    xcb_window_t window = XCB_WINDOW_NONE;
    DWORD processId = 0;  // its owner at the time of the query (OwnerOf), 0 when unknown
};

// One query of the server's window list, served to the walks that follow it for a short time.
struct WindowList {
    std::vector<ListedWindow> windows;  // top of the stacking order first
    Clock::time_point taken;
    bool valid = false;                 // windows reflects the server as of taken
};

WindowList& CachedList()
{
    static WindowList list;
    return list;
}

struct Candidate {
    std::size_t slot;       // the root child it descends from
    xcb_window_t window;
};

// For each root child (top first), the client below it that carries WM_STATE, or the child.
std::vector<xcb_window_t> ClientWindows(X11Display& display)
{
    xcb_connection_t* c = display.connection;
    xcb_query_tree_reply_t* top = xcb_query_tree_reply(c, xcb_query_tree(c, display.root), nullptr);
    if (!top)
        return {};
    const xcb_window_t* children = xcb_query_tree_children(top);
    const int count = xcb_query_tree_children_length(top);
    std::vector<xcb_window_t> clients(children, children + count);
    std::free(top);
    std::reverse(clients.begin(), clients.end());
    std::vector<bool> resolved(clients.size(), false);
    std::vector<Candidate> level;
    for (std::size_t i = 0; i < clients.size(); ++i)
        level.push_back({i, clients[i]});
    for (int depth = 0; depth <= MaxFrameDepth && !level.empty(); ++depth) {
        std::vector<xcb_get_property_cookie_t> states;
        std::vector<xcb_query_tree_cookie_t> trees;
        for (const Candidate& candidate : level) {
            states.push_back(xcb_get_property(c, 0, candidate.window, display.atoms.wmState,
                                              XCB_GET_PROPERTY_TYPE_ANY, 0, 0));
            trees.push_back(xcb_query_tree(c, candidate.window));
        }
        std::vector<Candidate> next;
        for (std::size_t i = 0; i < level.size(); ++i) {
            xcb_get_property_reply_t* state = xcb_get_property_reply(c, states[i], nullptr);
            xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, trees[i], nullptr);
            const std::size_t slot = level[i].slot;
            if (!resolved[slot] && state && state->type != XCB_ATOM_NONE) {
                resolved[slot] = true;
                clients[slot] = level[i].window;
            }
            if (!resolved[slot] && tree) {
                const xcb_window_t* inner = xcb_query_tree_children(tree);
                for (int k = xcb_query_tree_children_length(tree) - 1; k >= 0; --k)
                    next.push_back({slot, inner[k]});
            }
            std::free(state);
            std::free(tree);
        }
        std::erase_if(next, [&](const Candidate& candidate) { return resolved[candidate.slot]; });
        level = std::move(next);
    }
    return clients;
}

// Another client's _NET_WM_PID counts only as one 32-bit CARDINAL: a property of another type,
// format or length says nothing about who owns the window.
DWORD ProcessIdOf(const X11Property& pid)
{
    return pid.values.size() == 1 && !pid.truncated ? pid.values[0] : 0;
}

xcb_res_query_client_ids_cookie_t RequestClientProcess(X11Display& display, xcb_window_t window)
{
    const xcb_res_client_id_spec_t query{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    return xcb_res_query_client_ids(display.connection, 1, &query);
}

// The process of the client that made the window as the server records it; 0 for a client that
// is not on this machine. Only the process identifier was asked for, so a value of one number is it.
DWORD TakeClientProcess(X11Display& display, xcb_res_query_client_ids_cookie_t cookie)
{
    xcb_res_query_client_ids_reply_t* reply = xcb_res_query_client_ids_reply(display.connection, cookie, nullptr);
    DWORD processId = 0;
    if (reply)
        for (xcb_res_client_id_value_iterator_t ids = xcb_res_query_client_ids_ids_iterator(reply);
             ids.rem > 0 && processId == 0; xcb_res_client_id_value_next(&ids))
            if (xcb_res_client_id_value_value_length(ids.data) == 1)
                processId = *xcb_res_client_id_value_value(ids.data);
    std::free(reply);
    return processId;
}

// The owners of windows: each one's _NET_WM_PID, else (many clients set none, and another
// client may set anything) the server's own record of the client that made it. Two batches of
// requests, each answered in one round trip.
std::vector<DWORD> OwnersOf(X11Display& display, const std::vector<xcb_window_t>& windows)
{
    std::vector<xcb_get_property_cookie_t> pids;
    for (xcb_window_t window : windows)
        pids.push_back(RequestProperty32(display, window, display.atoms.netWmPid, XCB_ATOM_CARDINAL, 1));
    std::vector<DWORD> owners;
    std::vector<bool> exists;
    for (xcb_get_property_cookie_t cookie : pids) {
        const X11Property pid = TakeProperty32(display, cookie);
        owners.push_back(ProcessIdOf(pid));
        exists.push_back(pid.windowExists);
    }
    if (!display.hasClientIds)
        return owners;
    // The server names the client by the identifier's client part, whether or not the window is
    // still there, so only windows that are get asked about.
    std::vector<std::pair<std::size_t, xcb_res_query_client_ids_cookie_t>> clients;
    for (std::size_t i = 0; i < windows.size(); ++i)
        if (owners[i] == 0 && exists[i])
            clients.emplace_back(i, RequestClientProcess(display, windows[i]));
    for (const auto& [i, cookie] : clients)
        owners[i] = TakeClientProcess(display, cookie);
    return owners;
}

void QueryWindowList(X11Display& display, WindowList& list)
{
    const std::vector<xcb_window_t> clients = ClientWindows(display);
    const std::vector<DWORD> owners = OwnersOf(display, clients);
    list.windows.clear();
    for (std::size_t i = 0; i < clients.size(); ++i)
        list.windows.push_back({clients[i], owners[i]});
    list.taken = Clock::now();
    list.valid = true;
}

bool Fresh(const WindowList& list)
{
    return list.valid && Clock::now() - list.taken <= std::chrono::milliseconds(WindowListMaxAgeMs);
}

}  // namespace

BOOL EnumWindows(WNDENUMPROC proc, LPARAM data)
{
    X11Display* display = OpenX11Display();
    if (!display || !proc)
        return FALSE;
    WindowList& list = CachedList();
    if (!Fresh(list))
        QueryWindowList(*display, list);
    const std::vector<ListedWindow> windows = list.windows;
    for (const ListedWindow& listed : windows)
        if (!proc(HWND(listed.window), data))
            break;
    return TRUE;
}

DWORD GetWindowThreadProcessId(HWND window, DWORD* threadId)
{
    if (threadId)
        *threadId = 0;
    X11Display* display = OpenX11Display();
    if (!display || !window)
        return 0;
    const WindowList& list = CachedList();
    if (Fresh(list))
        for (const ListedWindow& listed : list.windows)
            if (listed.window == window.id)
                return listed.processId;
    return OwnersOf(*display, {window.id}).front();
}

std::vector<WindowIconImage> GetWindowIcons(HWND window)
{
    X11Display* display = OpenX11Display();
    if (!display || !window)
        return {};
    const X11Property icon = TakeProperty32(
        *display, RequestProperty32(*display, window.id, display->atoms.netWmIcon, XCB_ATOM_CARDINAL,
                                    MaxIconValues));
    return icon.truncated ? std::vector<WindowIconImage>() : ParseWindowIcons(icon.values);
}
