#include "platform/Windows.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <poll.h>
#include <unistd.h>
#include <unordered_set>

#include "platform/x11/X11Connection.h"

namespace {

using Clock = std::chrono::steady_clock;

// Frames of reparenting window managers nest clients a level or two below the root's child.
constexpr int MaxFrameDepth = 4;
constexpr std::uint32_t MaxIconValues = 4u << 20;

struct ListedWindow {
    xcb_window_t window = XCB_WINDOW_NONE;
    DWORD processId = 0;  // _NET_WM_PID at the time of the query, 0 when absent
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

// Windows that failed their last ping and have not answered since.
std::unordered_set<xcb_window_t>& HungWindows()
{
    static std::unordered_set<xcb_window_t> hung;
    return hung;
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

void QueryWindowList(X11Display& display, WindowList& list)
{
    const std::vector<xcb_window_t> clients = ClientWindows(display);
    std::vector<xcb_get_property_cookie_t> pids;
    for (xcb_window_t window : clients)
        pids.push_back(RequestProperty32(display, window, display.atoms.netWmPid, XCB_ATOM_CARDINAL, 1));
    list.windows.clear();
    for (std::size_t i = 0; i < clients.size(); ++i) {
        const X11Property pid = TakeProperty32(display, pids[i]);
        list.windows.push_back({clients[i], ProcessIdOf(pid)});
    }
    list.taken = Clock::now();
    list.valid = true;
}

bool Fresh(const WindowList& list)
{
    return list.valid && Clock::now() - list.taken <= std::chrono::milliseconds(WindowListMaxAgeMs);
}

std::uint32_t NextPingTimestamp()
{
    static std::uint32_t last = static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
    return ++last == 0 ? ++last : last;
}

struct PingAnswer {
    xcb_window_t window = XCB_WINDOW_NONE;
    std::uint32_t timestamp = 0;
};

// Reads every queued event; a ping answer clears its window's hung state and is reported.
void TakeEvents(X11Display& display, const std::function<void(const PingAnswer&)>& onAnswer)
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(display.connection)) {
        if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (message->format == 32 && message->type == display.atoms.wmProtocols &&
                message->data.data32[0] == display.atoms.netWmPing) {
                const PingAnswer answer{message->data.data32[2], message->data.data32[1]};
                HungWindows().erase(answer.window);
                onAnswer(answer);
            }
        }
        std::free(event);
    }
}

void SendPing(X11Display& display, xcb_window_t window, std::uint32_t timestamp)
{
    xcb_client_message_event_t ping{};
    ping.response_type = XCB_CLIENT_MESSAGE;
    ping.format = 32;
    ping.window = window;
    ping.type = display.atoms.wmProtocols;
    ping.data.data32[0] = display.atoms.netWmPing;
    ping.data.data32[1] = timestamp;
    ping.data.data32[2] = window;
    xcb_send_event(display.connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&ping));
    xcb_flush(display.connection);
}

bool AwaitAnswer(X11Display& display, xcb_window_t window, std::uint32_t timestamp, UINT timeoutMs)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    bool answered = false;
    auto match = [&](const PingAnswer& answer) {
        answered = answered || (answer.window == window && answer.timestamp == timestamp);
    };
    for (;;) {
        TakeEvents(display, match);
        if (answered)
            return true;
        if (xcb_connection_has_error(display.connection))
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd fd{xcb_get_file_descriptor(display.connection), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left.count()) + 1);
    }
}

// Root events are needed while a ping is awaited and, to catch late answers, while any window is
// hung; otherwise they would only pile up between calls.
class RootWatch {
public:
    explicit RootWatch(X11Display& display) : display_(display) { WatchRootForPingAnswers(display_); }
    ~RootWatch()
    {
        if (HungWindows().empty() && !xcb_connection_has_error(display_.connection)) {
            StopWatchingRoot(display_);
            TakeEvents(display_, [](const PingAnswer&) {});
        }
    }
    RootWatch(const RootWatch&) = delete;
    RootWatch& operator=(const RootWatch&) = delete;

private:
    X11Display& display_;
};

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
    const X11Property pid = TakeProperty32(
        *display, RequestProperty32(*display, window.id, display->atoms.netWmPid, XCB_ATOM_CARDINAL, 1));
    return ProcessIdOf(pid);
}

BOOL IsWindow(HWND window)
{
    X11Display* display = OpenX11Display();
    if (!display || !window)
        return FALSE;
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        display->connection, xcb_get_window_attributes(display->connection, window.id), nullptr);
    const bool exists = attributes != nullptr;
    std::free(attributes);
    return exists ? TRUE : FALSE;
}

LRESULT SendMessageTimeoutA(HWND window, UINT message, WPARAM, LPARAM, UINT flags, UINT timeoutMs,
                            PDWORD_PTR result)
{
    if (result)
        *result = 0;
    X11Display* display = OpenX11Display();
    if (!display || !window || message != WM_NULL)
        return 0;
    if (GetWindowThreadProcessId(window, nullptr) == static_cast<DWORD>(getpid()))
        return 1;
    const RootWatch watch(*display);
    TakeEvents(*display, [](const PingAnswer&) {});
    const X11Property protocols = TakeProperty32(
        *display, RequestProperty32(*display, window.id, display->atoms.wmProtocols, XCB_ATOM_ATOM, 64));
    if (!protocols.found) {
        // Either gone or without WM_PROTOCOLS: only a window that still exists counts as answering.
        const bool exists = IsWindow(window);
        if (!exists)
            HungWindows().erase(window.id);
        return exists ? 1 : 0;
    }
    if (std::find(protocols.values.begin(), protocols.values.end(), display->atoms.netWmPing) ==
        protocols.values.end())
        return 1;
    const std::uint32_t timestamp = NextPingTimestamp();
    SendPing(*display, window.id, timestamp);
    if ((flags & SMTO_ABORTIFHUNG) && HungWindows().count(window.id))
        return 0;
    if (AwaitAnswer(*display, window.id, timestamp, timeoutMs))
        return 1;
    HungWindows().insert(window.id);
    return 0;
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

void ExpireWindowListForTesting()
{
    CachedList().valid = false;
}
