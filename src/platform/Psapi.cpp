#include "platform/Psapi.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "platform/ProcFiles.h"

namespace {

constexpr DWORD MemoryReadAccess = PROCESS_QUERY_INFORMATION | PROCESS_VM_READ;
constexpr std::size_t MaxMapsBytes = 64u << 20;
constexpr std::size_t MaxPathBytes = 4096;

struct ModuleFile {
    std::uintptr_t start = 0;  // the file's first mapping
    std::string path;          // absolute, as the kernel shows it
    bool executable = false;   // some mapping of it may run code
};

std::optional<std::string> ExecutablePath(DWORD processId)
{
    char link[48];
    std::snprintf(link, sizeof link, "/proc/%u/exe", processId);
    std::string path(MaxPathBytes, '\0');
    const ssize_t length = readlink(link, path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size())
        return std::nullopt;
    path.resize(static_cast<std::size_t>(length));
    return path;
}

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

// One line: "start-end perms offset dev inode   path". Lines without a file path are skipped.
void AddMapping(std::string_view line, std::vector<ModuleFile>& files)
{
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    if (!TakeHex(line, start) || line.empty() || line.front() != '-')
        return;
    line.remove_prefix(1);
    if (!TakeHex(line, end) || line.size() < 5 || line.front() != ' ')
        return;
    const bool executable = line[3] == 'x';
    const std::size_t slash = line.find('/');
    if (slash == std::string_view::npos)
        return;
    const std::string_view path = line.substr(slash);
    auto known = std::find_if(files.begin(), files.end(),
                              [&](const ModuleFile& f) { return f.path == path; });
    if (known == files.end())
        files.push_back(ModuleFile{start, std::string(path), executable});
    else
        known->executable = known->executable || executable;
}

// The executable first, then the other executable files in address order.
std::optional<std::vector<ModuleFile>> ReadModules(HANDLE process)
{
    if (!ProcessHandleHasAccess(process, MemoryReadAccess))
        return std::nullopt;
    const DWORD processId = GetProcessId(process);
    char mapsPath[48];
    std::snprintf(mapsPath, sizeof mapsPath, "/proc/%u/maps", processId);
    const std::optional<std::string> maps = ReadProcFile(mapsPath, MaxMapsBytes);
    const std::optional<std::string> exe = ExecutablePath(processId);
    if (!maps || !ProcessHandleStillNamesProcess(process))
        return std::nullopt;
    std::vector<ModuleFile> files;
    std::string_view rest = *maps;
    while (!rest.empty()) {
        const std::size_t newline = rest.find('\n');
        AddMapping(rest.substr(0, newline), files);
        rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
    }
    std::erase_if(files, [](const ModuleFile& f) { return !f.executable; });
    std::sort(files.begin(), files.end(),
              [](const ModuleFile& a, const ModuleFile& b) { return a.start < b.start; });
    if (exe) {
        auto main = std::find_if(files.begin(), files.end(),
                                 [&](const ModuleFile& f) { return f.path == *exe; });
        if (main != files.end())
            std::rotate(files.begin(), main, main + 1);
    }
    return files;
}

DWORD CopyCut(const std::string& text, char* out, DWORD size)
{
    const DWORD copied = static_cast<DWORD>(std::min<std::size_t>(text.size(), size - 1));
    std::memcpy(out, text.data(), copied);
    out[copied] = '\0';
    return copied;
}

}  // namespace

BOOL EnumProcessModules(HANDLE process, HMODULE* modules, DWORD cb, DWORD* needed)
{
    if (!needed || (cb > 0 && !modules))
        return FALSE;
    const std::optional<std::vector<ModuleFile>> files = ReadModules(process);
    if (!files)
        return FALSE;
    const std::size_t room = cb / sizeof(HMODULE);
    for (std::size_t i = 0; i < files->size() && i < room; ++i)
        modules[i] = reinterpret_cast<HMODULE>((*files)[i].start);
    *needed = static_cast<DWORD>(files->size() * sizeof(HMODULE));
    return TRUE;
}

DWORD GetModuleFileNameExA(HANDLE process, HMODULE module, char* fileName, DWORD size)
{
    if (!fileName || size == 0 || !ProcessHandleHasAccess(process, MemoryReadAccess))
        return 0;
    if (!module) {
        const std::optional<std::string> exe = ExecutablePath(GetProcessId(process));
        if (!exe || !ProcessHandleStillNamesProcess(process))
            return 0;
        return CopyCut(*exe, fileName, size);
    }
    const std::optional<std::vector<ModuleFile>> files = ReadModules(process);
    if (!files)
        return 0;
    const auto start = reinterpret_cast<std::uintptr_t>(module);
    for (const ModuleFile& file : *files)
        if (file.start == start)
            return CopyCut(file.path, fileName, size);
    return 0;
}

BOOL GetProcessMemoryInfo(HANDLE process, PROCESS_MEMORY_COUNTERS* counters, DWORD cb)
{
    if (!counters || cb < sizeof(PROCESS_MEMORY_COUNTERS) ||
        !ProcessHandleHasAccess(process, MemoryReadAccess))
        return FALSE;
    char path[48];
    std::snprintf(path, sizeof path, "/proc/%u/statm", GetProcessId(process));
    const std::optional<std::string> statm = ReadProcFile(path, 256);
    if (!statm || !ProcessHandleStillNamesProcess(process))
        return FALSE;
    std::string_view fields = *statm;
    const std::optional<unsigned long long> size = TakeNumber(fields);
    const std::optional<unsigned long long> resident = TakeNumber(fields);
    if (!size || !resident)
        return FALSE;
    const auto pageSize = static_cast<unsigned long long>(sysconf(_SC_PAGESIZE));
    *counters = PROCESS_MEMORY_COUNTERS{};
    counters->cb = sizeof(PROCESS_MEMORY_COUNTERS);
    counters->WorkingSetSize = *resident * pageSize;
    return TRUE;
}
