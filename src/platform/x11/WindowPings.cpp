#include "platform/Windows.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <unistd.h>
#include <unordered_map>

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>

#include "platform/x11/WindowMap.h"
#include "platform/x11/X11Connection.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Ping {
    std::uint32_t timestamp = 0;
    Clock::time_point sent;
    std::optional<Clock::time_point> answered;  // when its answer was read off the connection
};

// What the probes know of one window from one call to the next.
struct Probe {
    DWORD owner = 0;  // when probed: a reused window id is another window
    std::optional<Ping> ping;  // out, or answered and not yet judged
    WindowAnswer last = WindowAnswer::Pending;  // the verdict on the last ping judged
};

struct Probes {
    std::uint64_t generation = 0;  // the connection the pings went out on
    std::unordered_map<xcb_window_t, Probe> windows;
    QPointer<QSocketNotifier> listener;  // reads answers as they come, while an event loop runs
    std::uint64_t listenerGeneration = 0;
};

Probes& TheProbes()
{
    static Probes probes;
    return probes;
}

std::uint32_t NextPingTimestamp()
{
    static std::uint32_t last = static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
    return ++last == 0 ? ++last : last;
}

void NoteAnswer(xcb_window_t window, std::uint32_t timestamp, Clock::time_point now)
{
    Probes& probes = TheProbes();
    const auto found = probes.windows.find(window);
    if (found == probes.windows.end())
        return;
    std::optional<Ping>& ping = found->second.ping;
    if (ping && ping->timestamp == timestamp && !ping->answered)
        ping->answered = now;
}

// Reads every queued event: the root's structure events come with the answers and go unread.
void TakeEvents(X11Display& display)
{
    const Clock::time_point now = Clock::now();
    while (xcb_generic_event_t* event = xcb_poll_for_event(display.connection)) {
        if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (message->format == 32 && message->type == display.atoms.wmProtocols &&
                message->data.data32[0] == display.atoms.netWmPing)
                NoteAnswer(message->data.data32[2], message->data.data32[1], now);
        }
        std::free(event);
    }
}

// Without it, an answer would be timed by the next call, and a slow refresh would pass a late
// answer as a prompt one. Only on the thread of the application's event loop.
void ListenForAnswers(const X11Display& display)
{
    Probes& probes = TheProbes();
    if (probes.listener && probes.listenerGeneration == display.generation)
        return;
    delete probes.listener;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || app->thread() != QThread::currentThread())
        return;
    auto* listener = new QSocketNotifier(xcb_get_file_descriptor(display.connection), QSocketNotifier::Read, app);
    probes.listener = listener;
    probes.listenerGeneration = display.generation;
    QObject::connect(listener, &QSocketNotifier::activated, listener, [listener, generation = display.generation] {
        X11Display* current = OpenX11Display();
        if (current && current->generation == generation) {
            TakeEvents(*current);
            return;
        }
        // The connection it read went away; a later probe listens on the new one.
        listener->setEnabled(false);
        listener->deleteLater();
    });
}

Ping SendPing(X11Display& display, xcb_window_t window, Clock::time_point now)
{
    const Ping ping{NextPingTimestamp(), now, std::nullopt};
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = display.atoms.wmProtocols;
    message.data.data32[0] = display.atoms.netWmPing;
    message.data.data32[1] = ping.timestamp;
    message.data.data32[2] = window;
    xcb_send_event(display.connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    return ping;
}

WindowAnswer Judge(X11Display& display, xcb_window_t window, Probe& probe, Clock::time_point now,
                   Clock::duration timeout)
{
    if (probe.ping && probe.ping->answered) {
        const bool inTime = *probe.ping->answered - probe.ping->sent <= timeout;
        probe.last = inTime ? WindowAnswer::Answering : WindowAnswer::NotAnswering;
        probe.ping.reset();
    } else if (probe.ping && now - probe.ping->sent >= timeout) {
        probe.last = WindowAnswer::NotAnswering;
    }
    if (!probe.ping)
        probe.ping = SendPing(display, window, now);
    return probe.last;
}

struct WindowFacts {
    bool exists = false;
    bool offersPing = false;
    DWORD owner = 0;  // 0 when unknown
    bool ours = false;  // it belongs to this process
};

std::vector<WindowFacts> FactsOf(X11Display& display, const std::vector<HWND>& windows)
{
    std::vector<xcb_window_t> ids;
    std::vector<xcb_get_property_cookie_t> cookies;
    for (HWND window : windows) {
        ids.push_back(window.id);
        cookies.push_back(RequestProperty32(display, window.id, display.atoms.wmProtocols, XCB_ATOM_ATOM, 64));
    }
    const WindowOwners owners = OwnersOfWindows(display, ids);
    const auto self = static_cast<DWORD>(getpid());
    std::vector<WindowFacts> facts;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const X11Property protocols = TakeProperty32(display, cookies[i]);
        WindowFacts window;
        window.exists = protocols.windowExists && owners.exists[i];
        for (std::uint32_t atom : protocols.values)
            window.offersPing = window.offersPing || atom == display.atoms.netWmPing;
        window.owner = owners.owners[i];
        window.ours = window.owner == self;
        facts.push_back(window);
    }
    return facts;
}

// A window that is not pinged keeps no state.
WindowAnswer Unpinged(const WindowFacts& facts)
{
    if (!facts.exists)
        return WindowAnswer::Gone;
    return facts.ours ? WindowAnswer::Answering : WindowAnswer::NoPingProtocol;
}

std::vector<WindowAnswer> ProbeAll(X11Display& display, const std::vector<HWND>& windows, UINT timeoutMs)
{
    Probes& probes = TheProbes();
    const std::vector<WindowFacts> facts = FactsOf(display, windows);
    TakeEvents(display);
    const Clock::time_point now = Clock::now();
    std::unordered_map<xcb_window_t, Probe> kept;
    std::vector<WindowAnswer> answers;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (!facts[i].exists || facts[i].ours || !facts[i].offersPing) {
            answers.push_back(Unpinged(facts[i]));
            continue;
        }
        const auto [slot, first] = kept.try_emplace(windows[i].id);
        if (first) {
            const auto old = probes.windows.find(windows[i].id);
            if (old != probes.windows.end() && old->second.owner == facts[i].owner)
                slot->second = old->second;
            slot->second.owner = facts[i].owner;
            Judge(display, windows[i].id, slot->second, now, std::chrono::milliseconds(timeoutMs));
        }
        answers.push_back(slot->second.last);
    }
    probes.windows = std::move(kept);
    return answers;
}

}  // namespace

std::vector<WindowAnswer> ProbeWindows(const std::vector<HWND>& windows, UINT timeoutMs)
{
    Probes& probes = TheProbes();
    X11Display* display = OpenX11Display();
    if (!display) {
        probes.windows.clear();
        return std::vector<WindowAnswer>(windows.size(), WindowAnswer::Gone);
    }
    // Pings that went out on an earlier connection can no longer be answered.
    if (probes.generation != display->generation) {
        probes.windows.clear();
        probes.generation = display->generation;
    }
    if (!windows.empty()) {
        WatchRootForPingAnswers(*display);
        ListenForAnswers(*display);
    }
    std::vector<WindowAnswer> answers = ProbeAll(*display, windows, timeoutMs);
    if (probes.windows.empty()) {
        StopWatchingRoot(*display);
        TakeEvents(*display);
    }
    xcb_flush(display->connection);
    return answers;
}
