/*
 * Checks the module list, module file names, memory counters and global memory status against real
 * children and the files under /proc. A child is opened with query and memory-reading rights, its
 * modules are enumerated and each one is turned into a path. The last test shows that a handle
 * keeps the module list it first read, so a library loaded later appears only through a new
 * handle. That makes the order of opening, enumerating and loading essential there.
 */
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/Memory.h"
#include "platform/Psapi.h"
#include "support/ChildProcess.h"

namespace {

constexpr DWORD ReadAccess = PROCESS_QUERY_INFORMATION | PROCESS_VM_READ;

// Enumerates the modules and names them in the order given, so the first path belongs to the first
// module. Failures are recorded by EXPECT without stopping, because the function returns a value.
std::vector<std::string> ModulePaths(HANDLE process)
{
    HMODULE modules[1024];
    DWORD needed = 0;
    EXPECT_TRUE(EnumProcessModules(process, modules, sizeof modules, &needed));
    std::vector<std::string> paths;
    // The needed size is in bytes, not entries: three modules with 8-byte handles give 24, and 24
    // / 8 is 3.
    for (DWORD i = 0; i < needed / sizeof(HMODULE); ++i) {
        char path[MAX_PATH];
        EXPECT_GT(GetModuleFileNameExA(process, modules[i], path, MAX_PATH), 0u) << i;
        paths.emplace_back(path);
    }
    return paths;
}

}  // namespace

TEST(Psapi, ModulesOfAChildStartWithItsExecutable)
{
    ChildProcess child("child");
    ASSERT_EQ(child.ReadLine(), "ready");
    HANDLE process = OpenProcess(ReadAccess, FALSE, static_cast<DWORD>(child.Pid()));
    ASSERT_NE(process, nullptr);
    const std::vector<std::string> paths = ModulePaths(process);
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths[0], ChildProcess::HelperPath("child"));
    bool libc = false;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        libc = libc || paths[i].find("/libc.so") != std::string::npos;
        // Compares each path with those before it. A file is usually mapped in several segments,
        // and this catches one being listed once per segment.
        for (std::size_t k = 0; k < i; ++k)
            EXPECT_NE(paths[i], paths[k]) << "each file once";
    }
    EXPECT_TRUE(libc);

    // A table too small for all still reports what all would need.
    HMODULE one = nullptr;
    DWORD needed = 0;
    EXPECT_TRUE(EnumProcessModules(process, &one, sizeof one, &needed));
    // There was room for one entry only, yet the call succeeds and reports the bytes for the whole
    // list. A caller can use that to size a second call.
    EXPECT_EQ(needed, paths.size() * sizeof(HMODULE));
    char path[MAX_PATH];
    // The single entry that fitted has to be the first module, so its name is the executable's.
    EXPECT_GT(GetModuleFileNameExA(process, one, path, MAX_PATH), 0u);
    EXPECT_EQ(path, paths[0]);
    CloseHandle(process);
}

TEST(Psapi, FileNamesLongerThanTheBufferAreCut)
{
    ChildProcess child("child");
    ASSERT_EQ(child.ReadLine(), "ready");
    HANDLE process = OpenProcess(ReadAccess, FALSE, static_cast<DWORD>(child.Pid()));
    const std::string full = ChildProcess::HelperPath("child");
    char buffer[MAX_PATH];
    // Filling the buffer makes a missing terminator show up as trailing x characters in the
    // comparison.
    std::memset(buffer, 'x', sizeof buffer);
    // The size includes the terminator. For a path of 30 characters, sizes MAX_PATH and 31 copy
    // all 30, size 30 copies 29, and size 1 leaves just the terminator and copies 0.
    struct Case {
        DWORD size;
        std::size_t copied;
    } cases[] = {{MAX_PATH, full.size()}, {static_cast<DWORD>(full.size() + 1), full.size()},
                 {static_cast<DWORD>(full.size()), full.size() - 1}, {1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(GetModuleFileNameExA(process, nullptr, buffer, c.size), c.copied) << c.size;
        // The buffer still holds the text of the row before, so a cut name without its own
        // terminator would read as the longer one.
        EXPECT_EQ(std::string(buffer), full.substr(0, c.copied));
    }
    EXPECT_EQ(GetModuleFileNameExA(process, nullptr, buffer, 0), 0u);
    // A null module stands for the executable, but any other value has to be the start of a module
    // in the list.
    EXPECT_EQ(GetModuleFileNameExA(process, reinterpret_cast<HMODULE>(std::uintptr_t{8}), buffer, MAX_PATH), 0u)
        << "no module starts there";
    CloseHandle(process);
}

TEST(Psapi, CallsNeedMemoryReadingRights)
{
    ChildProcess child("child");
    ASSERT_EQ(child.ReadLine(), "ready");
    HANDLE queryOnly = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, static_cast<DWORD>(child.Pid()));
    // The handle itself opens, so the refusals that follow come from the missing PROCESS_VM_READ
    // right.
    ASSERT_NE(queryOnly, nullptr);
    HMODULE modules[4];
    DWORD needed = 0;
    EXPECT_FALSE(EnumProcessModules(queryOnly, modules, sizeof modules, &needed));
    char path[MAX_PATH];
    EXPECT_EQ(GetModuleFileNameExA(queryOnly, nullptr, path, MAX_PATH), 0u);
    PROCESS_MEMORY_COUNTERS counters{};
    EXPECT_FALSE(GetProcessMemoryInfo(queryOnly, &counters, sizeof counters));
    CloseHandle(queryOnly);
}

TEST(Psapi, WorkingSetIsTheResidentSetInSixtyFourBits)
{
    ChildProcess child("child");
    ASSERT_EQ(child.ReadLine(), "ready");
    HANDLE process = OpenProcess(ReadAccess, FALSE, static_cast<DWORD>(child.Pid()));
    PROCESS_MEMORY_COUNTERS counters{};
    EXPECT_FALSE(GetProcessMemoryInfo(process, &counters, 40)) << "a record too small for 64-bit sizes";
    ASSERT_TRUE(GetProcessMemoryInfo(process, &counters, sizeof counters));
    EXPECT_EQ(counters.cb, sizeof counters);
    const ULONGLONG before = counters.WorkingSetSize;
    EXPECT_GT(before, 0u);
    child.Send("touch");
    // The reply has to arrive before the second reading, otherwise the memory might not be
    // resident yet.
    ASSERT_EQ(child.ReadLine(), "touched");
    ASSERT_TRUE(GetProcessMemoryInfo(process, &counters, sizeof counters));
    // 60u << 20 is 62,914,560 bytes, the least growth accepted.
    EXPECT_GE(counters.WorkingSetSize, before + (60u << 20));
    CloseHandle(process);
}

TEST(Memory, GlobalStatusAddsSwapToThePageFile)
{
    MEMORYSTATUS status{};
    GlobalMemoryStatus(&status);
    EXPECT_EQ(status.dwLength, sizeof status);
    EXPECT_GT(status.dwTotalPhys, 0u);
    EXPECT_LE(status.dwAvailPhys, status.dwTotalPhys);
    EXPECT_LE(status.dwMemoryLoad, 100u);
    // Without swap the two totals are equal, so the comparison has to allow equality. The same
    // holds for the available figures.
    EXPECT_GE(status.dwTotalPageFile, status.dwTotalPhys);
    EXPECT_LE(status.dwAvailPageFile, status.dwTotalPageFile);
    EXPECT_GE(status.dwAvailPageFile, status.dwAvailPhys);
    EXPECT_LT(status.dwAvailVirtual, status.dwTotalVirtual);

    // The figures are the kernel's: MemTotal in kB.
    std::FILE* meminfo = std::fopen("/proc/meminfo", "r");
    unsigned long long totalKb = 0;
    // The pattern matches only at the start of the file, where MemTotal stands. A result of 1
    // means that the number was read.
    ASSERT_EQ(std::fscanf(meminfo, "MemTotal: %llu kB", &totalKb), 1);
    std::fclose(meminfo);
    // The kernel's kB are units of 1024 bytes: 8,000,000 kB is 8,192,000,000 bytes, more than 32
    // bits can hold.
    EXPECT_EQ(status.dwTotalPhys, totalKb * 1024);
}

namespace {

// A mapped file of this test that is harmless to load twice (the compression library), copied
// under a name no process has loaded; empty when this test has none mapped.
std::string FreshLibraryCopy(const std::filesystem::path& dir)
{
    // In a maps line the path starts at the first slash and runs to the end of the line. The first
    // match returns at once, since further lines for the same library would try to copy onto the
    // file just made, and copy_file throws when its target exists.
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        const std::size_t slash = line.find('/');
        if (slash == std::string::npos || line.find("/libz.so") == std::string::npos)
            continue;
        const std::filesystem::path copy = dir / "libvt_fresh_copy.so";
        std::filesystem::copy_file(line.substr(slash), copy);
        return copy.string();
    }
    return std::string();
}

}  // namespace

TEST(Psapi, OneHandleKeepsTheModuleListItReadANewHandleReadsAgain)
{
    // The process identifier in the name keeps test processes running at the same time out of each
    // other's directories.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vt-psapi-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string library = FreshLibraryCopy(dir);
    if (library.empty()) {
        std::filesystem::remove_all(dir);
        GTEST_SKIP() << "no compression library mapped to copy";
    }
    ChildProcess child("loader");
    ASSERT_EQ(child.ReadLine(), "ready");
    HANDLE first = OpenProcess(ReadAccess, FALSE, static_cast<DWORD>(child.Pid()));
    // This reading has to come before the library is loaded, because it fixes the list that the
    // first handle keeps.
    const std::vector<std::string> before = ModulePaths(first);
    ASSERT_TRUE(child.Send(library));
    // Waiting for the reply makes sure the library is mapped before either handle is read again.
    ASSERT_EQ(child.ReadLine(), "loaded");

    EXPECT_EQ(ModulePaths(first), before) << "an enumeration and its file names come from one map";
    HANDLE second = OpenProcess(ReadAccess, FALSE, static_cast<DWORD>(child.Pid()));
    const std::vector<std::string> after = ModulePaths(second);
    EXPECT_EQ(std::count(after.begin(), after.end(), library), 1);
    EXPECT_EQ(std::count(before.begin(), before.end(), library), 0);

    child.Stop();
    HMODULE module = nullptr;
    DWORD needed = 0;
    // The kept list is not served for a dead process: this handle enumerated successfully above
    // and is still refused now.
    EXPECT_FALSE(EnumProcessModules(first, &module, sizeof module, &needed)) << "the process has gone";
    char path[MAX_PATH];
    EXPECT_EQ(GetModuleFileNameExA(second, nullptr, path, MAX_PATH), 0u);
    CloseHandle(first);
    CloseHandle(second);
    std::filesystem::remove_all(dir);
}
