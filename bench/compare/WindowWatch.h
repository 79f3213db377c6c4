#pragma once
// The windows of programs on the comparison's X server, watched from a client of its own: when
// each program's window is mapped (its top-level window with its _NET_WM_PID that was mapped
// last and is still mapped, so a splash screen gives way to the main window), every drawing into
// it (the DAMAGE extension, one event per damaged rectangle) and, on request, _NET_WM_PING round
// trips to it. The drawing Qt or GTK does for one paint reaches the server back to back, so a
// paint is a run of damage events with no pause of kPaintGapUs in it; two paints closer together
// than that count as one, which makes the count a lower bound.
// One thread owns the connection; the figures are read under a lock.

#include <sys/types.h>
#include <xcb/xcb.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "compare/Children.h"

namespace compare {

struct Paints {
    int count = 0;
    double pixels = 0;  // damaged area over all of them
};

class WindowWatch {
public:
    static constexpr int kPaintGapUs = 1500;

    explicit WindowWatch(const std::string& display);
    ~WindowWatch();
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    bool Started() const { return m_started; }
    // When the program's window was mapped, and its size.
    std::optional<Clock::time_point> Mapped(pid_t pid) const;
    double WindowPixels(pid_t pid) const;
    Paints PaintsBetween(pid_t pid, Clock::time_point from, Clock::time_point to) const;
    // The start of the first paint that began at or after the moment given.
    std::optional<Clock::time_point> FirstPaintFrom(pid_t pid, Clock::time_point from) const;

    // Pings the program's window, one ping at a time kPingPauseMs after the last answer, until
    // StopPinging, which gives the round trips in ms (an unanswered last one counts as its wait).
    static constexpr int kPingPauseMs = 10;
    void StartPinging(pid_t pid);
    std::vector<double> StopPinging();

private:
    struct Window {
        pid_t pid = 0;  // 0 until mapped
        bool checked = false;
        bool shown = false;  // mapped now
        Clock::time_point mapped;
        double pixels = 0;
        std::vector<std::pair<Clock::time_point, double>> damage;  // when, and the area
    };
    void Run();
    void Handle(xcb_generic_event_t* event);
    void OnCreate(xcb_window_t window);
    void OnMap(xcb_window_t window);
    void OnMessage(const xcb_client_message_event_t* message);
    void Ping(Clock::time_point now);
    const Window* WindowOf(pid_t pid) const;
    xcb_atom_t Atom(const char* name) const;

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    uint8_t m_damageEvent = 0;
    xcb_atom_t m_protocols = 0;
    xcb_atom_t m_ping = 0;
    xcb_atom_t m_pidAtom = 0;
    bool m_started = false;

    mutable std::mutex m_lock;
    bool m_stop = false;
    std::map<xcb_window_t, Window> m_windows;
    pid_t m_pingTarget = 0;
    uint32_t m_pingSerial = 0;
    std::optional<Clock::time_point> m_pingSent;
    Clock::time_point m_nextPing;
    std::vector<double> m_roundTrips;
    std::thread m_thread;
};

}  // namespace compare
