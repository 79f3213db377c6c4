#pragma once
// Builds one performance block (platform/PerfFormat.h) in a buffer it owns and reuses, so a
// producer that writes a block per refresh stops allocating once the buffer has reached the
// machine's size.
//
// Call order: Begin, then for each object BeginObject, AddInstance for each instance, EndObject;
// then Finish. Every length, count and offset of the block is set by the writer: instances start
// on 8-byte boundaries, each instance's counter block follows its name, and 8-byte counter values
// are 8-aligned within the counter block. The bytes Finish returns stay valid until the next
// Begin.

#include <ctime>
#include <span>
#include <string_view>
#include <vector>

#include "platform/PerfFormat.h"

struct PerfCounterSpec {
    DWORD titleIndex;
    DWORD type;  // PERF_100NSEC_TIMER, PERF_COUNTER_RAWCOUNT, ...
    DWORD size;  // 4 or 8 bytes
};

class CPerfBlockWriter {
public:
    // Starts a new block; perfTime and perfFreq go into the header and into every object.
    void Begin(LONGLONG perfTime, LONGLONG perfFreq);

    // The wall-clock time of the snapshot, kept in the header's SystemTime (zero when not set).
    void SetSystemTime(const SYSTEMTIME& time);
    // The same with the current time in UTC.
    void SetSystemTimeToNow();
    // The same with a time since 1970 in UTC.
    void SetSystemTimeAt(const timespec& when);

    // Starts an object whose counters are the given ones, in that order; each instance then
    // carries one value per counter.
    void BeginObject(DWORD objectTitleIndex, std::span<const PerfCounterSpec> counters);

    // Appends an instance to the open object. The name is UTF-8 (invalid bytes become U+FFFD) and
    // is stored as zero-terminated UTF-16. Value i is stored with counter i's size (a 4-byte
    // counter keeps the low 32 bits); counters without a value hold 0.
    void AddInstance(std::string_view utf8Name, DWORD parentObjectTitleIndex, DWORD parentObjectInstance,
                     std::span<const ULONGLONG> values);

    // Closes the open object: fixes its TotalByteLength and NumInstances.
    void EndObject();

    // Closes the block (and an object still open) and returns its bytes.
    std::span<const BYTE> Finish();

    // The block as far as it has been written; after Finish, the finished block.
    std::span<const BYTE> Bytes() const { return {m_bytes.data(), m_bytes.size()}; }

private:
    struct PlacedCounter {
        DWORD size;
        DWORD offset;  // within the counter block
    };

    size_t Append(size_t length);  // grows the block by zeroed bytes, returns their offset
    void PadTo8();
    template <typename T> void Store(size_t offset, const T& value);
    DWORD StoreName(std::string_view utf8Name, size_t offset);  // returns the name's byte length

    std::vector<BYTE> m_bytes;             // the block written so far; capacity only ever grows
    std::vector<PlacedCounter> m_counters;  // the open object's counters, in definition order
    DWORD m_counterBlockLength = 0;         // bytes of the open object's counter blocks, 8-aligned
    size_t m_objectOffset = 0;              // where the open object starts
    LONG m_instances = 0;                   // instances added to the open object
    DWORD m_objects = 0;                    // objects closed so far
    bool m_objectOpen = false;
    LONGLONG m_perfTime = 0;
    LONGLONG m_perfFreq = 0;
};
