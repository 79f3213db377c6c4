// The machine names' trips through the settings store, on a store of the benchmark's own in a
// temporary configuration home: 1,000 names written as closing writes them (one batch, one
// rewrite and sync of the file), and 10,000 read back as a start reads a store that holds them
// (one batch: the file is parsed once). Each round starts from the same file.
#include <benchmark/benchmark.h>

#include <string>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "settings/Settings.h"

namespace {

constexpr char kSection[] = "Mach Names";

std::string EntryKey(int number)
{
    return "Entry#" + std::to_string(number);
}

void WriteNames(int count)
{
    CProfileBatch batch;
    RemoveProfileSection(kSection);
    WriteProfileInt(kSection, "Entries", count);
    for (int i = 1; i <= count; ++i)
        WriteProfileString(kSection, EntryKey(i), "host-" + std::to_string(i) + ".example.net");
}

// A configuration home of its own for the run, removed afterwards.
class TempHome {
public:
    TempHome() { qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit()); }

private:
    QTemporaryDir m_dir;
};

void SaveNames(benchmark::State& state)
{
    const TempHome home;
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state)
        WriteNames(count);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(SaveNames)->Arg(1000)->Unit(benchmark::kMillisecond);

void LoadNames(benchmark::State& state)
{
    const TempHome home;
    const int count = static_cast<int>(state.range(0));
    WriteNames(count);
    for (auto _ : state) {
        const CProfileBatch batch;
        const int stored = GetProfileInt(kSection, "Entries", 0);
        std::size_t characters = 0;
        for (int i = 1; i <= stored; ++i)
            characters += GetProfileString(kSection, EntryKey(i), "").size();
        benchmark::DoNotOptimize(characters);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(LoadNames)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
