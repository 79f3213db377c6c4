/*
 * Turns the text of maps, stat, statm and meminfo into plain values and keeps nothing between
 * calls. Maps lines pass through TakeHex into ModuleFiles, which merges the mappings of one path;
 * ParseModuleMaps then filters and orders the result. The other parsers rest on TakeNumber, which
 * moves its view forward, so fields have to be taken in the order the text holds them.
 */
#include "platform/ProcParsers.h"

#include <algorithm>
#include <unordered_map>

#include "platform/ProcFiles.h"

namespace {

constexpr ULONGLONG UserAddressSpace = 1ull << 47;
constexpr ULONGLONG UnitsPerSecond = 10'000'000;

struct ModuleFile {
    std::uintptr_t start = 0;  // the file's first mapping
    std::string path;          // absolute, as the kernel shows it
    bool executable = false;   // some mapping of it may run code
};

// Takes lowercase digits only and stops after 16 of them, so a 64-bit value cannot overflow. A
// 17th digit stays in text, where the caller's check for '-' or a blank refuses the line.
bool TakeHex(std::string_view& text, std::uintptr_t& value)
{
    value = 0;
    std::size_t used = 0;
    for (; used < text.size() && used < 16; ++used) {
        const char c = text[used];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            break;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    text.remove_prefix(used);
    return used > 0;
}

// The files of a maps text in the order first met, each once: a process may map tens of
// thousands of files, so each path is looked up by hash, never by a walk of those met.
class ModuleFiles {
public:
    // One line: "start-end perms offset dev inode   path". Lines without a file path are skipped.
    void AddMapping(std::string_view line);
    // Sorting or erasing through this reference leaves the indexes in m_byPath stale, so every
    // AddMapping has to come first.
    std::vector<ModuleFile>& Files() { return m_files; }

private:
    std::vector<ModuleFile> m_files;
    // The keys point into the caller's text, not into m_files, whose strings may move as the
    // vector grows; that text must outlive the lookups.
    std::unordered_map<std::string_view, std::size_t> m_byPath;  // views into the maps text
};

void ModuleFiles::AddMapping(std::string_view line)
{
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    if (!TakeHex(line, start) || line.empty() || line.front() != '-')
        return;
    line.remove_prefix(1);
    if (!TakeHex(line, end) || line.size() < 5 || line.front() != ' ')
        return;
    // The line now starts at the blank before the permissions: in " r-xp", index 3 is the x.
    const bool executable = line[3] == 'x';
    // No field before the path holds a slash, so the first one starts it; names such as "[heap]"
    // have none and are dropped.
    const std::size_t slash = line.find('/');
    if (slash == std::string_view::npos)
        return;
    const std::string_view path = line.substr(slash);
    // The index offered is the one a new file will get. For a known path only the flag can change:
    // r--p at 0x1000, then r-xp at 0x2000, leaves start 0x1000 and executable true.
    const auto [known, added] = m_byPath.try_emplace(path, m_files.size());
    if (added)
        m_files.push_back(ModuleFile{start, std::string(path), executable});
    else
        m_files[known->second].executable = m_files[known->second].executable || executable;
}

// The kB figure of one "Name:   1234 kB" line, in bytes.
std::optional<ULONGLONG> MeminfoBytes(std::string_view meminfo, std::string_view name)
{
    std::size_t at = 0;
    while (at < meminfo.size()) {
        // A last line without a newline ends at the text's size; at then passes the size and the
        // loop stops.
        const std::size_t end = std::min(meminfo.find('\n', at), meminfo.size());
        std::string_view line = meminfo.substr(at, end - at);
        at = end + 1;
        if (line.size() > name.size() && line.substr(0, name.size()) == name &&
            line[name.size()] == ':') {
            line.remove_prefix(name.size() + 1);
            const std::optional<unsigned long long> kilobytes = TakeNumber(line);
            // Above this limit the shift by 10 would lose high bits. 1234 kB gives 1263616 bytes.
            if (!kilobytes || *kilobytes > (~0ull >> 10))
                return std::nullopt;
            return *kilobytes << 10;
        }
    }
    return std::nullopt;
}

}  // namespace

std::vector<MappedModule> ParseModuleMaps(std::string_view maps, const std::optional<std::string>& executablePath)
{
    ModuleFiles met;
    while (!maps.empty()) {
        const std::size_t newline = maps.find('\n');
        met.AddMapping(maps.substr(0, newline));
        maps.remove_prefix(newline == std::string_view::npos ? maps.size() : newline + 1);
    }
    std::vector<ModuleFile>& files = met.Files();
    // Done only after the last line, since a file's executable mapping may follow its plain ones.
    std::erase_if(files, [](const ModuleFile& f) { return !f.executable; });
    std::sort(files.begin(), files.end(),
              [](const ModuleFile& a, const ModuleFile& b) { return a.start < b.start; });
    if (executablePath) {
        auto main = std::find_if(files.begin(), files.end(),
                                 [&](const ModuleFile& f) { return f.path == *executablePath; });
        // Moves one element to the front and keeps the order of the rest: a, b, main, c becomes
        // main, a, b, c.
        if (main != files.end())
            std::rotate(files.begin(), main, main + 1);
    }
    std::vector<MappedModule> modules;
    modules.reserve(files.size());
    for (ModuleFile& file : files)
        modules.push_back({file.start, std::move(file.path)});
    return modules;
}

// The product is formed in 128 bits, so only the final result can be too large: 250 ticks at 100
// per second give 25000000 units. ticksPerSecond must not be 0.
ULONGLONG TicksToUnits(ULONGLONG ticks, ULONGLONG ticksPerSecond)
{
    const unsigned __int128 units = static_cast<unsigned __int128>(ticks) * UnitsPerSecond / ticksPerSecond;
    return units > ~ULONGLONG{0} ? ~ULONGLONG{0} : static_cast<ULONGLONG>(units);
}

std::optional<TaskLife> ParseTaskLife(std::string_view stat)
{
    const std::size_t open = stat.find('(');
    const std::size_t close = stat.rfind(')');
    // The state letter sits two past the last ')', so that index has to exist before it is read.
    if (open == std::string_view::npos || close == std::string_view::npos || close < open ||
        close + 2 >= stat.size() || stat[close + 1] != ' ')
        return std::nullopt;
    TaskLife life;
    life.state = stat[close + 2];
    std::string_view rest = stat.substr(close + 3);
    // Each turn tries a number, then skips to the next blank, which steps over a "-1" that
    // TakeNumber refuses. If the text ends early, field 20 or 22 finds no number and the result is
    // nullopt.
    for (int field = 4; field <= 22; ++field) {
        const std::optional<unsigned long long> value = TakeNumber(rest);
        // Fields 5 to 8 and 12 to 19 may be negative; only 20 and 22 are needed whole.
        if (field == 20 || field == 22) {
            if (!value)
                return std::nullopt;
            (field == 20 ? life.threads : life.startTicks) = *value;
        }
        const std::size_t blank = rest.find(' ');
        rest.remove_prefix(blank == std::string_view::npos ? rest.size() : blank);
    }
    return life;
}

bool HasExited(char state, unsigned long long threads)
{
    // The count includes the ended leader, so Z with 1 thread has exited while Z with 3 has not.
    return (state == 'Z' || state == 'X') && threads <= 1;
}

std::optional<unsigned long long> ParseStatmResident(std::string_view statm)
{
    // Taking the size also moves statm on to the resident field.
    const std::optional<unsigned long long> size = TakeNumber(statm);
    const std::optional<unsigned long long> resident = TakeNumber(statm);
    if (!size || !resident)
        return std::nullopt;
    return resident;
}

std::optional<unsigned long long> ParseStatmSize(std::string_view statm)
{
    return TakeNumber(statm);
}

MEMORYSTATUS MemoryStatusOfMeminfo(std::string_view meminfo, ULONGLONG reservedBytes)
{
    MEMORYSTATUS status{};
    const ULONGLONG total = MeminfoBytes(meminfo, "MemTotal").value_or(0);
    // Capping at the total keeps the subtraction below from wrapping and the load within 0 to 100:
    // 8 GiB total with 2 GiB available gives 75.
    const ULONGLONG available = std::min(total, MeminfoBytes(meminfo, "MemAvailable").value_or(0));
    const ULONGLONG swapTotal = MeminfoBytes(meminfo, "SwapTotal").value_or(0);
    const ULONGLONG swapFree = std::min(swapTotal, MeminfoBytes(meminfo, "SwapFree").value_or(0));
    status.dwLength = sizeof(MEMORYSTATUS);
    status.dwMemoryLoad = total ? static_cast<DWORD>((total - available) * 100 / total) : 0;
    status.dwTotalPhys = total;
    status.dwAvailPhys = available;
    status.dwTotalPageFile = total + swapTotal;
    status.dwAvailPageFile = available + swapFree;
    status.dwTotalVirtual = UserAddressSpace;
    // A reservation beyond the address space leaves 0 instead of wrapping to a huge figure.
    status.dwAvailVirtual = UserAddressSpace - std::min(UserAddressSpace, reservedBytes);
    return status;
}
