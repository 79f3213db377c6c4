// The model's refreshes: the process list over hand-built snapshots of 1,000 and 10,000 processes
// (the rows already made, every reading changed, so every row is matched, updated and re-sorted:
// the model alone); the process list of this machine through every layer (snapshot, working
// sets, match, update, sort); the thread list of this program's own process, with ten threads,
// against its floor (that process's stat, its threads' stat files kept open and the task folder
// listed, and /proc/stat, read and parsed); and a first refresh of this machine that makes every
// row with its path, window and icon. Run it under an X server (xvfb-run) for the window search
// to take part.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "ModelBench.h"

namespace {

using namespace model_bench;

void HandBuiltRefresh(benchmark::State& state)
{
    App();
    const int count = static_cast<int>(state.range(0));
    HandBuiltLists lists(count);
    for (auto _ : state) {
        state.PauseTiming();
        lists.NextSnapshot();
        state.ResumeTiming();
        lists.List().Refresh(FALSE);
    }
    if (lists.List().GetCount() != count + 1)
        state.SkipWithError("rows were lost");
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(HandBuiltRefresh)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void LiveRefresh(benchmark::State& state)
{
    App();
    LiveMachine machine;
    CProcessList list(&machine.view);
    list.Refresh(FALSE);
    for (auto _ : state)
        list.Refresh(TRUE);
    state.counters["rows"] = list.GetCount();
}
BENCHMARK(LiveRefresh)->Unit(benchmark::kMillisecond);

// Nine more threads of this process, waiting until the object goes: ten in all.
class TenThreads {
public:
    TenThreads()
    {
        for (int i = 0; i < 9; ++i)
            m_threads.emplace_back([this] {
                std::unique_lock<std::mutex> hold(m_lock);
                m_done.wait(hold, [this] { return m_finished; });
            });
    }
    ~TenThreads()
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_finished = true;
        }
        m_done.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_done;
    bool m_finished = false;
    std::vector<std::thread> m_threads;
};

void ThreadListRefresh(benchmark::State& state)
{
    App();
    TenThreads threadsToShow;
    LiveMachine machine;
    CProcessList processes(&machine.view);
    processes.Refresh(FALSE);
    const std::unique_ptr<CThreadList> threads = OwnThreadList(&machine.view, processes);
    threads->Refresh(FALSE);
    for (auto _ : state)
        threads->Refresh(TRUE);
    if (threads->GetCount() < 10)
        state.SkipWithError("not the ten threads of this process");
    state.counters["rows"] = threads->GetCount();
}
BENCHMARK(ThreadListRefresh)->Unit(benchmark::kMillisecond);

// The least a thread list of one process can read: the folder of its threads, each one's stat
// (kept open and read again from the start), the process's own stat and the machine's /proc/stat.
class ThreadFloor {
public:
    ThreadFloor() : m_self(Open("/proc/self/stat")), m_machine(Open("/proc/stat")) {}
    ~ThreadFloor()
    {
        for (const auto& [tid, fd] : m_kept)
            close(fd);
        close(m_self);
        close(m_machine);
    }

    unsigned long long Round()
    {
        unsigned long long sum = Parse(m_self) + Parse(m_machine);
        DIR* task = opendir("/proc/self/task");
        while (dirent* entry = task ? readdir(task) : nullptr) {
            if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
                continue;
            int& fd = m_kept[std::atoi(entry->d_name)];
            if (fd == 0)
                fd = Open(("/proc/self/task/" + std::string(entry->d_name) + "/stat").c_str());
            sum += Parse(fd);
        }
        if (task)
            closedir(task);
        return sum;
    }

private:
    static int Open(const char* path) { return open(path, O_RDONLY | O_CLOEXEC); }
    // The processor times of a stat line (fields 14 and 15), or the first figure of /proc/stat.
    static unsigned long long Parse(int fd)
    {
        char text[4096];
        const ssize_t n = pread(fd, text, sizeof text - 1, 0);
        if (n <= 0)
            return 0;
        text[n] = '\0';
        const char* at = std::strrchr(text, ')');
        if (!at)
            return std::strtoull(text + 4, nullptr, 10);
        for (int field = 2; field < 14 && at; ++field)
            at = std::strchr(at + 1, ' ');
        char* end = nullptr;
        const unsigned long long user = at ? std::strtoull(at, &end, 10) : 0;
        return user + (end ? std::strtoull(end, nullptr, 10) : 0);
    }

    int m_self;
    int m_machine;
    std::map<int, int> m_kept;
};

void ThreadListFloor(benchmark::State& state)
{
    TenThreads threadsToShow;
    ThreadFloor floor;
    floor.Round();
    for (auto _ : state)
        benchmark::DoNotOptimize(floor.Round());
}
BENCHMARK(ThreadListFloor)->Unit(benchmark::kMillisecond);

// A new list each time: every process of the machine gets its row, path, window and icon.
void FirstRefresh(benchmark::State& state)
{
    App();
    LiveMachine machine;
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<CProcessList>(&machine.view);
        state.ResumeTiming();
        list->Refresh(FALSE);
        state.PauseTiming();
        rows = list->GetCount();
        list.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(FirstRefresh)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
