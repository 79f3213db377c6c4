// Vantrel against the floor of reading /proc and against htop, side by side in one run.
//
// For each population (this machine as it is, then with loadgen's +1000 x 1 thread, +1000 x 10
// threads and +3000 x 1 thread) it takes rounds that alternate the floor (stat + statm of every
// process; the same with descriptors kept open), one process-list refresh through every layer and
// one thread-list refresh of this program's own process with ten threads against that thread
// list's own floor (its stat, its threads' stat kept open, /proc/stat), and prints the medians and their
// ratios, with the cost of a first refresh that makes every row. Then the model alone over
// hand-built 1,000 and 10,000 processes, one paint of a full-screen view of 45 rows after a
// refresh against the base population's refresh, and the whole program (offscreen, Normal speed) next to
// `htop -d 10` in tmux over the same seconds, at this machine's population and at +3000 x 1:
// processor milliseconds per refresh of each, their ratio and the program's resident memory.
// Every process it starts is ended by its identifier before it returns.
//
//   compare [--rounds K] [--seconds S] [--program PATH] [--no-whole]
//
// Run it under an X server (xvfb-run -a) so that the first refresh looks for windows as well.
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FloorReader.h"
#include "ListPaint.h"
#include "ModelBench.h"

namespace {

using namespace floor_bench;
using namespace model_bench;

volatile sig_atomic_t g_stop = 0;

void OnStop(int) { g_stop = 1; }

struct Options {
    int rounds = 15;
    int seconds = 30;
    std::string program;  // the whole program; next to this one's folder by default
    bool whole = true;
};

struct Population {
    const char* name;
    int procs;    // loadgen's sleeping processes; 0: none started
    int threads;  // threads of each
};

constexpr Population kPopulations[] = {
    {"base", 0, 1}, {"+1000x1", 1000, 1}, {"+1000x10", 1000, 10}, {"+3000x1", 3000, 1}};

std::string OwnFolder()
{
    return std::filesystem::canonical("/proc/self/exe").parent_path().string();
}

// ---- Processes this program starts

// Starts argv with extra environment entries; its output goes to outFd, or nowhere with -1. The
// child ends with this program if this program is killed.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int outFd)
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    for (const std::string& entry : env)
        putenv(const_cast<char*>(entry.c_str()));
    const int out = outFd >= 0 ? outFd : open("/dev/null", O_WRONLY);
    dup2(out, STDOUT_FILENO);
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, STDERR_FILENO);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
}

bool Alive(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

// Ends a process this program started, by its identifier: SIGTERM, then SIGKILL after a grace.
// Children are reaped; others (the terminal multiplexer's server) are waited for until gone.
void End(pid_t pid, bool child)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        if (child ? waitpid(pid, nullptr, WNOHANG) == pid : !Alive(pid))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGKILL);
    if (child)
        waitpid(pid, nullptr, 0);
}

// A loadgen population: started at construction (once it says "ready"), ended at destruction.
class LoadGen {
public:
    LoadGen(const Population& population)
    {
        if (population.procs == 0)
            return;
        int out[2];
        if (pipe(out) != 0)
            return;
        pid_ = Spawn({OwnFolder() + "/loadgen", "--procs", std::to_string(population.procs), "--threads",
                      std::to_string(population.threads), "--seconds", "3600"},
                     {}, out[1]);
        close(out[1]);
        ready_ = AwaitReady(out[0]);
        close(out[0]);
    }
    ~LoadGen() { End(pid_, true); }
    LoadGen(const LoadGen&) = delete;
    LoadGen& operator=(const LoadGen&) = delete;

    bool Ready() const { return pid_ == 0 || ready_; }

private:
    static bool AwaitReady(int fd)
    {
        pollfd wait{fd, POLLIN, 0};
        char line[64] = {};
        if (poll(&wait, 1, 120'000) <= 0 || read(fd, line, sizeof line - 1) <= 0)
            return false;
        return std::strncmp(line, "ready", 5) == 0;
    }

    pid_t pid_ = 0;
    bool ready_ = false;
};

// ---- One population: the floor and the refreshes, alternately

struct PopulationFigures {
    size_t tasks = 0;
    double floor = 0;      // stat + statm of every process, ms
    double keptFloor = 0;  // the same with kept descriptors
    double refresh = 0;    // one process-list refresh, ms
    double threads = 0;    // one thread-list refresh of this process (ten threads), ms
    double threadFloor = 0;  // that process's stat, its threads' stat kept open, /proc/stat, ms
    double first = 0;      // a first refresh that makes every row, ms
    int rows = 0;
    double bytesPerRow = 0;  // heap the rows of a first refresh take
};

template <class F>
double CpuMsOf(F&& f)
{
    const double start = ThreadCpuMs();
    f();
    return ThreadCpuMs() - start;
}

size_t HeapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

PopulationFigures MeasurePopulation(int rounds)
{
    TenThreads threadsToShow;  // the thread list shows this process: ten threads of its own
    PopulationFigures figures;
    LiveMachine machine;
    FloorReader floor({false, false});
    FloorReader keptFloor({false, true});
    size_t tasks = 0;
    keptFloor.Round(tasks);  // opens what it keeps
    const size_t heapBefore = HeapBytes();
    CProcessList processes(&machine.view);
    figures.first = CpuMsOf([&] { processes.Refresh(TRUE); });
    figures.rows = processes.GetCount();
    figures.bytesPerRow = (static_cast<double>(HeapBytes()) - static_cast<double>(heapBefore)) / figures.rows;
    const std::unique_ptr<CThreadList> threads = OwnThreadList(&machine.view, processes);
    threads->Refresh(FALSE);
    ThreadFloor threadFloor;
    threadFloor.Round();  // opens what it keeps
    std::vector<double> costs[5];
    for (int round = 0; round < rounds && !g_stop; ++round) {
        costs[0].push_back(CpuMsOf([&] { floor.Round(figures.tasks); }));
        costs[1].push_back(CpuMsOf([&] { processes.Refresh(TRUE); }));
        costs[2].push_back(CpuMsOf([&] { keptFloor.Round(tasks); }));
        costs[3].push_back(CpuMsOf([&] { threads->Refresh(TRUE); }));
        costs[4].push_back(CpuMsOf([&] { threadFloor.Round(); }));
    }
    figures.floor = Median(costs[0]);
    figures.refresh = Median(costs[1]);
    figures.keptFloor = Median(costs[2]);
    figures.threads = Median(costs[3]);
    figures.threadFloor = Median(costs[4]);
    return figures;
}

double Ratio(double a, double b) { return b > 0 ? a / b : 0; }

void PrintPopulationHeader()
{
    std::printf("%-9s %6s %9s %9s %10s %6s %6s %10s %9s %6s %9s %6s %6s\n", "", "tasks", "floor ms", "kept ms",
                "refresh ms", "/floor", "/kept", "threads ms", "own floor", "/own", "first ms", "/later", "B/row");
}

void PrintPopulation(const char* name, const PopulationFigures& f)
{
    std::printf("%-9s %6zu %9.2f %9.2f %10.2f %6.2f %6.2f %10.3f %9.3f %6.2f %9.1f %6.2f %6.0f\n", name, f.tasks,
                f.floor, f.keptFloor, f.refresh, Ratio(f.refresh, f.floor), Ratio(f.refresh, f.keptFloor), f.threads,
                f.threadFloor, Ratio(f.threads, f.threadFloor), f.first, Ratio(f.first, f.refresh), f.bytesPerRow);
    std::fflush(stdout);
}

// ---- The model alone

double HandBuiltMedian(int count, int rounds)
{
    HandBuiltLists lists(count);
    std::vector<double> costs;
    for (int round = 0; round < rounds && !g_stop; ++round) {
        lists.NextSnapshot();
        costs.push_back(CpuMsOf([&] { lists.List().Refresh(FALSE); }));
    }
    return Median(costs);
}

// ---- The whole program next to htop

// Processor time a process has used so far (user + system), in ms; nullopt once it has gone.
std::optional<double> ProcessCpuMs(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
    char text[1024] = {};
    const int fd = open(path, O_RDONLY);
    const ssize_t n = fd < 0 ? -1 : read(fd, text, sizeof text - 1);
    if (fd >= 0)
        close(fd);
    const char* fields = n > 0 ? std::strrchr(text, ')') : nullptr;
    if (!fields)
        return std::nullopt;
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    if (std::sscanf(fields + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2)
        return std::nullopt;
    return static_cast<double>(utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double ResidentMb(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/statm", pid);
    unsigned long long size = 0;
    unsigned long long resident = 0;
    if (FILE* file = std::fopen(path, "r")) {
        if (std::fscanf(file, "%llu %llu", &size, &resident) != 2)
            resident = 0;
        std::fclose(file);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

std::string CommandOutput(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    return out;
}

bool HaveProgram(const char* name)
{
    return !CommandOutput(std::string("command -v ") + name + " 2>/dev/null").empty();
}

// htop -d 10 (one refresh a second) in a tmux server of its own, with a home of its own.
class HtopInTmux {
public:
    explicit HtopInTmux(const std::string& home)
        : tmux_("HOME=" + home + " tmux -L vantrel-compare-" + std::to_string(getpid()) + " -f /dev/null ")
    {
        CommandOutput(tmux_ + "new-session -d -x 200 -y 50 htop -d 10 2>/dev/null");
        server_ = std::atoi(CommandOutput(tmux_ + "display-message -p '#{pid}' 2>/dev/null").c_str());
        htop_ = std::atoi(CommandOutput(tmux_ + "list-panes -F '#{pane_pid}' 2>/dev/null").c_str());
        socketPath_ = CommandOutput(tmux_ + "display-message -p '#{socket_path}' 2>/dev/null");
        if (!socketPath_.empty() && socketPath_.back() == '\n')
            socketPath_.pop_back();
    }
    // Both are ended by their identifiers; a server ended so leaves its socket behind.
    ~HtopInTmux()
    {
        End(htop_, false);
        End(server_, false);
        if (!socketPath_.empty())
            unlink(socketPath_.c_str());
    }
    HtopInTmux(const HtopInTmux&) = delete;
    HtopInTmux& operator=(const HtopInTmux&) = delete;

    pid_t Pid() const { return htop_; }

private:
    std::string tmux_;        // the command line that reaches this server
    std::string socketPath_;  // its socket, removed at the end
    pid_t server_ = 0;
    pid_t htop_ = 0;
};

struct WholeFigures {
    std::optional<double> vantrelMs;  // per refresh; nullopt when the program did not keep running
    std::optional<double> htopMs;
    double residentMb = 0;
};

std::optional<double> PerRefresh(std::optional<double> before, std::optional<double> after, int seconds)
{
    if (!before || !after)
        return std::nullopt;
    return (*after - *before) / seconds;
}

// Both run over the same seconds after a few to start; one refresh a second each.
WholeFigures MeasureWholeProgram(const Options& o)
{
    WholeFigures figures;
    const std::filesystem::path home = std::filesystem::temp_directory_path() /
                                       ("vantrel-compare-" + std::to_string(getpid()));
    std::filesystem::create_directories(home / "runtime");
    std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
    const pid_t vantrel = Spawn({o.program}, {"QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + home.string(),
                                              "XDG_RUNTIME_DIR=" + (home / "runtime").string()},
                                -1);
    std::optional<HtopInTmux> htop;
    if (HaveProgram("htop") && HaveProgram("tmux"))
        htop.emplace(home.string());
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const std::optional<double> vantrelBefore = ProcessCpuMs(vantrel);
    const std::optional<double> htopBefore = htop ? ProcessCpuMs(htop->Pid()) : std::nullopt;
    for (int s = 0; s < o.seconds && !g_stop; ++s)
        std::this_thread::sleep_for(std::chrono::seconds(1));
    figures.vantrelMs = PerRefresh(vantrelBefore, ProcessCpuMs(vantrel), o.seconds);
    figures.htopMs = htop ? PerRefresh(htopBefore, ProcessCpuMs(htop->Pid()), o.seconds) : std::nullopt;
    figures.residentMb = ResidentMb(vantrel);
    htop.reset();
    End(vantrel, true);
    std::filesystem::remove_all(home);
    return figures;
}

void PrintWhole(const char* name, const WholeFigures& f)
{
    std::printf("%-9s", name);
    if (f.vantrelMs)
        std::printf("  vantrel %6.2f ms/refresh (%5.1f MB resident)", *f.vantrelMs, f.residentMb);
    else
        std::printf("  vantrel: did not keep running, no figure");
    if (f.htopMs)
        std::printf("  htop %6.2f ms/refresh", *f.htopMs);
    else
        std::printf("  htop: not installed or not running, no figure");
    if (f.vantrelMs && f.htopMs)
        std::printf("  ratio %.2f", Ratio(*f.vantrelMs, *f.htopMs));
    std::printf("\n");
    std::fflush(stdout);
}

Options Parse(int argc, char** argv)
{
    Options o;
    o.program = std::filesystem::path(OwnFolder()).parent_path().string() + "/vantrel";
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--rounds" && i + 1 < argc)
            o.rounds = std::max(1, std::atoi(argv[++i]));
        else if (flag == "--seconds" && i + 1 < argc)
            o.seconds = std::max(1, std::atoi(argv[++i]));
        else if (flag == "--program" && i + 1 < argc)
            o.program = argv[++i];
        else if (flag == "--no-whole")
            o.whole = false;
    }
    return o;
}

// The per-row cost of the largest population, applied to 10,000 processes.
void PrintModel(const Options& o, const PopulationFigures& largest)
{
    const double thousand = HandBuiltMedian(1000, o.rounds);
    const double tenThousand = HandBuiltMedian(10000, o.rounds);
    const double refreshAt10k = largest.tasks > 0 ? largest.refresh * 10000.0 / static_cast<double>(largest.tasks) : 0;
    std::printf("\nmodel alone (match, update, sort): 1,000 rows %.2f ms, 10,000 rows %.2f ms\n", thousand,
                tenThousand);
    std::printf("refresh at 10,000 processes at the +3000x1 cost per process: %.1f ms; model share %.1f %%\n",
                refreshAt10k, 100.0 * Ratio(tenThousand, refreshAt10k));
}

void PrintPaint(const Options& o, const PopulationFigures& base)
{
    paint_bench::PaintedList list;
    list.Paint();
    std::vector<double> costs;
    for (int round = 0; round < o.rounds && !g_stop; ++round) {
        list.Refresh(round);
        costs.push_back(CpuMsOf([&] { list.Paint(); }));
    }
    const double paint = Median(costs);
    std::printf("one paint of %d rows at %dx%d: %.2f ms, %.2f x the base population's refresh\n", list.Rows(),
                paint_bench::kWidth, paint_bench::kHeight, paint, Ratio(paint, base.refresh));
}

}  // namespace

int main(int argc, char** argv)
{
    const Options o = Parse(argc, argv);
    std::signal(SIGINT, OnStop);
    std::signal(SIGTERM, OnStop);
    App();
    std::printf("processor ms per round, medians of %d alternating rounds\n", o.rounds);
    PrintPopulationHeader();
    PopulationFigures base;
    PopulationFigures largest;
    for (const Population& population : kPopulations) {
        if (g_stop)
            break;
        const LoadGen load(population);
        if (!load.Ready()) {
            std::printf("%-9s loadgen did not get ready: no figures\n", population.name);
            continue;
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        largest = MeasurePopulation(o.rounds);
        if (population.procs == 0)
            base = largest;
        PrintPopulation(population.name, largest);
    }
    if (!g_stop) {
        PrintModel(o, largest);
        PrintPaint(o, base);
    }
    if (!o.whole || g_stop)
        return 0;
    std::printf("\nwhole program at Normal speed and htop -d 10, %d s side by side\n", o.seconds);
    WholeFigures whole[2];
    for (int i = 0; i < 2 && !g_stop; ++i) {
        const Population& population = kPopulations[i == 0 ? 0 : 3];
        const LoadGen load(population);
        if (load.Ready())
            whole[i] = MeasureWholeProgram(o);
        PrintWhole(population.name, whole[i]);
    }
    if (whole[0].vantrelMs && whole[1].vantrelMs && largest.rows > base.rows)
        std::printf("resident memory per row: %.0f bytes (%d rows more)\n",
                    (whole[1].residentMb - whole[0].residentMb) * 1e6 / (largest.rows - base.rows),
                    largest.rows - base.rows);
    return 0;
}
