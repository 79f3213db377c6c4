/*
 * Checks the registry calls against two machines: this one, whose tree describes its performance
 * counters and processors, and a fake one filled with the test's own values. Access starts from a
 * root key that a machine hands out for a predefined key; subkeys are opened from it, and values
 * are read by a size query followed by a read. The tests cover the contents of the tree, buffer
 * sizes, name matching, the lifetime of root keys and the separation of the machines.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/PerfTitles.h"
#include "platform/LocalMachine.h"
#include "platform/Registry.h"
#include "support/FakeMachine.h"

namespace {

// Written in lower case while other tests spell the same path in mixed case; both have to reach
// the same key.
constexpr const char* kPerflib = "software\\microsoft\\windows nt\\currentversion\\perflib";
constexpr const char* kEnvironment = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

// GoogleTest builds a new fixture for each test, so values set on the fake in one test do not
// reach the next.
class RegistryTest : public ::testing::Test {
protected:
    HKEY Config() const { return machine.Key(HKEY_LOCAL_MACHINE); }
    HKEY Performance() const { return machine.Key(HKEY_PERFORMANCE_DATA); }

    CLocalMachine machine;
    fake_perf::FakeMachine fake;  // a machine of the test's own values
};

// Reads a whole value the way callers do: size first, then the bytes.
LONG ReadValue(HKEY key, const char* name, std::string& bytes, DWORD* type = nullptr)
{
    DWORD size = 0;
    if (const LONG result = RegQueryValueExA(key, name, nullptr, type, nullptr, &size); result != ERROR_SUCCESS)
        return result;
    bytes.assign(size, '\0');
    const LONG result = RegQueryValueExA(key, name, nullptr, type, reinterpret_cast<BYTE*>(bytes.data()), &size);
    // The second call reports the size again, and the string is trimmed or grown to it so that its
    // length matches what was delivered.
    bytes.resize(size);
    return result;
}

// Opens the subkey, reads the value and closes the key whether or not the read worked. An error
// from opening is returned as it is, so ERROR_FILE_NOT_FOUND can mean a missing key as well as a
// missing value.
LONG ReadMachineValue(HKEY root, const char* subKey, const char* name, std::string& bytes, DWORD* type = nullptr)
{
    HKEY key = nullptr;
    if (const LONG result = RegOpenKeyExA(root, subKey, 0, KEY_READ, &key); result != ERROR_SUCCESS)
        return result;
    const LONG result = ReadValue(key, name, bytes, type);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    return result;
}

DWORD AsDword(const std::string& bytes)
{
    DWORD value = 0;
    EXPECT_EQ(bytes.size(), sizeof value);
    // A wrong size has already been recorded as a failure; the smaller of the two sizes keeps the
    // copy within both objects, and missing bytes stay zero.
    std::memcpy(&value, bytes.data(), std::min(bytes.size(), sizeof value));
    return value;
}

// index -> names listed for it, in table order.
std::multimap<DWORD, std::string> ParseNameTable(const std::string& table)
{
    std::multimap<DWORD, std::string> names;
    // The table alternates index and name, each ended by a zero byte, and one more zero byte
    // closes it. For "2", "System" the position goes from 0 to 2 to 9, where the closing zero
    // stands, and 9 + 1 is the table's size of 10.
    size_t at = 0;
    while (at < table.size() && table[at] != '\0') {
        const std::string index = table.c_str() + at;
        at += index.size() + 1;
        const std::string name = table.c_str() + at;
        at += name.size() + 1;
        // A multimap keeps names that share an index, and keeps them in the order they were added.
        names.emplace(std::stoul(index), name);
    }
    EXPECT_EQ(at + 1, table.size()) << "the table ends with one empty string";
    return names;
}

TEST_F(RegistryTest, MachineTreeDescribesTheNameTableAndTheProcessors)
{
    std::string lastCounter, version, counters, processors, counter009;
    DWORD type = REG_NONE;
    ASSERT_EQ(ReadMachineValue(Config(), kPerflib, "Last Counter", lastCounter, &type), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    ASSERT_EQ(ReadMachineValue(Config(), kPerflib, "Version", version, &type), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(version.size(), sizeof(DWORD));
    ASSERT_EQ(ReadMachineValue(Config(), "software\\microsoft\\windows nt\\currentversion\\perflib\\009", "Counters", counters),
              ERROR_SUCCESS);
    ASSERT_EQ(ReadValue(Performance(), "Counter 009", counter009), ERROR_SUCCESS);
    // The names under the 009 key and the performance tree's own table have to be the same bytes,
    // so callers may read either.
    EXPECT_EQ(counters, counter009);
    ASSERT_EQ(ReadMachineValue(Config(), kEnvironment, "NUMBER_OF_PROCESSORS", processors, &type), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    // The stored string includes its terminator: with 8 processors online the value is two bytes,
    // the digit and a zero.
    EXPECT_EQ(processors, std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + '\0');

    const std::multimap<DWORD, std::string> names = ParseNameTable(counter009);
    ASSERT_FALSE(names.empty());
    // The multimap is sorted by index, so its last entry has the highest one, which is what "Last
    // Counter" has to state.
    EXPECT_EQ(AsDword(lastCounter), names.rbegin()->first);
    std::vector<DWORD> processorTime;
    for (const auto& [index, name] : names)
        if (name == "% Processor Time")
            processorTime.push_back(index);
    ASSERT_EQ(processorTime.size(), 2u) << "listed twice, so the lowest-index rule matters";
    // The indexes were collected in ascending order, so the front is the lowest of the two, the
    // one the constant has to name.
    EXPECT_EQ(processorTime.front(), perf_title::kProcessorTime);
    for (const char* name : {"Process", "Thread", "ID Process", "ID Thread", "Elapsed Time"})
        EXPECT_EQ(std::count_if(names.begin(), names.end(), [&](const auto& n) { return n.second == name; }), 1)
            << name;
}

TEST_F(RegistryTest, SizeQueryAndTooSmallBuffer)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(fake.Key(HKEY_LOCAL_MACHINE), kEnvironment, 0, KEY_READ, &key), ERROR_SUCCESS);
    // The explicit length keeps the terminator, making the value 5 bytes. It is set after the key
    // was opened, so an open key has to look the value up when it is asked.
    fake.SetValue(kEnvironment, "NUMBER_OF_PROCESSORS", RegValue{REG_SZ, std::string("1024\0", 5)});
    DWORD size = 0;
    ASSERT_EQ(RegQueryValueExA(key, "NUMBER_OF_PROCESSORS", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 5u);

    char buffer[8] = "xxxxxxx";
    // Four bytes would hold the digits but not the terminator. The call has to report
    // ERROR_MORE_DATA and put the full size of 5 back, so that the caller can try again.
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
    // The first three differ from the usual spelling only in case. The others check that an absent
    // last part, a mere prefix such as "micro", and an absent first part are not found.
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
        EXPECT_EQ(RegOpenKeyExA(Config(), c.path, 0, KEY_READ, &key), c.expected) << c.path;
        if (key != nullptr)
            RegCloseKey(key);
    }

    // Walks down in three steps, each opened relative to the key before it, to the same place a
    // full path would reach.
    HKEY microsoft = nullptr, perflib = nullptr, english = nullptr;
    ASSERT_EQ(RegOpenKeyExA(Config(), "Software\\Microsoft", 0, KEY_READ, &microsoft), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExA(microsoft, "Windows NT\\CurrentVersion\\PERFLIB", 0, KEY_READ, &perflib), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExA(perflib, "009", 0, KEY_READ, &english), ERROR_SUCCESS);
    std::string version, counters;
    EXPECT_EQ(ReadValue(perflib, "VERSION", version), ERROR_SUCCESS);
    EXPECT_EQ(ReadValue(english, "counters", counters), ERROR_SUCCESS);
    // Values belong to exactly one key: "Counters" lies under 009 and is not found from its
    // parent, nor is "Version" found from the root.
    EXPECT_EQ(ReadValue(perflib, "Counters", counters), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ReadValue(Config(), "Version", version), ERROR_FILE_NOT_FOUND);
    for (HKEY key : {english, perflib, microsoft})
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    HKEY below = nullptr;
    EXPECT_EQ(RegOpenKeyExA(Performance(), "anything", 0, KEY_READ, &below), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(Performance()), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(Config()), ERROR_SUCCESS);
    // After closing, the root still answers that the value is not found instead of calling the
    // handle invalid. Closing a root key therefore reports success and changes nothing.
    EXPECT_EQ(ReadValue(Config(), "Version", version), ERROR_FILE_NOT_FOUND) << "a root key stays open";
    EXPECT_EQ(RegOpenKeyExA(Config(), "software", 0, KEY_READ, &below), ERROR_SUCCESS);
    RegCloseKey(below);
}

// The predefined keys only name a tree: a machine's keys are its own or another machine's.
TEST_F(RegistryTest, ThePredefinedKeysBelongToNoMachine)
{
    HKEY key = nullptr;
    std::string bytes;
    for (HKEY predefined : {HKEY_LOCAL_MACHINE, HKEY_PERFORMANCE_DATA}) {
        // The same names work on a key obtained from a machine; passed directly, the predefined
        // constants are refused as handles for opening and for reading.
        EXPECT_EQ(RegOpenKeyExA(predefined, "software", 0, KEY_READ, &key), ERROR_INVALID_HANDLE);
        EXPECT_EQ(ReadValue(predefined, "Counter 009", bytes), ERROR_INVALID_HANDLE);
        EXPECT_EQ(RegConnectRegistryA("", predefined, &key), ERROR_INVALID_PARAMETER);
    }
    EXPECT_EQ(RegRequestFreshPerformanceData(HKEY_PERFORMANCE_DATA), ERROR_INVALID_HANDLE);
    // Key translates a predefined key into a machine's own, so passing it a key that is already
    // translated gives null.
    EXPECT_EQ(machine.Key(Config()), nullptr) << "a machine's own key names no tree";
}

// A machine of another kind answers for itself: the registry asks it for every key, value and
// block, and another machine keeps its own tree.
TEST_F(RegistryTest, EachMachineAnswersForItsOwnTree)
{
    std::string bytes;
    // Setting std::nullopt takes the value away. The path and name are spelled differently from
    // the read below, which shows that the fake ignores case too.
    fake.SetValue("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Perflib", "version", std::nullopt);
    // The bytes are in little-endian order, so 07 00 00 00 reads as 7. The length of 4 is needed
    // because the zeros would otherwise end the string early.
    fake.SetValue(kPerflib, "Last Counter", RegValue{REG_DWORD, std::string("\x07\0\0\0", 4)});
    fake.SetValue("software\\vantrel test", "Extra", RegValue{REG_SZ, std::string("x\0", 2)});
    EXPECT_EQ(ReadMachineValue(fake.Key(HKEY_LOCAL_MACHINE), kPerflib, "Version", bytes), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(ReadMachineValue(fake.Key(HKEY_LOCAL_MACHINE), kPerflib, "Last Counter", bytes), ERROR_SUCCESS);
    EXPECT_EQ(AsDword(bytes), 7u);
    EXPECT_EQ(ReadMachineValue(fake.Key(HKEY_LOCAL_MACHINE), "Software\\Vantrel Test", "extra", bytes), ERROR_SUCCESS);
    EXPECT_EQ(bytes, std::string("x\0", 2));
    fake.ServeBlock({'a', 'b', 'c'});
    DWORD type = REG_NONE;
    EXPECT_EQ(ReadValue(fake.Key(HKEY_PERFORMANCE_DATA), "230", bytes, &type), ERROR_SUCCESS);
    EXPECT_EQ(bytes, "abc");
    EXPECT_EQ(type, REG_BINARY);
    // ReadValue asks twice, and the second query offers the 3 bytes that the first one reported.
    ASSERT_EQ(fake.Queries().size(), 2u) << "a size query, then the block";
    EXPECT_EQ(fake.Queries()[1].offered, 3u);

    // The same reads on this machine show that neither the removal nor the additions on the fake
    // leaked into its tree.
    const HKEY config = Config();
    EXPECT_EQ(ReadMachineValue(config, kPerflib, "Version", bytes), ERROR_SUCCESS);
    ASSERT_EQ(ReadMachineValue(config, kPerflib, "Last Counter", bytes), ERROR_SUCCESS);
    EXPECT_EQ(AsDword(bytes), perf_title::kLast);
    EXPECT_EQ(ReadMachineValue(config, "software\\vantrel test", "Extra", bytes), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, ThisMachinesPerformanceTreeServesTheNameTableInAnyCase)
{
    const HKEY performance = Performance();
    std::string bytes;
    DWORD type = REG_NONE;
    ASSERT_EQ(ReadValue(performance, "counter 009", bytes, &type), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_MULTI_SZ);
    const std::span<const BYTE> table = PerfNameTable();
    // Compares the whole table with its embedded zeros, not just the text up to the first one.
    EXPECT_EQ(bytes, std::string(table.begin(), table.end()));
    for (const char* name : {"", "Global", "Counter 010"})
        EXPECT_EQ(ReadValue(performance, name, bytes), ERROR_FILE_NOT_FOUND) << name;
}

}  // namespace
