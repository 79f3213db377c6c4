// The window's thread while the thread list shows a process of many threads (--threads N, 20,000
// unless told): how long opening the list holds it (the refresh that makes every row) and the
// refreshes after it, --refreshes of them 500 ms apart (the High speed), as the view's timer runs
// them. Wall time on the calling thread, which is the window's in the program; the machine's own
// processes run beside it.
//
//   thread_list_stall [--threads N] [--refreshes K]

#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ModelBench.h"
#include "model/ThreadList.h"

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void HoldThreads(int count)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    pthread_attr_t small;
    pthread_attr_init(&small);
    pthread_attr_setstacksize(&small, 64 * 1024);
    for (int i = 1; i < count; ++i) {
        pthread_t thread;
        if (pthread_create(
                &thread, &small,
                [](void*) -> void* {
                    for (;;)
                        pause();
                },
                nullptr) != 0)
            _exit(1);
    }
    for (;;)
        pause();
}

int ThreadsOf(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Threads:", 0) == 0)
            return std::atoi(line.c_str() + 8);
    return 0;
}

double MsSince(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

}  // namespace

int main(int argc, char** argv)
{
    int threads = 20000;
    int refreshes = 20;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--threads")
            threads = std::max(1, std::atoi(argv[i + 1]));
        if (std::string(argv[i]) == "--refreshes")
            refreshes = std::max(1, std::atoi(argv[i + 1]));
    }
    model_bench::App();
    const pid_t holder = fork();
    if (holder == 0)
        HoldThreads(threads);
    while (ThreadsOf(holder) < threads)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    model_bench::LiveMachine machine;
    CProcessList processes(&machine.view, machine);
    processes.GetMachine().RequestFreshPerformanceData();
    processes.Refresh(FALSE);
    CThreadList list(&machine.view, machine);
    for (CListEntry* entry : processes.Entries())
        if (entry->GetId() == static_cast<DWORD>(holder) && !entry->IsStale())
            list.SetOwner(entry);
    Clock::time_point start = Clock::now();
    list.RestartMeasurement();
    list.Refresh(FALSE);
    const double openMs = MsSince(start);
    std::vector<double> times;
    int rows = list.GetCount();
    for (int i = 0; i < refreshes; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        start = Clock::now();
        list.Refresh(FALSE);
        times.push_back(MsSince(start));
        rows = std::max(rows, list.GetCount());
    }
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    std::sort(times.begin(), times.end());
    std::printf(
        "%d threads, %d rows: opening holds the window's thread %.1f ms; %d refreshes: median %.1f ms, "
        "max %.1f ms\n",
        threads, rows, openMs, refreshes, times[times.size() / 2], times.back());
    return rows >= threads ? 0 : 1;
}
