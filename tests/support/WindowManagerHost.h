#pragma once
// An X server of the test's own with a window manager on it: Xvfb (640 x 480 unless another
// screen is given) and openbox (or another manager named), both ended by their ids when the
// fixture goes (the server can be stopped earlier, for tests of a server that goes away). The
// manager runs with a home folder of its own, removed afterwards, so it reads and writes no
// user's settings. The host counts as started once the manager owns the window-manager selection
// of screen 0 or has published its check window, within kStartSeconds. Where the manager is not
// installed, Missing() says so and the test skips with that reason.
//
// What the tests ask of the display goes through xcb here: windows' frames (the window manager's
// parent of a client) and the actions the window manager allows a window, and the screen's pixels.

#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QTemporaryDir>
#include <QStringList>

#include "support/XDoTool.h"
#include "support/DaemonLog.h"
#include "support/PrivateXServer.h"

class WindowManagerHost {
public:
    static constexpr int kStartSeconds = 10;

    explicit WindowManagerHost(const std::string& screen = "640x480x24", const std::string& manager = "openbox",
                               const std::vector<std::string>& arguments = {})
        : m_server(screen), m_name(manager)
    {
        if (!Missing(manager).empty() || !m_server.Started())
            return;
        std::vector<std::string> command{manager};
        if (manager == "openbox")
            command.push_back("--sm-disable");
        command.insert(command.end(), arguments.begin(), arguments.end());
        m_manager =
            PrivateXServer::Spawn(command, m_server.Environment({"HOME=" + m_home.path().toStdString()}), m_log.Path());
        m_connection = xcb_connect(m_server.Display().c_str(), nullptr);
        m_ready = m_manager > 0 && !xcb_connection_has_error(m_connection) && WaitForManager();
    }

    ~WindowManagerHost()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
        PrivateXServer::End(m_manager);
    }

    WindowManagerHost(const WindowManagerHost&) = delete;
    WindowManagerHost& operator=(const WindowManagerHost&) = delete;

    // Why the test cannot run here; empty when the manager is installed.
    static std::string Missing(const std::string& manager = "openbox")
    {
        return access(("/usr/bin/" + manager).c_str(), X_OK) == 0 ? std::string() : manager + " is not installed";
    }
    bool Started() const { return m_ready; }
    std::string Failure() const
    {
        if (!m_server.Started())
            return m_server.Failure();
        return m_name + " did not manage the screen within " + std::to_string(kStartSeconds) + " s; its log ends:\n" +
            DaemonLog::LastLines(m_log.Path());
    }
    const std::string& Display() const { return m_server.Display(); }
    // Ends the X server now; the window manager goes with it.
    void StopServer()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
        m_connection = nullptr;
        m_server.Stop();
        PrivateXServer::End(m_manager);
    }

    QRect Screen() const { return QRect(0, 0, RootScreen()->width_in_pixels, RootScreen()->height_in_pixels); }

    // Runs xdotool on the display; its output, trimmed.
    QString XDoTool(const QStringList& arguments) const { return RunXDoTool(Display(), arguments); }

    // The first visible window whose name is exactly this, waiting for it; 0 when none comes.
    xcb_window_t FindWindow(const QString& name) const
    {
        const QString found =
            XDoTool({"search", "--sync", "--onlyvisible", "--name", "^" + name + "$"}).section('\n', 0, 0);
        return found.toUInt();
    }

    // The window with its frame, in root coordinates: the rectangle of the top-level ancestor
    // the window manager put around it.
    QRect FrameOf(xcb_window_t window) const
    {
        xcb_window_t frame = window;
        for (xcb_window_t at = window; at && at != RootScreen()->root;) {
            frame = at;
            xcb_query_tree_reply_t* tree =
                xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, at), nullptr);
            at = tree ? tree->parent : 0;
            std::free(tree);
        }
        return Geometry(frame);
    }

    // The window's own rectangle (without frame), in root coordinates.
    QRect Geometry(xcb_window_t window) const
    {
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
        xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
            m_connection, xcb_translate_coordinates(m_connection, window, RootScreen()->root, 0, 0), nullptr);
        QRect rect;
        if (geometry && at)
            rect = QRect(at->dst_x, at->dst_y, geometry->width, geometry->height);
        std::free(geometry);
        std::free(at);
        return rect;
    }

    // The names of the actions the window manager allows the window (_NET_WM_ALLOWED_ACTIONS).
    QStringList AllowedActions(xcb_window_t window) const
    {
        QStringList names;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 0, window, Atom("_NET_WM_ALLOWED_ACTIONS"), XCB_ATOM_ATOM, 0, 64), nullptr);
        if (reply) {
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i)
                names << AtomName(atoms[i]);
        }
        std::free(reply);
        return names;
    }

    // Asks the window manager to add or remove states of a window (_NET_WM_STATE), as a pager does.
    void ChangeState(xcb_window_t window, bool add, const char* first, const char* second = nullptr) const
    {
        xcb_client_message_event_t message = {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = Atom("_NET_WM_STATE");
        message.data.data32[0] = add ? 1 : 0;
        message.data.data32[1] = Atom(first);
        message.data.data32[2] = second ? Atom(second) : 0;
        message.data.data32[3] = 2;
        xcb_send_event(m_connection, 0, RootScreen()->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(m_connection);
    }

    // What the screen shows in a rectangle of root coordinates; null when it cannot be read.
    QImage Grab(const QRect& area) const
    {
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            m_connection,
            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, RootScreen()->root, static_cast<int16_t>(area.x()),
                          static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                          static_cast<uint16_t>(area.height()), ~0u),
            nullptr);
        QImage shown;
        if (image && image->depth == 24 && xcb_get_image_data_length(image) == area.width() * area.height() * 4)
            shown =
                QImage(xcb_get_image_data(image), area.width(), area.height(), area.width() * 4, QImage::Format_RGB32)
                    .copy();
        std::free(image);
        return shown;
    }

private:
    xcb_screen_t* RootScreen() const { return xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data; }

    xcb_atom_t Atom(const char* name) const
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    }

    QString AtomName(xcb_atom_t atom) const
    {
        xcb_get_atom_name_reply_t* reply =
            xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, atom), nullptr);
        QString name;
        if (reply)
            name = QString::fromLatin1(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
        std::free(reply);
        return name;
    }

    // Polls for an owner of screen 0's window-manager selection, or the manager's check window.
    bool WaitForManager() const
    {
        const xcb_atom_t selection = Atom("WM_S0");
        const xcb_atom_t check = Atom("_NET_SUPPORTING_WM_CHECK");
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kStartSeconds);
        while (std::chrono::steady_clock::now() < end) {
            xcb_get_selection_owner_reply_t* owner =
                xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, selection), nullptr);
            xcb_get_property_reply_t* published = xcb_get_property_reply(
                m_connection, xcb_get_property(m_connection, 0, RootScreen()->root, check, XCB_ATOM_WINDOW, 0, 1),
                nullptr);
            const bool owned =
                (owner && owner->owner != XCB_NONE) || (published && xcb_get_property_value_length(published) == 4);
            std::free(owner);
            std::free(published);
            if (owned)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    PrivateXServer m_server;
    std::string m_name;  // the manager's program
    QTemporaryDir m_home;  // the manager's home folder
    DaemonLog m_log;  // the manager's output
    pid_t m_manager = 0;  // the manager, 0 when not started or ended
    xcb_connection_t* m_connection = nullptr;  // the test's own connection to the server
    bool m_ready = false;
};
