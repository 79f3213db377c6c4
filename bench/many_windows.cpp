// The program's window on a crowded, loaded desktop: an X server of its own (1920 x 1080) with
// openbox managing --windows mapped windows of --makers client processes (each window offering
// _NET_WM_PING and naming its process, as toolkit windows do), --procs processes on the machine
// in all (loadgen adds what it lacks), --spin of them spinning, and --churn short-lived processes
// started a second, so every refresh has new rows whose windows are looked up. Once the program's
// list is painted, its window is pinged as a window manager does for --seconds, one ping 10 ms
// after each answer; prints the median, 99th percentile and longest round trip. Qt answers pings
// in its event loop, so a round trip is how long an input would wait.
//
//   many_windows [--windows N] [--makers K] [--procs P] [--spin B] [--churn R] [--seconds S]
//                [--program PATH] [--manager openbox|fluxbox|none]

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <xcb/xcb.h>

#include "compare/Children.h"
#include "compare/WindowWatch.h"
#include "support/PingingWindow.h"
#include "support/PrivateXServer.h"

namespace {

using compare::Clock;

struct Options {
    int windows = 5000;
    int makers = 50;
    int procs = 3000;
    int spin = 0;  // 0: one per processor
    int churn = 50;
    int seconds = 30;
    std::string program;
    std::string manager = "openbox";
};

Options Parse(int argc, char** argv)
{
    Options o;
    o.program = std::filesystem::path(compare::OwnFolder()).parent_path().string() + "/vantrel";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const std::string value = argv[i + 1];
        int* numbers[] = {&o.windows, &o.makers, &o.procs, &o.spin, &o.churn, &o.seconds};
        const char* names[] = {"--windows", "--makers", "--procs", "--spin", "--churn", "--seconds"};
        for (std::size_t k = 0; k < std::size(names); ++k)
            if (flag == names[k])
                *numbers[k] = std::max(0, std::atoi(value.c_str()));
        if (flag == "--program")
            o.program = value;
        if (flag == "--manager")
            o.manager = value;
    }
    if (o.spin == 0)
        o.spin = static_cast<int>(std::thread::hardware_concurrency());
    o.makers = std::clamp(o.makers, 1, 200);  // the server takes 256 clients
    return o;
}

// WM_NORMAL_HINTS flags (ICCCM 4.1.2.3).
constexpr std::uint32_t kUserPosition = 1;
constexpr std::uint32_t kProgramPosition = 4;

// A client process with count mapped windows that answers their pings until it is killed.
[[noreturn]] void MakeWindows(int count)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        _exit(1);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_atom_t protocols = pinging_window::Atom(c, "WM_PROTOCOLS");
    const xcb_atom_t ping = pinging_window::Atom(c, "_NET_WM_PING");
    const xcb_atom_t pidAtom = pinging_window::Atom(c, "_NET_WM_PID");
    const auto pid = static_cast<std::uint32_t>(getpid());
    for (int i = 0; i < count; ++i) {
        const xcb_window_t window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, static_cast<int16_t>(i % 40 * 40),
                          static_cast<int16_t>(i / 40 % 25 * 40), 60, 40, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, 0, nullptr);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, protocols, XCB_ATOM_ATOM, 32, 1, &ping);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, pidAtom, XCB_ATOM_CARDINAL, 32, 1, &pid);
        // A position of the user's own: the window manager places it there instead of searching
        // the screen for room, which grows with the windows already there.
        std::uint32_t hints[18] = {kUserPosition | kProgramPosition};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                            hints);
        xcb_map_window(c, window);
    }
    xcb_flush(c);
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
        if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE && message->type == protocols &&
            message->data.data32[0] == ping) {
            message->window = screen->root;
            xcb_send_event(c, 0, screen->root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                           reinterpret_cast<const char*>(message));
            xcb_flush(c);
        }
        std::free(event);
    }
    _exit(0);
}

// A process that starts perSecond short-lived children a second (each lives 300 ms) until killed.
[[noreturn]] void Churn(int perSecond)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const auto pause = std::chrono::microseconds(1'000'000 / std::max(1, perSecond));
    for (;;) {
        if (fork() == 0) {
            usleep(300'000);
            _exit(0);
        }
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        std::this_thread::sleep_for(pause);
    }
}

pid_t Fork(const std::function<void()>& child)
{
    const pid_t pid = fork();
    if (pid == 0)
        child();
    return pid;
}

// The windows the window manager lists, once it has managed them all (or after two minutes).
std::size_t ManagedWindows(const std::string& display, std::size_t wanted)
{
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    const xcb_atom_t list = pinging_window::Atom(c, "_NET_CLIENT_LIST");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::size_t managed = 0;
    const Clock::time_point end = Clock::now() + std::chrono::minutes(2);
    while (managed < wanted && Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(c, xcb_get_property(c, 0, root, list, XCB_ATOM_WINDOW, 0, 1u << 20), nullptr);
        managed = reply ? static_cast<std::size_t>(xcb_get_property_value_length(reply)) / 4 : 0;
        std::free(reply);
    }
    xcb_disconnect(c);
    return managed;
}

// openbox's own settings with new windows placed under the mouse: its default search of the
// screen for the emptiest place grows with the windows already there, so with thousands of them
// a window waits minutes to be mapped, the program's included.
std::string UnderMouseConfig()
{
    std::ifstream in("/etc/xdg/openbox/rc.xml");
    std::stringstream text;
    text << in.rdbuf();
    std::string config = text.str();
    const std::string smart = "<policy>Smart</policy>";
    if (const std::size_t at = config.find(smart); at != std::string::npos)
        config.replace(at, smart.size(), "<policy>UnderMouse</policy>");
    const std::string path =
        std::filesystem::temp_directory_path() / ("vt-openbox-" + std::to_string(getpid()) + ".xml");
    std::ofstream(path) << config;
    return path;
}

double Quantile(const std::vector<double>& sorted, double q)
{
    return sorted.empty() ? 0 : sorted[static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1))];
}

// Every top-level window the makers map, once they are all there (or after two minutes).
void WaitForTopLevels(const std::string& display, std::size_t wanted)
{
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const Clock::time_point end = Clock::now() + std::chrono::minutes(2);
    for (std::size_t shown = 0; shown < wanted && Clock::now() < end;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
        shown = tree ? static_cast<std::size_t>(xcb_query_tree_children_length(tree)) : 0;
        std::free(tree);
    }
    xcb_disconnect(c);
}

// Started by path: the comparison's programs get exactly the environment given, with no search.
std::vector<std::string> ManagerCommand(const Options& o, const std::string& config)
{
    const std::string program = "/usr/bin/" + o.manager;
    if (o.manager == "openbox")
        return {program, "--sm-disable", "--config-file", config};
    return {program};
}

struct Pings {
    std::vector<double> trips;  // ascending, ms
    std::size_t processes = 0;  // on the machine at the end
};

// The population, the program on the display, and its window pinged once it is mapped.
Pings MeasurePings(const Options& o, const std::string& display, std::vector<pid_t>& children)
{
    const std::size_t before = compare::ProcessCount();
    const int more = static_cast<int>(before) < o.procs ? o.procs - static_cast<int>(before) : 0;
    const compare::LoadGen load(std::max(0, more - o.spin), 1, o.spin);
    if (o.churn > 0)
        children.push_back(Fork([&] { Churn(o.churn); }));
    std::fprintf(stderr, "population ready: %d\n", load.Ready());
    compare::WindowWatch watch(display);
    const compare::TempHome home;
    const pid_t program = compare::Spawn({o.program}, home.Environment(display));
    const Clock::time_point end = Clock::now() + std::chrono::minutes(2);
    while (!watch.Mapped(program) && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::fprintf(stderr, "program's window mapped: %d\n", watch.Mapped(program).has_value());
    std::this_thread::sleep_for(std::chrono::seconds(5));
    watch.StartPinging(program);
    std::this_thread::sleep_for(std::chrono::seconds(o.seconds));
    Pings pings{watch.StopPinging(), compare::ProcessCount()};
    compare::End(program);
    std::sort(pings.trips.begin(), pings.trips.end());
    return pings;
}

}  // namespace

// The windows are mapped before the window manager starts, which adopts them in one pass: one by
// one, a manager's work for each new window grows with the windows it has.
int main(int argc, char** argv)
{
    const Options o = Parse(argc, argv);
    PrivateXServer server("1920x1080x24");
    if (!server.Started()) {
        std::fprintf(stderr, "%s\n", server.Failure().c_str());
        return 1;
    }
    setenv("DISPLAY", server.Display().c_str(), 1);
    std::vector<pid_t> children;
    for (int k = 0; k < o.makers; ++k)
        children.push_back(Fork([&] { MakeWindows(o.windows / o.makers + (k < o.windows % o.makers ? 1 : 0)); }));
    WaitForTopLevels(server.Display(), static_cast<std::size_t>(o.windows));
    const std::string config = UnderMouseConfig();
    const compare::TempHome managerHome;
    pid_t manager = 0;
    std::size_t managed = 0;
    if (o.manager != "none") {
        manager = compare::Spawn(ManagerCommand(o, config), managerHome.Environment(server.Display()));
        managed = ManagedWindows(server.Display(), static_cast<std::size_t>(o.windows));
    }
    std::fprintf(stderr, "%zu windows managed by %s\n", managed, o.manager.c_str());
    const Pings pings = MeasurePings(o, server.Display(), children);
    for (pid_t child : children) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    compare::End(manager);
    std::filesystem::remove(config);
    const std::vector<double>& trips = pings.trips;
    std::printf(
        "%d windows, %zu managed by %s, %zu processes (%d spinning, %d started a second): %zu _NET_WM_PING round "
        "trips over %d s: median %.1f ms, p99 %.1f ms, max %.1f ms\n",
        o.windows, managed, o.manager.c_str(), pings.processes, o.spin, o.churn, trips.size(), o.seconds,
        Quantile(trips, 0.5), Quantile(trips, 0.99), trips.empty() ? 0.0 : trips.back());
    return trips.empty() ? 1 : 0;
}
