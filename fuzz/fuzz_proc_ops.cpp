// Arbitrary contents of the /proc files behind the process operations: a process's maps (with
// the path its exe link gives), stat and statm, and the machine's meminfo, each through its reader.
// What the readers promise of any text is checked: modules each once with an absolute path and
// the executable first when mapped, memory figures never more free than total.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <set>
#include <string>

#include "platform/ProcParsers.h"

namespace {

void Check(bool promise)
{
    if (!promise)
        __builtin_trap();
}

void ReadMaps(const std::string& maps, const std::optional<std::string>& executable)
{
    const std::vector<MappedModule> modules = ParseModuleMaps(maps, executable);
    std::set<std::string> seen;
    for (const MappedModule& module : modules) {
        Check(!module.path.empty() && module.path.front() == '/');
        Check(seen.insert(module.path).second);
    }
    if (executable && seen.count(*executable))
        Check(modules.front().path == *executable);
}

// A stat line's state is the letter after the name's last parenthesis.
void ReadStat(const std::string& stat)
{
    if (const std::optional<TaskLife> life = ParseTaskLife(stat)) {
        const std::size_t close = stat.rfind(')');
        Check(close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == life->state);
    }
}

void ReadMeminfo(const std::string& meminfo, ULONGLONG reserved)
{
    const MEMORYSTATUS status = MemoryStatusOfMeminfo(meminfo, reserved);
    Check(status.dwLength == sizeof(MEMORYSTATUS));
    Check(status.dwMemoryLoad <= 100);
    Check(status.dwAvailPhys <= status.dwTotalPhys);
    Check(status.dwAvailVirtual <= status.dwTotalVirtual);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string statm = input.ConsumeRandomLengthString(100);
    const std::optional<unsigned long long> resident = ParseStatmResident(statm);
    Check(!resident || ParseStatmSize(statm));
    const std::string meminfo = input.ConsumeRandomLengthString(2000);
    ReadMeminfo(meminfo, input.ConsumeIntegral<ULONGLONG>());
    std::optional<std::string> executable;
    if (input.ConsumeBool())
        executable = input.ConsumeRandomLengthString(100);
    ReadStat(input.ConsumeRandomLengthString(400));
    ReadMaps(input.ConsumeRemainingBytesAsString(), executable);
    return 0;
}
