// One refresh of this machine's process list through Performance Co-Pilot (a pmcd of the
// benchmark's own on 127.0.0.1) against the same refresh read locally from /proc, as ratios:
//   remote_refresh / local   what the user-interface thread spends on a remote refresh (the
//                            block built from the newest answer, matched, updated, sorted);
//   remote_fetch / local     what the fetching thread spends on one answer: the round trip to
//                            pmcd and its agents, and the sample it becomes.
// The local refresh reads working sets and paths itself; the remote one has them in its answer.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "ModelBench.h"
#include "platform/PcpPerfSource.h"
#include "platform/PerfTitles.h"
#include "support/PcpDaemon.h"

namespace {

using namespace model_bench;
using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Waits for the answer after `before`; false after 30 s.
bool NextAnswer(const CPcpPerfSource& source, unsigned before)
{
    const auto end = Clock::now() + std::chrono::seconds(30);
    while (source.Answers() <= before) {
        if (Clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}

void RemoteAgainstLocal(benchmark::State& state)
{
    App();
    PcpDaemon daemon;
    if (!daemon.Ready()) {
        state.SkipWithError("pmcd did not start");
        return;
    }
    LiveMachine machine;
    CProcessList local(&machine.view, machine);
    CProcessList remote(&machine.view, machine);
    remote.ConnectMachine(daemon.Address());
    CPcpPerfSource fetcher(daemon.Address());
    if (!NextAnswer(fetcher, 0)) {
        state.SkipWithError("no answer");
        return;
    }
    local.Refresh(FALSE);
    for (int i = 0; i < 50 && remote.GetCount() < 2; ++i) {
        remote.Refresh(FALSE);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    double localMs = 0, remoteMs = 0, fetchMs = 0;
    const std::string processes = std::to_string(perf_title::kProcess);
    std::vector<BYTE> block(1 << 22);
    for (auto _ : state) {
        auto start = Clock::now();
        local.Refresh(TRUE);
        localMs += Milliseconds(Clock::now() - start);
        start = Clock::now();
        remote.Refresh(TRUE);
        remoteMs += Milliseconds(Clock::now() - start);
        const unsigned before = fetcher.Answers();
        DWORD size = static_cast<DWORD>(block.size());
        start = Clock::now();
        fetcher.Query(processes, block.data(), &size);  // asks for the next answer
        if (!NextAnswer(fetcher, before)) {
            state.SkipWithError("the collector stopped answering");
            break;
        }
        fetchMs += Milliseconds(Clock::now() - start);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["local_ms"] = localMs / n;
    state.counters["remote_refresh_ms"] = remoteMs / n;
    state.counters["remote_fetch_ms"] = fetchMs / n;
    state.counters["refresh_ratio"] = remoteMs / localMs;
    state.counters["fetch_ratio"] = fetchMs / localMs;
    state.counters["rows"] = remote.GetCount();
}
BENCHMARK(RemoteAgainstLocal)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

BENCHMARK_MAIN();
