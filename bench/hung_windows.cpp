// What a refresh tick of the process list costs while windows stop answering: twenty clients of
// the display (ten that answer pings while they run, ten that offer no ping), stopped at the
// start, refreshed and checked at the High speed (500 ms) for six seconds, so the ticks cover
// the stop, the pings going out and timing out, and the marks standing. Needs DISPLAY.
//
// Counters: tick_ms_max, the longest tick; max_share_of_period, that tick against the 500 ms
// period (a tick within 0.1 keeps the timer's pace within 10 %); marked, the rows marked
// "Not Responding" at the end (all 20 when each was marked in time).

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "ModelBench.h"
#include "support/PingingWindow.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kClientsOfEachKind = 10;
constexpr auto kHighSpeed = std::chrono::milliseconds(500);
constexpr int kTicks = 12;

// Clients of the display in processes of their own, killed and reaped when it goes.
class StoppedClients {
public:
    StoppedClients()
    {
        for (int i = 0; i < 2 * kClientsOfEachKind; ++i)
            Start(i < kClientsOfEachKind);
    }
    ~StoppedClients()
    {
        for (pid_t pid : m_pids) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    StoppedClients(const StoppedClients&) = delete;
    StoppedClients& operator=(const StoppedClients&) = delete;

    bool AllReady() const { return m_ready == 2 * kClientsOfEachKind; }
    void Stop() const
    {
        for (pid_t pid : m_pids)
            kill(pid, SIGSTOP);
    }

private:
    void Start(bool ping)
    {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(0);
            close(ready[0]);
            PingingWindowOptions options;
            options.ping = ping;
            _exit(RunPingingWindow(options, [&](xcb_window_t) {
                const char line = '\n';
                (void)!write(ready[1], &line, 1);
                close(ready[1]);
            }));
        }
        close(ready[1]);
        char line = 0;
        if (pid > 0) {
            m_pids.push_back(pid);
            m_ready += read(ready[0], &line, 1) == 1 ? 1 : 0;
        }
        close(ready[0]);
    }

    std::vector<pid_t> m_pids;
    int m_ready = 0;
};

int MarkedRows(const CProcessList& list)
{
    return static_cast<int>(std::count_if(list.Entries().begin(), list.Entries().end(),
                                          [](const CListEntry* row) { return row->IsHung(); }));
}

void TickWithStoppedWindows(benchmark::State& state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no DISPLAY");
        return;
    }
    // The clients are forked before the application object starts any thread.
    StoppedClients clients;
    model_bench::App();
    model_bench::LiveMachine machine;
    if (!clients.AllReady()) {
        state.SkipWithError("the display's clients did not start");
        return;
    }
    // Long enough for the window list of the clients to be queried again.
    std::this_thread::sleep_for(std::chrono::milliseconds(WindowListMaxAgeMs + 50));
    CProcessList list(&machine.view, machine);
    list.SetShowUnresponsive(TRUE);
    list.Refresh(FALSE);
    list.CheckResponding();
    clients.Stop();
    double longest = 0;
    Clock::time_point next = Clock::now();
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        list.Refresh(FALSE);
        list.CheckResponding();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        state.PauseTiming();
        next += kHighSpeed;
        std::this_thread::sleep_until(next);
        state.ResumeTiming();
    }
    state.counters["tick_ms_max"] = longest;
    state.counters["max_share_of_period"] = longest / static_cast<double>(kHighSpeed.count());
    state.counters["marked"] = MarkedRows(list);
    state.counters["rows"] = list.GetCount();
}
BENCHMARK(TickWithStoppedWindows)->Iterations(kTicks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
