#pragma once
// A machine of the test's own making, read through the registry as this machine is: a
// counter-name table, a processor count, values of the configuration tree set or removed, and
// performance blocks built instance by instance. Every block query of the performance tree is
// recorded with the buffer size it offered. Like a live machine, every block handed out is a new
// sample: its PerfTime is one step (a second unless set) after the last one's, starting at one
// second.

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/LocalMachine.h"
#include "platform/PerfBlockWriter.h"
#include "platform/PerfFormat.h"
#include "platform/Registry.h"

namespace fake_perf {

// The title indexes of the default name table.
constexpr DWORD kProcess = 230;
constexpr DWORD kThread = 232;
constexpr DWORD kProcessorTime = 6;
constexpr DWORD kProcessorTimeAgain = 900;  // the table names "% Processor Time" twice
constexpr DWORD kIdProcess = 784;
constexpr DWORD kIdThread = 804;
constexpr DWORD kElapsedTime = 684;
constexpr DWORD kLastCounter = 1000;

inline constexpr const char* kPerflib = "software\\microsoft\\windows nt\\currentversion\\perflib";
inline constexpr const char* kPerflib009 = "software\\microsoft\\windows nt\\currentversion\\perflib\\009";
inline constexpr const char* kEnvironment = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

struct Process {
    std::string name;
    DWORD id = 0;
    ULONGLONG time = 0;
    ULONGLONG start = 0;
};

struct Thread {
    DWORD parent = 0;  // position of the process
    DWORD id = 0;
    ULONGLONG time = 0;
    DWORD processId = 0;
};

using NamePairs = std::vector<std::pair<std::string, std::string>>;

inline NamePairs DefaultNames()
{
    return {{"6", "% Processor Time"}, {"230", "Process"},   {"232", "Thread"},          {"684", "Elapsed Time"},
            {"784", "ID Process"},     {"804", "ID Thread"}, {"900", "% Processor Time"}};
}

// The name table as the registry stores it: index, name, ..., and an empty string at the end.
inline std::string NameTable(const NamePairs& pairs)
{
    std::string table;
    for (const auto& [index, name] : pairs) {
        table += index;
        table += '\0';
        table += name;
        table += '\0';
    }
    table += '\0';
    return table;
}

inline RegValue Dword(DWORD value)
{
    return {REG_DWORD, std::string(reinterpret_cast<const char*>(&value), sizeof value)};
}

inline RegValue Text(const std::string& text) { return {REG_SZ, text + '\0'}; }

// A block with a Process object (and a Thread object when threads are given), counters in the
// order a producer writes them: processor time, id, elapsed time.
inline std::vector<BYTE> BuildBlock(const std::vector<Process>& processes, const std::vector<Thread>* threads,
                                    DWORD processTimeIndex = kProcessorTime, DWORD threadTimeIndex = kProcessorTime)
{
    CPerfBlockWriter writer;
    writer.Begin(0, 10'000'000);
    const PerfCounterSpec processCounters[] = {{processTimeIndex, PERF_100NSEC_TIMER, 8},
                                               {kIdProcess, PERF_COUNTER_RAWCOUNT, 4},
                                               {kElapsedTime, PERF_ELAPSED_TIME, 8}};
    writer.BeginObject(kProcess, processCounters);
    for (const Process& p : processes) {
        const ULONGLONG values[] = {p.time, p.id, p.start};
        writer.AddInstance(p.name, 0, 0, values);
    }
    writer.EndObject();
    if (threads) {
        const PerfCounterSpec threadCounters[] = {{threadTimeIndex, PERF_100NSEC_TIMER, 8},
                                                  {kIdThread, PERF_COUNTER_RAWCOUNT, 4},
                                                  {kIdProcess, PERF_COUNTER_RAWCOUNT, 4}};
        writer.BeginObject(kThread, threadCounters);
        for (const Thread& t : *threads) {
            const ULONGLONG values[] = {t.time, t.id, t.processId};
            writer.AddInstance("thread", kProcess, t.parent, values);
        }
        writer.EndObject();
    }
    const auto bytes = writer.Finish();
    return {bytes.begin(), bytes.end()};
}

inline std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

class FakeMachine : public CLocalMachine {
public:
    explicit FakeMachine(const NamePairs& names = DefaultNames())
    {
        m_table = NameTable(names);
        SetValue(kPerflib, "Last Counter", Dword(kLastCounter));
        SetValue(kPerflib, "Version", Dword(1));
        SetValue(kEnvironment, "NUMBER_OF_PROCESSORS", Text("2"));
    }

    // One value of the configuration tree (subKey a path as opened, without doubled or outer
    // backslashes; valueName as queried): a value replaces the machine's own, nullopt removes it.
    void SetValue(const std::string& subKey, const std::string& valueName, std::optional<RegValue> value)
    {
        m_values.insert_or_assign({Lower(subKey), Lower(valueName)}, std::move(value));
    }

    bool HasConfigKey(std::string_view path) const override
    {
        for (const auto& [key, value] : m_values)
            if (value && machine_tree::IsSameOrAncestor(path, key.first))
                return true;
        return CLocalMachine::HasConfigKey(path);
    }
    std::optional<RegValue> ConfigValue(std::string_view path, std::string_view name) const override
    {
        const auto set = m_values.find({std::string(path), std::string(name)});
        return set != m_values.end() ? set->second : CLocalMachine::ConfigValue(path, name);
    }
    LONG QueryPerformance(const std::string& valueName, BYTE* data, DWORD* size) override
    {
        return Serve(valueName, data, size);
    }

    void ServeBlock(std::vector<BYTE> block) { m_block = std::move(block); }
    // "Counter 009" answers these bytes from now on, whatever they hold.
    void ServeNameTable(std::string table) { m_table = std::move(table); }
    // The time between the samples handed out from now on, in 100 ns units; 0 serves the last
    // sample again (a remote machine whose next one has not arrived).
    void SetSampleStep(LONGLONG units) { m_step = units; }
    LONGLONG SampleTime() const { return m_clock; }
    // Answers as if the block were this long, so a buffer must grow to hold it.
    void RequireSize(DWORD size) { m_required = size; }
    // Answers every block query with this error instead.
    void FailQueries(LONG result) { m_failure = result; }

    struct Query {
        std::string valueName;
        DWORD offered;
    };
    const std::vector<Query>& Queries() const { return m_queries; }
    void ClearQueries() { m_queries.clear(); }

private:
    LONG Serve(const std::string& valueName, BYTE* data, DWORD* size)
    {
        if (valueName == "Counter 009")
            return Copy(m_table.data(), static_cast<DWORD>(m_table.size()), static_cast<DWORD>(m_table.size()), data,
                        size);
        m_queries.push_back({valueName, *size});
        if (m_failure != ERROR_SUCCESS)
            return m_failure;
        const auto blockSize = static_cast<DWORD>(m_block.size());
        const LONG result = Copy(m_block.data(), blockSize, std::max(m_required, blockSize), data, size);
        if (result == ERROR_SUCCESS && data && blockSize >= sizeof(PERF_DATA_BLOCK)) {
            m_clock += m_step;
            std::memcpy(data + offsetof(PERF_DATA_BLOCK, PerfTime), &m_clock, sizeof m_clock);
        }
        return result;
    }

    static LONG Copy(const void* bytes, DWORD length, DWORD needed, BYTE* data, DWORD* size)
    {
        if (!data) {
            *size = needed;
            return ERROR_SUCCESS;
        }
        if (*size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        if (length > 0)
            std::memcpy(data, bytes, length);
        *size = length;
        return ERROR_SUCCESS;
    }

    std::map<std::pair<std::string, std::string>, std::optional<RegValue>> m_values;  // path, name
    std::string m_table;
    std::vector<BYTE> m_block;
    DWORD m_required = 0;
    LONG m_failure = ERROR_SUCCESS;
    std::vector<Query> m_queries;
    LONGLONG m_step = 10'000'000;
    LONGLONG m_clock = 0;  // PerfTime of the last sample handed out
};

}  // namespace fake_perf
