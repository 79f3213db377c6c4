#include "platform/x11/WindowMap.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include <xcb/res.h>

#include "platform/Windows.h"

namespace {

using Clock = std::chrono::steady_clock;

// Frames of reparenting window managers nest clients a level or two below the root's child.
constexpr int MaxFrameDepth = 4;
// More clients than any desktop has; a longer list is cut there rather than read without bound.
constexpr std::uint32_t MaxListedWindows = 1u << 16;
// Client identifiers asked for in one request, well inside the server's request length.
constexpr std::size_t MaxClientsPerRequest = 4096;
// WM_STATE's first value; a withdrawn window is no longer managed.
constexpr std::uint32_t NormalState = 1;
constexpr std::uint32_t IconicState = 3;

WindowMap& TheMap()
{
    static WindowMap map;
    return map;
}

xcb_window_t SingleWindow(const X11Property& property)
{
    return property.values.size() == 1 && !property.truncated ? property.values[0] : xcb_window_t{XCB_WINDOW_NONE};
}

// The window manager's list of its clients, top first; nothing when no live window manager
// publishes one. A manager that has gone leaves its check window's id on the root, so the
// check window must still name itself.
std::optional<std::vector<xcb_window_t>> ManagedClients(X11Display& display)
{
    const X11Atoms& atoms = display.atoms;
    const auto check = RequestProperty32(display, display.root, atoms.netSupportingWmCheck, XCB_ATOM_WINDOW, 1);
    const auto stacking =
        RequestProperty32(display, display.root, atoms.netClientListStacking, XCB_ATOM_WINDOW, MaxListedWindows);
    const auto mapping =
        RequestProperty32(display, display.root, atoms.netClientList, XCB_ATOM_WINDOW, MaxListedWindows);
    const xcb_window_t checkWindow = SingleWindow(TakeProperty32(display, check));
    const X11Property byStacking = TakeProperty32(display, stacking);
    const X11Property byMapping = TakeProperty32(display, mapping);
    if (checkWindow == XCB_WINDOW_NONE || (!byStacking.found && !byMapping.found))
        return std::nullopt;
    const X11Property self = TakeProperty32(
        display, RequestProperty32(display, checkWindow, atoms.netSupportingWmCheck, XCB_ATOM_WINDOW, 1));
    if (SingleWindow(self) != checkWindow)
        return std::nullopt;
    // Both lists run from the bottom (or the first mapped) up.
    std::vector<xcb_window_t> clients = byStacking.found ? byStacking.values : byMapping.values;
    std::reverse(clients.begin(), clients.end());
    return clients;
}

bool Managed(const xcb_get_property_reply_t* state)
{
    if (!state || state->type == XCB_ATOM_NONE || state->format != 32 || xcb_get_property_value_length(state) < 4)
        return false;
    const std::uint32_t value = *static_cast<const std::uint32_t*>(xcb_get_property_value(state));
    return value == NormalState || value == IconicState;
}

bool ShownTopLevel(const xcb_get_window_attributes_reply_t* attributes)
{
    return attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED && !attributes->override_redirect;
}

struct Candidate {
    std::size_t slot;  // the root child it descends from
    xcb_window_t window;
};

// One level of the walk: candidates carrying a managed WM_STATE resolve their slot; the others'
// children make the next level.
std::vector<Candidate> WalkLevel(X11Display& display, const std::vector<Candidate>& level,
                                 std::vector<std::optional<xcb_window_t>>& found)
{
    xcb_connection_t* c = display.connection;
    std::vector<std::pair<xcb_get_property_cookie_t, xcb_query_tree_cookie_t>> cookies;
    for (const Candidate& candidate : level)
        cookies.emplace_back(
            xcb_get_property(c, 0, candidate.window, display.atoms.wmState, display.atoms.wmState, 0, 2),
            xcb_query_tree(c, candidate.window));
    std::vector<Candidate> next;
    for (std::size_t i = 0; i < level.size(); ++i) {
        xcb_get_property_reply_t* state = xcb_get_property_reply(c, cookies[i].first, nullptr);
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, cookies[i].second, nullptr);
        const std::size_t slot = level[i].slot;
        if (!found[slot] && Managed(state))
            found[slot] = level[i].window;
        if (!found[slot] && tree) {
            const xcb_window_t* inner = xcb_query_tree_children(tree);
            for (int k = xcb_query_tree_children_length(tree) - 1; k >= 0; --k)
                next.push_back({slot, inner[k]});
        }
        std::free(state);
        std::free(tree);
    }
    std::erase_if(next, [&](const Candidate& candidate) { return found[candidate.slot].has_value(); });
    return next;
}

// Without a window manager's list: for each root child (top first), the managed client below
// it, or the child itself when it is shown and nothing below it is managed.
std::vector<xcb_window_t> WalkedClients(X11Display& display)
{
    xcb_connection_t* c = display.connection;
    xcb_query_tree_reply_t* top = xcb_query_tree_reply(c, xcb_query_tree(c, display.root), nullptr);
    if (!top)
        return {};
    std::vector<xcb_window_t> children(xcb_query_tree_children(top),
                                       xcb_query_tree_children(top) + xcb_query_tree_children_length(top));
    std::free(top);
    std::reverse(children.begin(), children.end());
    std::vector<xcb_get_window_attributes_cookie_t> attributes;
    for (xcb_window_t child : children)
        attributes.push_back(xcb_get_window_attributes(c, child));
    std::vector<std::optional<xcb_window_t>> found(children.size());
    std::vector<Candidate> level;
    for (std::size_t i = 0; i < children.size(); ++i)
        level.push_back({i, children[i]});
    for (int depth = 0; depth <= MaxFrameDepth && !level.empty(); ++depth)
        level = WalkLevel(display, level, found);
    std::vector<xcb_window_t> clients;
    for (std::size_t i = 0; i < children.size(); ++i) {
        xcb_get_window_attributes_reply_t* shown = xcb_get_window_attributes_reply(c, attributes[i], nullptr);
        if (found[i])
            clients.push_back(*found[i]);
        else if (ShownTopLevel(shown))
            clients.push_back(children[i]);
        std::free(shown);
    }
    return clients;
}

// The process of each client base the server can name; bases are window ids less the
// resource part, which every client of a server shares the size of.
std::unordered_map<std::uint32_t, DWORD> ClientProcesses(X11Display& display, const std::vector<std::uint32_t>& bases)
{
    std::unordered_map<std::uint32_t, DWORD> processes;
    xcb_connection_t* c = display.connection;
    std::vector<xcb_res_query_client_ids_cookie_t> cookies;
    for (std::size_t first = 0; first < bases.size(); first += MaxClientsPerRequest) {
        std::vector<xcb_res_client_id_spec_t> queries;
        for (std::size_t i = first; i < std::min(bases.size(), first + MaxClientsPerRequest); ++i)
            queries.push_back({bases[i], XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID});
        cookies.push_back(xcb_res_query_client_ids(c, static_cast<std::uint32_t>(queries.size()), queries.data()));
    }
    for (xcb_res_query_client_ids_cookie_t cookie : cookies) {
        xcb_res_query_client_ids_reply_t* reply = xcb_res_query_client_ids_reply(c, cookie, nullptr);
        if (!reply)
            continue;
        for (auto ids = xcb_res_query_client_ids_ids_iterator(reply); ids.rem > 0; xcb_res_client_id_value_next(&ids)) {
            // Each value names the client it answers for and the kind of identifier it holds.
            const auto& [asked, valueBytes] = *ids.data;
            if (asked.mask == XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID && valueBytes == sizeof(std::uint32_t))
                processes[asked.client] = *xcb_res_client_id_value_value(ids.data);
        }
        std::free(reply);
    }
    return processes;
}

// The owners as the server records them; 0 where it cannot say.
std::vector<DWORD> RecordedOwners(X11Display& display, const std::vector<xcb_window_t>& windows)
{
    std::vector<DWORD> owners(windows.size(), 0);
    if (!display.hasClientIds || windows.empty())
        return owners;
    std::vector<std::uint32_t> bases;
    for (xcb_window_t window : windows)
        bases.push_back(ClientBase(display, window));
    std::sort(bases.begin(), bases.end());
    bases.erase(std::unique(bases.begin(), bases.end()), bases.end());
    const std::unordered_map<std::uint32_t, DWORD> processes = ClientProcesses(display, bases);
    for (std::size_t i = 0; i < windows.size(); ++i)
        if (const auto found = processes.find(ClientBase(display, windows[i])); found != processes.end())
            owners[i] = found->second;
    return owners;
}

// Asked of the server: its record first, the window's own claim where it has none. The claims
// (which also tell whether each window is still there) go out before the record is waited for,
// so both are answered in one round trip.
WindowOwners QueryOwners(X11Display& display, const std::vector<xcb_window_t>& windows)
{
    std::vector<xcb_get_property_cookie_t> claims;
    for (xcb_window_t window : windows)
        claims.push_back(RequestProperty32(display, window, display.atoms.netWmPid, XCB_ATOM_CARDINAL, 1));
    WindowOwners result{RecordedOwners(display, windows), std::vector<bool>(windows.size(), false)};
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const X11Property claim = TakeProperty32(display, claims[i]);
        result.exists[i] = claim.windowExists;
        if (!claim.windowExists)
            result.owners[i] = 0;
        else if (result.owners[i] == 0 && claim.values.size() == 1 && !claim.truncated)
            result.owners[i] = claim.values[0];
    }
    return result;
}

// The owners of the listed windows. The server's record is asked for every one at every read (one
// request, by client): a client that ended leaves its identifiers to the next one, whose windows
// may then have the same ids. Claims are asked only where the record says nothing.
std::vector<DWORD> ListedOwners(X11Display& display, const std::vector<xcb_window_t>& windows)
{
    std::vector<DWORD> owners = RecordedOwners(display, windows);
    std::vector<std::size_t> unrecorded;
    std::vector<xcb_window_t> claimants;
    for (std::size_t i = 0; i < windows.size(); ++i)
        if (owners[i] == 0) {
            unrecorded.push_back(i);
            claimants.push_back(windows[i]);
        }
    const WindowOwners claimed = QueryOwners(display, claimants);
    for (std::size_t k = 0; k < unrecorded.size(); ++k)
        owners[unrecorded[k]] = claimed.owners[k];
    return owners;
}

void ReadMap(X11Display& display, WindowMap& map)
{
    const std::optional<std::vector<xcb_window_t>> managed = ManagedClients(display);
    const std::vector<xcb_window_t> clients = managed ? *managed : WalkedClients(display);
    const std::vector<DWORD> owners = ListedOwners(display, clients);
    map = WindowMap{};
    for (std::size_t i = 0; i < clients.size(); ++i) {
        if (!map.owners.emplace(clients[i], owners[i]).second)
            continue;
        map.windows.push_back(clients[i]);
        if (owners[i] != 0)
            map.byOwner[owners[i]].push_back(clients[i]);
    }
    map.taken = Clock::now();
    map.generation = display.generation;
}

bool Fresh(const WindowMap& map, const X11Display& display)
{
    return map.generation == display.generation &&
        Clock::now() - map.taken <= std::chrono::milliseconds(WindowListMaxAgeMs);
}

}  // namespace

std::uint32_t ClientBase(X11Display& display, xcb_window_t window)
{
    return window & ~xcb_get_setup(display.connection)->resource_id_mask;
}

const WindowMap& CurrentWindowMap(X11Display& display)
{
    WindowMap& map = TheMap();
    if (!Fresh(map, display))
        ReadMap(display, map);
    return map;
}

WindowOwners OwnersOfWindows(X11Display& display, const std::vector<xcb_window_t>& windows)
{
    const WindowMap& map = TheMap();
    WindowOwners result{std::vector<DWORD>(windows.size(), 0), std::vector<bool>(windows.size(), true)};
    std::vector<std::size_t> asked;
    std::vector<xcb_window_t> unlisted;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const auto found = Fresh(map, display) ? map.owners.find(windows[i]) : map.owners.end();
        if (found != map.owners.end()) {
            result.owners[i] = found->second;
        } else {
            asked.push_back(i);
            unlisted.push_back(windows[i]);
        }
    }
    const WindowOwners fromServer = QueryOwners(display, unlisted);
    for (std::size_t k = 0; k < asked.size(); ++k) {
        result.owners[asked[k]] = fromServer.owners[k];
        result.exists[asked[k]] = fromServer.exists[k];
    }
    return result;
}
