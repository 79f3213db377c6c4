#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/PerfTitles.h"
#include "platform/Registry.h"

namespace {

constexpr const char* kPerflib = "software\\microsoft\\windows nt\\currentversion\\perflib";
constexpr const char* kEnvironment = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

class RegistryTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        ResetMachineValuesForTesting();
        ResetPerformanceSourceForTesting();
    }
};

// Reads a whole value the way callers do: size first, then the bytes.
LONG ReadValue(HKEY key, const char* name, std::string& bytes, DWORD* type = nullptr)
{
    DWORD size = 0;
    if (const LONG result = RegQueryValueExA(key, name, nullptr, type, nullptr, &size); result != ERROR_SUCCESS)
        return result;
    bytes.assign(size, '\0');
    const LONG result = RegQueryValueExA(key, name, nullptr, type, reinterpret_cast<BYTE*>(bytes.data()), &size);
    bytes.resize(size);
    return result;
}

LONG ReadMachineValue(const char* subKey, const char* name, std::string& bytes, DWORD* type = nullptr)
{
    HKEY key = nullptr;
    if (const LONG result = RegOpenKeyExA(HKEY_LOCAL_MACHINE, subKey, 0, KEY_READ, &key); result != ERROR_SUCCESS)
        return result;
    const LONG result = ReadValue(key, name, bytes, type);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    return result;
}

DWORD AsDword(const std::string& bytes)
{
    DWORD value = 0;
    EXPECT_EQ(bytes.size(), sizeof value);
    std::memcpy(&value, bytes.data(), std::min(bytes.size(), sizeof value));
    return value;
}

// index -> names listed for it, in table order.
std::multimap<DWORD, std::string> ParseNameTable(const std::string& table)
{
    std::multimap<DWORD, std::string> names;
    size_t at = 0;
    while (at < table.size() && table[at] != '\0') {
        const std::string index = table.c_str() + at;
        at += index.size() + 1;
        const std::string name = table.c_str() + at;
        at += name.size() + 1;
        names.emplace(std::stoul(index), name);
    }
    EXPECT_EQ(at + 1, table.size()) << "the table ends with one empty string";
    return names;
}

TEST_F(RegistryTest, MachineTreeDescribesTheNameTableAndTheProcessors)
{
    std::string lastCounter, version, counters, processors, counter009;
    DWORD type = REG_NONE;
    ASSERT_EQ(ReadMachineValue(kPerflib, "Last Counter", lastCounter, &type), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    ASSERT_EQ(ReadMachineValue(kPerflib, "Version", version, &type), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(version.size(), sizeof(DWORD));
    ASSERT_EQ(ReadMachineValue("software\\microsoft\\windows nt\\currentversion\\perflib\\009", "Counters", counters),
              ERROR_SUCCESS);
    ASSERT_EQ(ReadValue(HKEY_PERFORMANCE_DATA, "Counter 009", counter009), ERROR_SUCCESS);
    EXPECT_EQ(counters, counter009);
    ASSERT_EQ(ReadMachineValue(kEnvironment, "NUMBER_OF_PROCESSORS", processors, &type), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(processors, std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + '\0');

    const std::multimap<DWORD, std::string> names = ParseNameTable(counter009);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(AsDword(lastCounter), names.rbegin()->first);
    std::vector<DWORD> processorTime;
    for (const auto& [index, name] : names)
        if (name == "% Processor Time")
            processorTime.push_back(index);
    ASSERT_EQ(processorTime.size(), 2u) << "listed twice, so the lowest-index rule matters";
    EXPECT_EQ(processorTime.front(), perf_title::kProcessorTime);
    for (const char* name : {"Process", "Thread", "ID Process", "ID Thread", "Elapsed Time"})
        EXPECT_EQ(std::count_if(names.begin(), names.end(), [&](const auto& n) { return n.second == name; }), 1)
            << name;
}

TEST_F(RegistryTest, SizeQueryAndTooSmallBuffer)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kEnvironment, 0, KEY_READ, &key), ERROR_SUCCESS);
    OverrideMachineValueForTesting(kEnvironment, "NUMBER_OF_PROCESSORS", RegValue{REG_SZ, std::string("1024\0", 5)});
    DWORD size = 0;
    ASSERT_EQ(RegQueryValueExA(key, "NUMBER_OF_PROCESSORS", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 5u);

    char buffer[8] = "xxxxxxx";
    size = 4;
    EXPECT_EQ(RegQueryValueExA(key, "NUMBER_OF_PROCESSORS", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 5u);
    size = 5;
    EXPECT_EQ(RegQueryValueExA(key, "NUMBER_OF_PROCESSORS", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(buffer, "1024");
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(RegistryTest, KeysOpenByPathWithoutRegardToCaseAndRelativeToOpenKeys)
{
    struct Case {
        const char* path;
        LONG expected;
    };
    const Case cases[] = {
        {"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Perflib", ERROR_SUCCESS},
        {"software\\microsoft", ERROR_SUCCESS},
        {"system\\currentcontrolset\\control\\SESSION MANAGER\\environment", ERROR_SUCCESS},
        {"software\\microsoft\\windows nt\\currentversion\\perflib\\010", ERROR_FILE_NOT_FOUND},
        {"software\\micro", ERROR_FILE_NOT_FOUND},
        {"hardware", ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, c.path, 0, KEY_READ, &key), c.expected) << c.path;
        if (key != nullptr)
            RegCloseKey(key);
    }

    HKEY microsoft = nullptr, perflib = nullptr, english = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft", 0, KEY_READ, &microsoft), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExA(microsoft, "Windows NT\\CurrentVersion\\PERFLIB", 0, KEY_READ, &perflib), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExA(perflib, "009", 0, KEY_READ, &english), ERROR_SUCCESS);
    std::string version, counters;
    EXPECT_EQ(ReadValue(perflib, "VERSION", version), ERROR_SUCCESS);
    EXPECT_EQ(ReadValue(english, "counters", counters), ERROR_SUCCESS);
    EXPECT_EQ(ReadValue(perflib, "Counters", counters), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, "Version", version), ERROR_FILE_NOT_FOUND);
    for (HKEY key : {english, perflib, microsoft})
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    HKEY below = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_PERFORMANCE_DATA, "anything", 0, KEY_READ, &below), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(HKEY_PERFORMANCE_DATA), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
}

TEST_F(RegistryTest, MachineValuesCanBeOverriddenRemovedAndReset)
{
    std::string bytes;
    OverrideMachineValueForTesting("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Perflib", "version",
                                   std::nullopt);
    OverrideMachineValueForTesting(kPerflib, "Last Counter", RegValue{REG_DWORD, std::string("\x07\0\0\0", 4)});
    OverrideMachineValueForTesting("software\\vantrel test", "Extra", RegValue{REG_SZ, std::string("x\0", 2)});
    EXPECT_EQ(ReadMachineValue(kPerflib, "Version", bytes), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(ReadMachineValue(kPerflib, "Last Counter", bytes), ERROR_SUCCESS);
    EXPECT_EQ(AsDword(bytes), 7u);
    EXPECT_EQ(ReadMachineValue("Software\\Vantrel Test", "extra", bytes), ERROR_SUCCESS);
    EXPECT_EQ(bytes, std::string("x\0", 2));

    ResetMachineValuesForTesting();
    EXPECT_EQ(ReadMachineValue(kPerflib, "Version", bytes), ERROR_SUCCESS);
    ASSERT_EQ(ReadMachineValue(kPerflib, "Last Counter", bytes), ERROR_SUCCESS);
    EXPECT_EQ(AsDword(bytes), perf_title::kLast);
    EXPECT_EQ(ReadMachineValue("software\\vantrel test", "Extra", bytes), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, PerformanceSourceCanBeReplacedAndReset)
{
    std::vector<std::string> asked;
    SetPerformanceSourceForTesting([&](const std::string& name, BYTE* data, DWORD* cbData) -> LONG {
        asked.push_back(name);
        if (data == nullptr || *cbData < 3) {
            *cbData = 3;
            return data == nullptr ? ERROR_SUCCESS : ERROR_MORE_DATA;
        }
        std::memcpy(data, "abc", 3);
        *cbData = 3;
        return ERROR_SUCCESS;
    });
    std::string bytes;
    EXPECT_EQ(ReadValue(HKEY_PERFORMANCE_DATA, "Counter 009", bytes), ERROR_SUCCESS);
    EXPECT_EQ(bytes, "abc");
    EXPECT_EQ(asked, (std::vector<std::string>{"Counter 009", "Counter 009"}));

    ResetPerformanceSourceForTesting();
    ASSERT_EQ(ReadValue(HKEY_PERFORMANCE_DATA, "counter 009", bytes), ERROR_SUCCESS);
    const std::span<const BYTE> table = PerfNameTable();
    EXPECT_EQ(bytes, std::string(table.begin(), table.end()));
    EXPECT_EQ(asked.size(), 2u);
    for (const char* name : {"", "Global", "Counter 010"})
        EXPECT_EQ(ReadValue(HKEY_PERFORMANCE_DATA, name, bytes), ERROR_FILE_NOT_FOUND) << name;
}

}  // namespace
