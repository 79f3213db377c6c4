#pragma once
// An X server of the test's own with a notification area on it: Xvfb on a display number it
// picks itself, and trayer (an XEmbed tray panel) on that display. Both are ended by their ids
// when the fixture goes. The server is private, so the panel changes no other test's work area.
// The host counts as started once the panel owns the tray selection, within kStartSeconds;
// otherwise Failure() holds the last words of Xvfb or trayer.

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/DaemonLog.h"
#include "support/PrivateXServer.h"

class TrayHost {
public:
    static constexpr int kStartSeconds = 10;

    TrayHost()
    {
        if (!m_server.Started())
            return;
        m_panel = PrivateXServer::Spawn({"trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
                                        "--width", "200", "--height", "24"},
                                       m_server.Environment(), m_log.Path());
        m_ready = m_panel > 0 && WaitForTraySelection();
    }

    ~TrayHost() { RemovePanel(); }

    TrayHost(const TrayHost&) = delete;
    TrayHost& operator=(const TrayHost&) = delete;

    bool Started() const { return m_server.Started() && m_panel > 0 && m_ready; }
    std::string Failure() const
    {
        if (!m_server.Started())
            return m_server.Failure();
        return "trayer did not take the notification area within " + std::to_string(kStartSeconds) +
               " s; its log ends:\n" + DaemonLog::LastLines(m_log.Path());
    }
    const std::string& Display() const { return m_server.Display(); }
    // Ends the panel, so the notification area goes away while the server stays.
    void RemovePanel() { PrivateXServer::End(m_panel); }

private:
    // Polls for an owner of screen 0's tray selection, the moment icons can be docked.
    bool WaitForTraySelection() const
    {
        xcb_connection_t* connection = xcb_connect(m_server.Display().c_str(), nullptr);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            return false;
        }
        const char name[] = "_NET_SYSTEM_TRAY_S0";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
        bool owned = false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kStartSeconds);
        while (atom && !owned && std::chrono::steady_clock::now() < end) {
            xcb_get_selection_owner_reply_t* owner =
                xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
            owned = owner && owner->owner != XCB_NONE;
            std::free(owner);
            if (!owned)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::free(atom);
        xcb_disconnect(connection);
        return owned;
    }

    PrivateXServer m_server;
    DaemonLog m_log;     // trayer's output
    pid_t m_panel = 0;   // trayer, 0 when it could not be started or has been removed
    bool m_ready = false;
};
