/*
 * Reads process, thread and memory figures out of a performance-data block queried through a
 * registry key, on this machine or a remote one. Connecting chooses the keys and turns counter
 * names into title indexes, which form the query strings and later find objects and counters in
 * the block. The calls that fetch a first process or thread take a new snapshot into one shared
 * buffer and start a walk; the matching next calls step through that buffer. A new snapshot
 * therefore ends a walk in progress. FindProcessInstance and GetMemoryStatus search the snapshot
 * already held.
 */
#include "perf/PerfData.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <sanitizer/asan_interface.h>

#include "perf/CounterNames.h"
#include "platform/MachineSpec.h"
#include "platform/System.h"

namespace {

constexpr const char* kEnvironmentKey = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

// Host names on Linux run to 64 characters; the terminating zero comes on top.
constexpr DWORD kComputerNameBuffer = 65;

// A processor count of any realistic machine, in decimal, with room to spare.
constexpr DWORD kProcessorCountBuffer = 16;

// Appends one code point as UTF-8 unless that would pass maxBytes; false when it did not fit.
bool AppendUtf8(std::string& out, char32_t c, size_t maxBytes)
{
    // One to four bytes, by the size of the code point: U+20AC takes the three-byte branch and
    // becomes E2 82 AC.
    char bytes[4];
    size_t n = 0;
    if (c < 0x80) {
        bytes[n++] = static_cast<char>(c);
    } else if (c < 0x800) {
        bytes[n++] = static_cast<char>(0xC0 | (c >> 6));
        bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        bytes[n++] = static_cast<char>(0xE0 | (c >> 12));
        bytes[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        bytes[n++] = static_cast<char>(0xF0 | (c >> 18));
        bytes[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        bytes[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
    }
    // Tested before anything is appended, so a character goes in whole or not at all and the text
    // never ends in a partial sequence.
    if (out.size() + n > maxBytes)
        return false;
    out.append(bytes, n);
    return true;
}

}  // namespace

CPerfData::CPerfData(CLocalMachine& machine)
    : m_machine(machine),
      m_performanceKey(machine.Key(HKEY_PERFORMANCE_DATA)),
      m_configKey(machine.Key(HKEY_LOCAL_MACHINE))
{
}

CPerfData::~CPerfData() { Disconnect(); }

// Forgets the snapshot and closes a remote machine's keys.
void CPerfData::Disconnect()
{
    // Must come before the reset, because it needs the buffer to know which bytes to unmark.
    MarkAllReadable();
    m_buffer.reset();
    m_dataSize = 0;
    // These point into the buffer just released, so they must not outlive it.
    m_processObject = m_threadObject = m_walkObject = nullptr;
    m_instance = nullptr;
    if (IsRemote())
        m_processorCount = 1;  // that machine's count says nothing of the next one
    // The machine's own root keys stay open through RegCloseKey.
    RegCloseKey(m_performanceKey);
    RegCloseKey(m_configKey);
    m_performanceKey = m_machine.Key(HKEY_PERFORMANCE_DATA);
    m_configKey = m_machine.Key(HKEY_LOCAL_MACHINE);
    m_processorCountKnown = false;
}

BOOL CPerfData::ConnectLocal()
{
    Disconnect();
    char name[kComputerNameBuffer] = "";
    DWORD size = sizeof name;
    if (!GetComputerNameA(name, &size))
        name[0] = '\0';
    // The prefix is added only where it is missing: HOST becomes \\HOST. If the name could not be
    // read, the two backslashes stand alone.
    m_machineName = std::strncmp(name, "\\\\", 2) == 0 ? std::string(name) : "\\\\" + std::string(name);

    ReadProcessorCount(m_configKey);
    BuildCounterIndex();
    RequestFreshSnapshot();
    return TRUE;
}

BOOL CPerfData::ConnectMachine(const std::string& machine)
{
    Disconnect();
    // The name may hold a password: it goes on as it is, and no copy of it is made here.
    std::string_view name = machine;
    // Only the view is shortened; the connection calls below still get the caller's full text. The
    // prefix comes back when the machine name is stored, so that name does not get it twice.
    if (name.starts_with("\\\\"))
        name.remove_prefix(2);
    HKEY performance = nullptr;
    HKEY config = nullptr;
    if (RegConnectRegistryA(machine.c_str(), HKEY_PERFORMANCE_DATA, &performance) == ERROR_SUCCESS)
        m_performanceKey = performance;
    if (RegConnectRegistryA(machine.c_str(), HKEY_LOCAL_MACHINE, &config) == ERROR_SUCCESS)
        m_configKey = config;
    m_machineName = "\\\\" + WithoutCredentials(name);
    // Remembered so that TakeSnapshot can try again later if the count could not be read now.
    m_processorCountKnown = ReadProcessorCount(m_configKey);
    BuildCounterIndex();
    return TRUE;
}

bool CPerfData::ReadProcessorCount(HKEY configKey)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(configKey, kEnvironmentKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    bool read = false;
    // The query is offered one byte less than the array holds, so the terminating zero fits even
    // after a value that fills all 16 bytes.
    char text[kProcessorCountBuffer + 1] = "";
    DWORD size = kProcessorCountBuffer;
    if (RegQueryValueExA(key, "NUMBER_OF_PROCESSORS", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size) ==
        ERROR_SUCCESS) {
        text[size < kProcessorCountBuffer ? size : kProcessorCountBuffer] = '\0';
        // The entries divide by this count: a text with no leading digits keeps the old one.
        const long count = std::strtol(text, nullptr, 10);
        // The text "8" gives 8. Zero, negative numbers and anything above 1048576 are refused, and
        // m_processorCount then stays as it was.
        if (count >= 1 && count <= 1 << 20) {
            m_processorCount = static_cast<int>(count);
            read = true;
        }
    }
    RegCloseKey(key);
    return read;
}

// The name table is local and is freed on return; only the numeric indexes and the two query
// strings remain. A name that is not found gives index 0. If the table cannot be read, the indexes
// and strings keep their earlier values.
void CPerfData::BuildCounterIndex()
{
    CounterNames names;
    if (ReadCounterNames(m_configKey, m_performanceKey, names) != ERROR_SUCCESS)
        return;
    m_processIndex = FindCounterIndex(names, "Process");
    m_processTimeIndex = FindCounterIndex(names, "% Processor Time");
    m_processIdIndex = FindCounterIndex(names, "ID Process");
    m_elapsedTimeIndex = FindCounterIndex(names, "Elapsed Time");
    m_threadIndex = FindCounterIndex(names, "Thread");
    m_threadIdIndex = FindCounterIndex(names, "ID Thread");
    // The same name as for processes, hence the same index. Which of the two counters is meant
    // depends on the object whose definitions FindCounter searches.
    m_threadTimeIndex = FindCounterIndex(names, "% Processor Time");
    m_workingSetIndex = FindCounterIndex(names, "Working Set");
    m_memoryIndex = FindCounterIndex(names, "Memory");
    m_physicalIndex = FindCounterIndex(names, "Physical Bytes");
    m_availableIndex = FindCounterIndex(names, "Available Bytes");
    m_pagingFileIndex = FindCounterIndex(names, "Paging File Bytes");
    m_pagingFileFreeIndex = FindCounterIndex(names, "Paging File Free Bytes");
    // With process index 230 and thread index 232, the thread walks ask for "230 232" and the
    // process walk for "230" alone, which spares it the thread data.
    std::snprintf(m_queryValue, sizeof m_queryValue, "%u %u", static_cast<unsigned>(m_processIndex),
                  static_cast<unsigned>(m_threadIndex));
    std::snprintf(m_processQueryValue, sizeof m_processQueryValue, "%u", static_cast<unsigned>(m_processIndex));
}

// In a build with the address sanitizer the bytes of the buffer past the snapshot are marked
// unreadable, so a walk that strayed past the data returned stops the program where it did,
// instead of reading the rest of a larger buffer unnoticed. Elsewhere these do nothing.
void CPerfData::MarkAllReadable() const
{
    if (m_buffer)
        ASAN_UNPOISON_MEMORY_REGION(m_buffer.get(), m_bufferSize);
}

void CPerfData::MarkPastTheDataUnreadable() const
{
    if (m_buffer && m_dataSize < m_bufferSize)
        ASAN_POISON_MEMORY_REGION(m_buffer.get() + m_dataSize, m_bufferSize - m_dataSize);
}

// Fills the buffer with the answer to one query, enlarging it by kBufferGrowth until the answer
// fits. The buffer and its size are kept for the next call, so later snapshots start at the size
// that was enough before. On failure m_dataSize stays 0, and the structure lookups then find
// nothing.
LONG CPerfData::QueryData(const char* valueName)
{
    // The query may write to the whole buffer, including the part marked after the last, shorter
    // snapshot.
    MarkAllReadable();
    m_dataSize = 0;
    m_processObject = m_threadObject = m_walkObject = nullptr;
    m_instance = nullptr;
    for (;;) {
        if (!m_buffer)
            m_buffer.reset(new (std::nothrow) BYTE[m_bufferSize]);
        if (!m_buffer)
            return ERROR_NOT_ENOUGH_MEMORY;
        // Set again in each round, since the call overwrites it. After ERROR_MORE_DATA it does not
        // tell the size needed for performance data, which is why the buffer grows by a fixed
        // step.
        DWORD size = m_bufferSize;
        const LONG result = RegQueryValueExA(m_performanceKey, valueName, nullptr, nullptr, m_buffer.get(), &size);
        if (result == ERROR_MORE_DATA) {
            // Without this test the 32-bit size could wrap round to a small number and the loop
            // would go on with a tiny buffer.
            if (m_bufferSize > 0xFFFFFFFFu - kBufferGrowth)
                return ERROR_NOT_ENOUGH_MEMORY;
            MarkAllReadable();
            // Released before the larger one is allocated, so the two are not held at once.
            // Nothing in it is needed, as the query starts over.
            m_buffer.reset();
            m_bufferSize += kBufferGrowth;
            continue;
        }
        if (result == ERROR_SUCCESS) {
            // At and ReadName take m_dataSize as the end of the readable bytes, so it must not
            // exceed the buffer.
            m_dataSize = size < m_bufferSize ? size : m_bufferSize;
            MarkPastTheDataUnreadable();
        }
        return result;
    }
}

// Queries and then looks up both objects once, for use by the walks. An object absent from the
// answer leaves its pointer null and the snapshot still succeeds; StartWalk and
// FindProcessInstance handle the null.
bool CPerfData::TakeSnapshot(const char* valueName)
{
    if (QueryData(valueName) != ERROR_SUCCESS)
        return false;
    m_processObject = FindObject(m_processIndex);
    m_threadObject = FindObject(m_threadIndex);
    if (IsRemote() && !m_processorCountKnown)
        m_processorCountKnown = ReadProcessorCount(m_configKey);
    return true;
}

// The snapshot's performance time in units of 100 nanoseconds, or 0 when there is no snapshot or
// its values cannot be used.
LONGLONG CPerfData::GetSnapshotTime() const
{
    const auto* block = m_buffer ? At<PERF_DATA_BLOCK>(m_buffer.get(), 0) : nullptr;
    if (!block)
        return 0;
    // Eight-byte fields at four-byte alignment are copied out rather than read in place.
    LONGLONG time = 0;
    LONGLONG frequency = 0;
    std::memcpy(&time, &block->PerfTime, sizeof time);
    std::memcpy(&frequency, &block->PerfFreq, sizeof frequency);
    if (time <= 0 || frequency <= 0)
        return 0;
    constexpr LONGLONG kUnitsPerSecond = 10'000'000;
    // Whole seconds and the remainder are converted apart, since multiplying the full time by ten
    // million could overflow. Time 25 at frequency 10 gives 2 seconds and remainder 5: 20,000,000
    // + 5,000,000 = 25,000,000.
    const LONGLONG seconds = time / frequency;
    if (seconds > std::numeric_limits<LONGLONG>::max() / kUnitsPerSecond)
        return 0;
    return seconds * kUnitsPerSecond + static_cast<LONGLONG>(static_cast<double>(time % frequency) *
                                                             kUnitsPerSecond / static_cast<double>(frequency));
}

// Every structure of a block is reached through here: it exists only when all its bytes lie
// within what the query returned and it is aligned as its type requires (the block header and
// the object headers hold 8-byte values and stand at multiples of 8, as every producer pads
// them; the rest at multiples of 4), so a malformed offset ends the walk instead of reading
// foreign or misaligned memory.
template <class T>
const T* CPerfData::At(const void* base, ULONGLONG offset, size_t bytes) const
{
    // Base must point into the buffer. The sum is made in 64 bits, so a large 32-bit offset from
    // the data cannot wrap back into range.
    const ULONGLONG start = static_cast<ULONGLONG>(static_cast<const BYTE*>(base) - m_buffer.get()) + offset;
    // Subtracting avoids an overflow that start + bytes might have. With 100 bytes of data and
    // start 96, a request for 8 fails because only 4 are left; a request for 0 bytes may stand
    // right at the end.
    if (start > m_dataSize || bytes > m_dataSize - start)
        return nullptr;
    // Testing the offset is enough because the buffer itself comes from new[], which aligns its
    // start for these types.
    if (alignof(T) > 1 && start % alignof(T) != 0)
        return nullptr;
    return reinterpret_cast<const T*>(m_buffer.get() + start);
}

// Steps from object to object by their stated lengths and returns the first with this title index.
// The buffer must exist, so callers come here only once a query has delivered data.
const PERF_OBJECT_TYPE* CPerfData::FindObject(DWORD titleIndex) const
{
    const auto* block = At<PERF_DATA_BLOCK>(m_buffer.get(), 0);
    if (!block)
        return nullptr;
    const auto* object = At<PERF_OBJECT_TYPE>(block, block->HeaderLength);
    for (DWORD i = 0; object && i < block->NumObjectTypes; ++i) {
        if (object->ObjectNameTitleIndex == titleIndex)
            return object;
        // A length shorter than the structure, zero above all, would make the next step land
        // inside this object or on it again.
        if (object->TotalByteLength < sizeof(PERF_OBJECT_TYPE))
            return nullptr;
        object = At<PERF_OBJECT_TYPE>(object, object->TotalByteLength);
    }
    return nullptr;
}

// Accepts a null object and answers null, which ReadCounter in turn treats as a counter that
// cannot be read. A missing object or counter thus needs no test in between.
const PERF_COUNTER_DEFINITION* CPerfData::FindCounter(const PERF_OBJECT_TYPE* object, DWORD titleIndex) const
{
    if (!object)
        return nullptr;
    const auto* definition = At<PERF_COUNTER_DEFINITION>(object, object->HeaderLength);
    for (DWORD i = 0; definition && i < object->NumCounters; ++i) {
        if (definition->CounterNameTitleIndex == titleIndex)
            return definition;
        if (definition->ByteLength < sizeof(PERF_COUNTER_DEFINITION))
            return nullptr;
        definition = At<PERF_COUNTER_DEFINITION>(definition, definition->ByteLength);
    }
    return nullptr;
}

// DefinitionLength spans the object header and its counter definitions, so the first instance
// begins right behind them. The object must not be null.
const PERF_INSTANCE_DEFINITION* CPerfData::FirstInstance(const PERF_OBJECT_TYPE* object) const
{
    const auto* instance = At<PERF_INSTANCE_DEFINITION>(object, object->DefinitionLength);
    return instance && instance->ByteLength >= sizeof(PERF_INSTANCE_DEFINITION) ? instance : nullptr;
}

// Each instance is followed by its counter block, and the next instance comes after that. An
// instance at 1000 with length 48 and a counter block of 64 puts the next one at 1112. Nothing
// here knows which instance is the last, so callers must count.
const PERF_INSTANCE_DEFINITION* CPerfData::NextInstance(const PERF_INSTANCE_DEFINITION* instance) const
{
    const auto* counters = At<PERF_COUNTER_BLOCK>(instance, instance->ByteLength);
    if (!counters || counters->ByteLength < sizeof(PERF_COUNTER_BLOCK))
        return nullptr;
    const auto* next = At<PERF_INSTANCE_DEFINITION>(counters, counters->ByteLength);
    return next && next->ByteLength >= sizeof(PERF_INSTANCE_DEFINITION) ? next : nullptr;
}

// Reads a counter's first four or eight bytes, low half first; false when they lie outside.
bool CPerfData::ReadCounter(const PERF_INSTANCE_DEFINITION* instance, const PERF_COUNTER_DEFINITION* counter,
                            size_t bytes, ULONGLONG& value) const
{
    value = 0;
    if (!counter)
        return false;
    // CounterOffset is measured from the counter block, which starts ByteLength bytes after the
    // instance. The cast widens the sum before the two 32-bit numbers are added.
    const BYTE* data = At<BYTE>(instance, static_cast<ULONGLONG>(instance->ByteLength) + counter->CounterOffset, bytes);
    if (!data)
        return false;
    DWORD low = 0;
    DWORD high = 0;
    // Copied bytewise since the data may stand at any alignment. Four bytes are taken in any case,
    // so callers must ask for 4 or 8.
    std::memcpy(&low, data, 4);
    if (bytes == 8)
        std::memcpy(&high, data + 4, 4);
    value = (static_cast<ULONGLONG>(high) << 32) | low;
    return true;
}

// The UTF-16 name up to its terminating zero or the end of the data, as UTF-8 cut to maxBytes
// on a character boundary. Unpaired surrogates become U+FFFD.
void CPerfData::ReadName(const PERF_INSTANCE_DEFINITION* instance, size_t maxBytes, std::string& name) const
{
    name.clear();
    // Asks for zero bytes, so only the starting point is checked here; the loop checks each
    // two-byte unit against the end of the data.
    const BYTE* at = At<BYTE>(instance, instance->NameOffset, 0);
    const BYTE* end = m_buffer.get() + m_dataSize;
    auto unitAt = [&](const BYTE* p) {
        WCHAR unit = 0;
        std::memcpy(&unit, p, sizeof unit);
        return unit;
    };
    while (at && end - at >= 2) {
        char32_t c = unitAt(at);
        at += 2;
        if (c == 0)
            return;
        if (c >= 0xD800 && c <= 0xDBFF && end - at >= 2 && unitAt(at) >= 0xDC00 && unitAt(at) <= 0xDFFF) {
            // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The second unit is
            // consumed only when it completes a pair; otherwise the next round examines it by
            // itself.
            c = 0x10000 + ((c - 0xD800) << 10) + (unitAt(at) - 0xDC00);
            at += 2;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (!AppendUtf8(name, c, maxBytes))
            return;
    }
}

// Copies one instance into the caller's record. A counter that cannot be read comes out as 0. For
// a thread, startTime and workingSet are left as the caller had them.
void CPerfData::Fill(PerfInstance& record, const PERF_INSTANCE_DEFINITION* instance, const Definitions& defs,
                     bool isProcess) const
{
    ULONGLONG time = 0;
    ReadCounter(instance, defs.time, 8, time);
    // The 64-bit time becomes a double from its two halves: high 1 and low 5 give 4294967301.
    record.processorTime = static_cast<double>(time >> 32) * 4294967296.0 + static_cast<double>(time & 0xFFFFFFFFu);
    ULONGLONG id = 0;
    ReadCounter(instance, defs.id, 4, id);
    record.id = static_cast<DWORD>(id);
    ReadName(instance, isProcess ? kMaxProcessName : kMaxThreadName, record.name);
    if (isProcess) {
        ULONGLONG start = 0;
        // The raw value of an elapsed-time counter is the moment of the start, not a duration, so
        // it can serve to tell processes apart.
        ReadCounter(instance, defs.start, 8, start);
        record.startTime = static_cast<LONGLONG>(start);
        ReadCounter(instance, defs.workingSet, 8, record.workingSet);
    }
}

// Turns a missing object, and the negative count that marks an object without instances, into 0,
// so callers can compare and subtract freely.
int CPerfData::InstanceCount(const PERF_OBJECT_TYPE* object)
{
    return object && object->NumInstances > 0 ? object->NumInstances : 0;
}

// The order must match the members of Definitions: time, identifier, start, working set. Looked up
// once per walk or search, not once per instance.
CPerfData::Definitions CPerfData::ProcessDefinitions(const PERF_OBJECT_TYPE* object) const
{
    return {FindCounter(object, m_processTimeIndex), FindCounter(object, m_processIdIndex),
            FindCounter(object, m_elapsedTimeIndex), FindCounter(object, m_workingSetIndex)};
}

// Sets the whole walk state even when there is nothing to walk. A null m_instance then makes the
// next-calls return FALSE.
BOOL CPerfData::StartWalk(const PERF_OBJECT_TYPE* object, const Definitions& defs)
{
    m_position = 0;
    m_walkObject = object;
    m_definitions = defs;
    m_instance = object && InstanceCount(object) > 0 ? FirstInstance(object) : nullptr;
    return m_instance != nullptr;
}

BOOL CPerfData::GetFirstProcess(PerfInstance& record)
{
    if (!TakeSnapshot(m_processQueryValue))
        return FALSE;
    if (!StartWalk(m_processObject, ProcessDefinitions(m_processObject)))
        return FALSE;
    Fill(record, m_instance, m_definitions, true);
    record.position = 0;
    return TRUE;
}

// The object's last instance (the total) is never handed out.
BOOL CPerfData::GetNextProcess(PerfInstance& record)
{
    if (!m_instance)
        return FALSE;
    ++m_position;
    // With 5 instances, positions 0 to 3 are handed out and position 4 ends the walk. Clearing
    // m_instance keeps further calls at FALSE.
    if (m_position >= InstanceCount(m_walkObject) - 1) {
        m_instance = nullptr;
        return FALSE;
    }
    m_instance = NextInstance(m_instance);
    if (!m_instance)
        return FALSE;
    Fill(record, m_instance, m_definitions, true);
    record.position = m_position;
    return TRUE;
}

// The parent is a process's position among the process instances, not its identifier, since that
// is what a thread instance refers to.
BOOL CPerfData::GetFirstThread(int parent, PerfInstance& record)
{
    if (!TakeSnapshot(m_queryValue))
        return FALSE;
    const Definitions defs{FindCounter(m_threadObject, m_threadTimeIndex), FindCounter(m_threadObject, m_threadIdIndex)};
    if (!StartWalk(m_threadObject, defs))
        return FALSE;
    return FindThreadFrom(parent, record);
}

// Examines the instance the walk stands on and those after it, up to the object's count.
BOOL CPerfData::FindThreadFrom(int parent, PerfInstance& record)
{
    const int count = InstanceCount(m_walkObject);
    while (m_instance && m_position < count) {
        if (m_instance->ParentObjectInstance == static_cast<DWORD>(parent)) {
            Fill(record, m_instance, m_definitions, false);
            return TRUE;
        }
        // Stops before stepping past the last instance, because the bytes behind it may belong to
        // another object.
        if (m_position + 1 >= count)
            break;
        m_instance = NextInstance(m_instance);
        ++m_position;
    }
    // Reached when the instances run out or one is malformed; the null ends the walk for later
    // calls too.
    m_instance = nullptr;
    return FALSE;
}

BOOL CPerfData::GetNextThread(int parent, PerfInstance& record)
{
    if (!m_instance || m_position + 1 >= InstanceCount(m_walkObject)) {
        m_instance = nullptr;
        return FALSE;
    }
    // Moves off the thread handed out last, as FindThreadFrom begins with the instance it stands
    // on and would return it again. Position and instance must advance together.
    m_instance = NextInstance(m_instance);
    ++m_position;
    return FindThreadFrom(parent, record);
}

BOOL CPerfData::GetFirstThreadOfProcess(DWORD processId, PerfInstance& record)
{
    // Three numbers of up to ten digits, two spaces and the zero take 33 bytes at most.
    char valueName[40];
    std::snprintf(valueName, sizeof valueName, "%s %u", m_queryValue, static_cast<unsigned>(processId));
    // Stays -1 unless the process is found below, so GetNextThreadOfProcess returns FALSE after a
    // failed start.
    m_threadParent = -1;
    if (!TakeSnapshot(valueName))
        return FALSE;
    PerfInstance process;
    if (!FindProcessInstance(processId, process))
        return FALSE;
    // Taken from the same snapshot as the threads. A position from an earlier one could by now
    // belong to a different process.
    m_threadParent = process.position;
    const Definitions defs{FindCounter(m_threadObject, m_threadTimeIndex), FindCounter(m_threadObject, m_threadIdIndex)};
    if (!StartWalk(m_threadObject, defs))
        return FALSE;
    return FindThreadFrom(m_threadParent, record);
}

BOOL CPerfData::GetNextThreadOfProcess(PerfInstance& record)
{
    return m_threadParent >= 0 ? GetNextThread(m_threadParent, record) : FALSE;
}

// Looks at the instances the process walk hands out (all but the last), leaving any walk in
// progress where it stands.
BOOL CPerfData::FindProcessInstance(DWORD processId, PerfInstance& record)
{
    if (!m_processObject)
        return FALSE;
    // The definitions, instance and position are local here, so m_instance, m_position and
    // m_definitions of a running walk are untouched.
    const Definitions defs = ProcessDefinitions(m_processObject);
    const int count = InstanceCount(m_processObject);
    const PERF_INSTANCE_DEFINITION* instance = count > 0 ? FirstInstance(m_processObject) : nullptr;
    for (int position = 0; instance && position < count - 1; ++position) {
        ULONGLONG id = 0;
        // The result of the read matters: a failed read leaves id at 0, which would otherwise
        // match a search for process 0, the idle process.
        if (ReadCounter(instance, defs.id, 4, id) && static_cast<DWORD>(id) == processId) {
            Fill(record, instance, defs, true);
            record.position = position;
            return TRUE;
        }
        instance = NextInstance(instance);
    }
    return FALSE;
}

BOOL CPerfData::GetMemoryStatus(MEMORYSTATUS& status) const
{
    // The size test comes first because FindObject needs a buffer, and there is none before the
    // first query.
    const PERF_OBJECT_TYPE* memory = m_dataSize > 0 ? FindObject(m_memoryIndex) : nullptr;
    const PERF_INSTANCE_DEFINITION* instance = memory && InstanceCount(memory) > 0 ? FirstInstance(memory) : nullptr;
    if (!instance)
        return FALSE;
    ULONGLONG physical = 0;
    ULONGLONG available = 0;
    ULONGLONG pagingFile = 0;
    ULONGLONG pagingFileFree = 0;
    // All four counters must be readable before status is touched, so the caller's structure stays
    // unchanged on failure.
    if (!ReadCounter(instance, FindCounter(memory, m_physicalIndex), 8, physical) ||
        !ReadCounter(instance, FindCounter(memory, m_availableIndex), 8, available) ||
        !ReadCounter(instance, FindCounter(memory, m_pagingFileIndex), 8, pagingFile) ||
        !ReadCounter(instance, FindCounter(memory, m_pagingFileFreeIndex), 8, pagingFileFree))
        return FALSE;
    status = MEMORYSTATUS{};
    status.dwLength = sizeof status;
    status.dwTotalPhys = physical;
    // Held to the total so that the subtraction for the load below cannot wrap round.
    status.dwAvailPhys = available < physical ? available : physical;
    status.dwTotalPageFile = pagingFile;
    status.dwAvailPageFile = pagingFileFree < pagingFile ? pagingFileFree : pagingFile;
    // A total of 800 with 200 available gives 600 * 100 / 800 = 75 percent. A total of 0 gives 0
    // instead of a division by zero.
    status.dwMemoryLoad = physical ? static_cast<DWORD>((physical - status.dwAvailPhys) * 100 / physical) : 0;
    return TRUE;
}
