// The module list of a process that maps many files, which the properties page reads: the maps
// text alone (ParseModuleMaps over a text of N mapped files, each mapped twice as a library is),
// and this process's own modules through the process-status calls once it has mapped N files of
// its own (open, read /proc/[pid]/maps, parse), next to the reading of that maps file alone,
// which is the kernel's share. Each file costs a mapping of its own, so the
// second benchmark stays below the kernel's vm.max_map_count (65,530 by default).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/ProcFiles.h"
#include "platform/ProcParsers.h"
#include "platform/Process.h"
#include "platform/Psapi.h"

namespace {

std::string MapsText(int files)
{
    std::string text;
    char line[160];
    for (int i = 0; i < files; ++i) {
        const unsigned long start = 0x7f0000000000ul + static_cast<unsigned long>(i) * 0x3000;
        std::snprintf(line, sizeof line, "%lx-%lx r--p 00000000 08:01 %d /usr/lib/vt/lib%06d.so\n", start,
                      start + 0x1000, 1000 + i, i);
        text += line;
        std::snprintf(line, sizeof line, "%lx-%lx r-xp 00001000 08:01 %d /usr/lib/vt/lib%06d.so\n",
                      start + 0x1000, start + 0x3000, 1000 + i, i);
        text += line;
    }
    return text;
}

void ParseMaps(benchmark::State& state)
{
    const int files = static_cast<int>(state.range(0));
    const std::string maps = MapsText(files);
    const std::optional<std::string> executable = std::string("/usr/lib/vt/lib000000.so");
    size_t found = 0;
    for (auto _ : state) {
        found = ParseModuleMaps(maps, executable).size();
        benchmark::DoNotOptimize(found);
    }
    if (found != static_cast<size_t>(files))
        state.SkipWithError("files were lost or doubled");
    state.SetItemsProcessed(state.iterations() * files);
}
BENCHMARK(ParseMaps)->Arg(1000)->Arg(60000)->Unit(benchmark::kMillisecond);

// N one-page files in a folder of their own, each mapped once (executable where the file system
// allows it); everything goes again with the object.
class MappedFiles {
public:
    explicit MappedFiles(int count)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vt_bench_maps_XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return;
        m_folder = pattern;
        const long page = sysconf(_SC_PAGESIZE);
        for (int i = 0; i < count; ++i) {
            char name[24];
            std::snprintf(name, sizeof name, "m%d", i);
            const std::string path = (m_folder / name).string();
            const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0 || ftruncate(fd, page) != 0) {
                if (fd >= 0)
                    close(fd);
                return;
            }
            void* at = mmap(nullptr, static_cast<size_t>(page), PROT_READ | PROT_EXEC, MAP_PRIVATE, fd, 0);
            if (at == MAP_FAILED)
                at = mmap(nullptr, static_cast<size_t>(page), PROT_READ, MAP_PRIVATE, fd, 0);
            close(fd);
            if (at == MAP_FAILED)
                return;
            m_mappings.push_back(at);
        }
    }
    ~MappedFiles()
    {
        for (void* at : m_mappings)
            munmap(at, static_cast<size_t>(sysconf(_SC_PAGESIZE)));
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    MappedFiles(const MappedFiles&) = delete;
    MappedFiles& operator=(const MappedFiles&) = delete;

    size_t Count() const { return m_mappings.size(); }

private:
    std::filesystem::path m_folder;
    std::vector<void*> m_mappings;
};

void OwnModules(benchmark::State& state)
{
    const int files = static_cast<int>(state.range(0));
    const MappedFiles mapped(files);
    if (mapped.Count() != static_cast<size_t>(files)) {
        state.SkipWithError("could not map the files");
        return;
    }
    DWORD needed = 0;
    for (auto _ : state) {
        HANDLE self = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, static_cast<DWORD>(getpid()));
        if (!self || !EnumProcessModules(self, nullptr, 0, &needed))
            state.SkipWithError("the modules could not be read");
        CloseHandle(self);
    }
    state.counters["modules"] = static_cast<double>(needed / sizeof(HMODULE));
    state.SetItemsProcessed(state.iterations() * files);
}
BENCHMARK(OwnModules)->Arg(1000)->Arg(60000)->Unit(benchmark::kMillisecond);

// The floor under OwnModules: the kernel writing the maps text, read whole.
void MapsFileAlone(benchmark::State& state)
{
    const int files = static_cast<int>(state.range(0));
    const MappedFiles mapped(files);
    if (mapped.Count() != static_cast<size_t>(files)) {
        state.SkipWithError("could not map the files");
        return;
    }
    size_t bytes = 0;
    for (auto _ : state)
        bytes = ReadProcFile("/proc/self/maps", 64u << 20).value_or(std::string()).size();
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(MapsFileAlone)->Arg(1000)->Arg(60000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
