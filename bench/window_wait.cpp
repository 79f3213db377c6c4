// How long a process-list refresh keeps the window from answering, and what it costs in all, at
// this machine's population and with loadgen populations on top.
//
// Per population, blocks of refreshes one period apart (the High speed's 500 ms unless told),
// each refresh followed by the responsiveness check as the view's tick does, in two ways taken
// in turn so the machine's noise falls on both:
// - "waiting": each refresh first asks for a scan of its moment and waits for it, which is what
//   the window did while the scan ran on its thread (every figure as before but the thread the
//   scan runs on);
// - "beside": the refresh as the program makes it now, served the newest scan the source's own
//   thread finished.
// The refreshes run from a timer of the event loop while another thread posts an event to that
// loop every 5 ms, standing in for input. Printed per way: the refresh's wall time on the
// calling thread (median and longest), the longest any posted event waited to be handled
// ("input": how long the window would have kept an input waiting), the refresh's processor time
// on the calling thread, and for "beside" the
// processor time per refresh of the scanning thread ("scan cpu") and of both threads together
// against the floor that keeps its descriptors open (bench/floor --keep-open, run after each block
// in a process of its own, so that its descriptors do not take from those the source keeps, its
// rounds one period apart like the scans).
// The first refresh of a new list (every row made, waiting for the first scan) is printed apart.
//
//   window_wait [--procs N]... [--refreshes K] [--period MS] [--blocks B]
//
// "rows" are the list's at the end, "tasks" the most processes a floor block read: on a machine
// shared with others, a difference tells that the population changed during the run. There, run it
// in a process namespace of its own (as root: unshare --pid --fork --mount-proc window_wait ...),
// where /proc shows only its own processes, and give the base population with --procs too.
//
// Every loadgen it starts is ended by its identifier before the next population.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include "FloorReader.h"
#include "ModelBench.h"
#include "platform/LocalMachine.h"

extern char** environ;

namespace {

using namespace floor_bench;
using namespace model_bench;
using Clock = std::chrono::steady_clock;

struct Options {
    std::vector<int> procs;
    int refreshes = 12;
    int periodMs = 500;
    int blocks = 2;
};

// Flags and their values in pairs; every count at least 1.
Options Parse(int argc, char** argv)
{
    Options o;
    const std::pair<std::string, int*> counts[] = {
        {"--refreshes", &o.refreshes}, {"--period", &o.periodMs}, {"--blocks", &o.blocks}};
    for (int i = 1; i + 1 < argc; i += 2) {
        const int value = std::atoi(argv[i + 1]);
        if (argv[i] == std::string("--procs"))
            o.procs.push_back(value);
        for (const auto& [flag, count] : counts)
            *count = flag == argv[i] ? std::max(1, value) : *count;
    }
    if (o.procs.empty())
        o.procs = {0, 3000, 10000};
    return o;
}

std::string OwnFolder()
{
    char path[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string self(path, n > 0 ? static_cast<size_t>(n) : 0);
    return self.substr(0, self.rfind('/'));
}

// Starts a program of this folder with its standard output on a pipe; the pipe's reading end, or
// -1 when the program cannot be started.
int Start(const std::vector<std::string>& args, pid_t& pid)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const std::string program = OwnFolder() + "/" + args[0];
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (size_t i = 1; i < args.size(); ++i)
        argv.push_back(const_cast<char*>(args[i].c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (pid > 0)
        return out[0];
    close(out[0]);
    return -1;
}

// The first line the program writes, within the time.
std::string FirstLine(int fd, int withinMs)
{
    pollfd ready{fd, POLLIN, 0};
    char line[256] = {};
    if (fd < 0 || poll(&ready, 1, withinMs) <= 0 || read(fd, line, sizeof line - 1) <= 0)
        return {};
    return line;
}

// loadgen's sleeping processes for as long as this object lives.
class Population {
public:
    explicit Population(int procs)
    {
        if (procs == 0)
            return;
        const int out = Start({"loadgen", "--procs", std::to_string(procs), "--seconds", "3600"}, m_pid);
        m_ready = FirstLine(out, 300'000).starts_with("ready");
        if (out >= 0)
            close(out);
    }
    ~Population()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    Population(const Population&) = delete;
    Population& operator=(const Population&) = delete;

    bool Ready() const { return m_pid == 0 || m_ready; }

private:
    pid_t m_pid = 0;
    bool m_ready = false;
};

struct Floor {
    double ms = 0;     // median processor time of a round; 0 when the program gave none
    long tasks = 0;    // processes it read
};

// The kept-descriptor floor, run by the floor program in a process of its own: its descriptors
// must not take from those this program's source keeps.
Floor FloorRounds(int rounds, int periodMs)
{
    pid_t pid = 0;
    const int out = Start(
        {"floor", "--keep-open", "--rounds", std::to_string(rounds), "--period", std::to_string(periodMs)}, pid);
    const std::string line = FirstLine(out, 300'000);
    if (out >= 0)
        close(out);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    Floor floor;
    const size_t ms = line.find("median_cpu_ms=");
    const size_t tasks = line.find("tasks=");
    floor.ms = ms == std::string::npos ? 0 : std::atof(line.c_str() + ms + 14);
    floor.tasks = tasks == std::string::npos ? 0 : std::atol(line.c_str() + tasks + 6);
    return floor;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Processor time of another thread of this process, by its kernel identifier.
double TaskCpuMs(pid_t tid)
{
    const clockid_t clock = static_cast<clockid_t>((~static_cast<unsigned>(tid)) << 3) | 6;  // per-thread, scheduler
    timespec ts{};
    if (tid <= 0 || clock_gettime(clock, &ts) != 0)
        return 0;
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct Figures {
    std::vector<double> wall;  // per refresh, calling thread
    std::vector<double> cpu;   // per refresh, calling thread
    double scannerCpu = 0;     // the scanning thread over the refreshes
    double inputWait = 0;      // longest wait of an event posted to the calling thread
    int refreshes = 0;
};

double Longest(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// Stands in for input: a thread of its own posts an event to the calling thread's event loop
// every few milliseconds, and the loop notes how long each waited to be handled.
class InputProbe : public QObject {
public:
    InputProbe()
        : m_poster([this] {
              while (!m_stop) {
                  QCoreApplication::postEvent(this, new Stamped());
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          })
    {
    }
    ~InputProbe() override
    {
        m_stop = true;
        m_poster.join();
        QCoreApplication::removePostedEvents(this);
    }
    InputProbe(const InputProbe&) = delete;
    InputProbe& operator=(const InputProbe&) = delete;

    double Longest() const { return m_longest; }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != kStamped)
            return QObject::event(event);
        m_longest = std::max(m_longest, Ms(Clock::now() - static_cast<Stamped*>(event)->posted));
        return true;
    }

private:
    static constexpr QEvent::Type kStamped = static_cast<QEvent::Type>(QEvent::User + 1);
    struct Stamped : QEvent {
        Stamped() : QEvent(kStamped) {}
        Clock::time_point posted = Clock::now();
    };

    double m_longest = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_poster;
};

// The refreshes run from a timer of the event loop, as the view's do, with the input probe on.
void RefreshBlock(CProcessList& list, bool waiting, const Options& o, Figures& figures)
{
    const pid_t scanner = list.GetMachine().Scans().LastScannedBy();
    const double scannerBefore = TaskCpuMs(scanner);
    QEventLoop loop;
    QTimer tick;
    int done = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double cpuBefore = ThreadCpuMs();
        const Clock::time_point began = Clock::now();
        if (waiting)
            list.GetMachine().RequestFreshPerformanceData();
        list.Refresh(TRUE);
        list.CheckResponding();
        figures.wall.push_back(Ms(Clock::now() - began));
        figures.cpu.push_back(ThreadCpuMs() - cpuBefore);
        if (++done == o.refreshes)
            loop.quit();
    });
    {
        InputProbe probe;
        tick.start(o.periodMs);
        loop.exec();
        tick.stop();
        figures.inputWait = std::max(figures.inputWait, probe.Longest());
    }
    // The scan the last refresh asked for belongs to this block too.
    std::this_thread::sleep_for(std::chrono::milliseconds(o.periodMs));
    figures.scannerCpu += TaskCpuMs(scanner) - scannerBefore;
    figures.refreshes += o.refreshes;
}

void MeasurePopulation(int procs, const Options& o)
{
    Population population(procs);
    if (!population.Ready()) {
        std::printf("+%-6d loadgen did not get ready: no figures\n", procs);
        return;
    }
    LiveMachine machine;
    CProcessList list(&machine.view, machine);
    const Clock::time_point began = Clock::now();
    list.Refresh(TRUE);
    const double first = Ms(Clock::now() - began);
    Figures waiting;
    Figures beside;
    std::vector<double> floorMs;
    long floorTasks = 0;
    for (int b = 0; b < o.blocks; ++b) {
        RefreshBlock(list, true, o, waiting);
        RefreshBlock(list, false, o, beside);
        const Floor floor = FloorRounds(o.refreshes, o.periodMs);
        floorMs.push_back(floor.ms);
        floorTasks = std::max(floorTasks, floor.tasks);
    }
    const double scan = beside.scannerCpu / beside.refreshes;
    const double total = Median(beside.cpu) + scan;
    std::printf("+%-6d %6d %6ld %9.1f %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f %6.2f\n", procs,
                list.GetCount(), floorTasks, first, Median(waiting.wall), Longest(waiting.wall), waiting.inputWait,
                Median(beside.wall), Longest(beside.wall), beside.inputWait, Median(beside.cpu), scan, total,
                Median(floorMs), total / std::max(1e-9, Median(floorMs)));
}

}  // namespace

int main(int argc, char** argv)
{
    const Options o = Parse(argc, argv);
    App();
    std::printf("refreshes %d ms apart, %d per way and block, %d blocks; milliseconds\n", o.periodMs, o.refreshes,
                o.blocks);
    std::printf("%-7s %6s %6s %9s %26s %26s %8s %8s %8s %8s %6s\n", "procs", "rows", "tasks", "first",
                "waiting: refresh   input", "beside: refresh   input", "ui cpu", "scan cpu", "all cpu", "floor",
                "/floor");
    std::printf("%-7s %6s %6s %9s %8s %8s %8s %8s %8s %8s\n", "", "", "", "", "median", "longest", "longest",
                "median", "longest", "longest");
    for (const int procs : o.procs)
        MeasurePopulation(procs, o);
    return 0;
}
