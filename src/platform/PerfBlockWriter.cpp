/*
 * Builds the block front to back in one growing byte buffer and then patches what was not yet
 * known. A structure goes in with its lengths and counts still zero; once its contents follow,
 * Store writes the real figures at the offset remembered for it. Begin lays down the header the
 * later calls patch, so it has to come first. BeginObject fixes the counter layout that
 * AddInstance then follows for each instance, and Finish fills in the totals.
 */
#include "platform/PerfBlockWriter.h"

#include <cstring>
#include <ctime>

namespace {

constexpr DWORD kPerfDataVersion = 1;
constexpr DWORD kPerfDataRevision = 1;
constexpr char16_t kReplacementCharacter = 0xFFFD;

// Adding 7 and clearing the low three bits: 20 becomes 24, while 24 stays 24.
size_t RoundUpTo8(size_t n) { return (n + 7) & ~size_t{7}; }

// Decodes one UTF-8 sequence at text[i] and advances i; a malformed byte decodes as U+FFFD and
// is skipped on its own, so no input can stall or overrun the decoder.
char32_t DecodeUtf8(std::string_view text, size_t& i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    int length = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, minimum = 0x10000;
    }
    // No length was set for a stray continuation byte or a lead of 0xF8 and up; the second test
    // catches a sequence cut off by the end of the text.
    if (length == 0 || i + length > text.size()) {
        ++i;
        return kReplacementCharacter;
    }
    for (int k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            // Only the lead is skipped, so the byte that broke the sequence is decoded afresh: E2
            // 41 gives U+FFFD, then "A".
            ++i;
            return kReplacementCharacter;
        }
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // The minimum rejects overlong forms: C0 80 would decode to 0, below 0x80. Surrogate values
    // are refused because they would be mistaken for halves of a UTF-16 pair.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        ++i;
        return kReplacementCharacter;
    }
    i += length;
    return code;
}

SYSTEMTIME SystemTimeAt(const timespec& when)
{
    tm utc{};
    gmtime_r(&when.tv_sec, &utc);
    return SYSTEMTIME{static_cast<WORD>(utc.tm_year + 1900), static_cast<WORD>(utc.tm_mon + 1),
                      static_cast<WORD>(utc.tm_wday),        static_cast<WORD>(utc.tm_mday),
                      static_cast<WORD>(utc.tm_hour),        static_cast<WORD>(utc.tm_min),
                      static_cast<WORD>(utc.tm_sec),         static_cast<WORD>(when.tv_nsec / 1'000'000)};
}

}  // namespace

template <typename T> void CPerfBlockWriter::Store(size_t offset, const T& value)
{
    // The bytes must already have been appended, as nothing here grows the buffer. Copying avoids
    // any demand on the alignment of the offset.
    std::memcpy(m_bytes.data() + offset, &value, sizeof value);
}

size_t CPerfBlockWriter::Append(size_t length)
{
    // Growing may move the buffer, so callers hold on to offsets, not pointers.
    const size_t offset = m_bytes.size();
    m_bytes.resize(offset + length);
    return offset;
}

void CPerfBlockWriter::PadTo8() { m_bytes.resize(RoundUpTo8(m_bytes.size())); }

void CPerfBlockWriter::Begin(LONGLONG perfTime, LONGLONG perfFreq)
{
    m_bytes.clear();
    m_objects = 0;
    m_objectOpen = false;
    m_perfTime = perfTime;
    m_perfFreq = perfFreq;

    PERF_DATA_BLOCK header{};
    std::memcpy(header.Signature, u"PERF", sizeof header.Signature);
    header.LittleEndian = 1;
    header.Version = kPerfDataVersion;
    header.Revision = kPerfDataRevision;
    header.HeaderLength = RoundUpTo8(sizeof header);
    header.DefaultObject = -1;
    header.PerfTime.QuadPart = perfTime;
    header.PerfFreq.QuadPart = perfFreq;
    // Whole seconds and the remainder are scaled apart, so that perfTime is not multiplied by ten
    // million in full and overflows far later. With perfTime 25 and perfFreq 10: 2 * 10,000,000 +
    // 5 * 10,000,000 / 10 = 25,000,000. Without a positive frequency the field stays 0.
    if (perfFreq > 0)
        header.PerfTime100nSec.QuadPart =
            perfTime / perfFreq * 10'000'000 + perfTime % perfFreq * 10'000'000 / perfFreq;
    Store(Append(header.HeaderLength), header);
}

void CPerfBlockWriter::SetSystemTime(const SYSTEMTIME& time)
{
    // Patches the header in place, so it belongs after Begin, which would wipe an earlier time.
    Store(offsetof(PERF_DATA_BLOCK, SystemTime), time);
}

void CPerfBlockWriter::SetSystemTimeToNow()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    SetSystemTime(SystemTimeAt(now));
}

void CPerfBlockWriter::SetSystemTimeAt(const timespec& when) { SetSystemTime(SystemTimeAt(when)); }

void CPerfBlockWriter::BeginObject(DWORD objectTitleIndex, std::span<const PerfCounterSpec> counters)
{
    if (m_objectOpen)
        EndObject();
    // m_objects counts closed objects, so zero means this is the block's first; it replaces the -1
    // that Begin stored.
    if (m_objects == 0)
        Store(offsetof(PERF_DATA_BLOCK, DefaultObject), static_cast<LONG>(objectTitleIndex));
    m_objectOpen = true;
    m_objectOffset = m_bytes.size();
    m_instances = 0;

    PERF_OBJECT_TYPE object{};
    object.HeaderLength = sizeof object;
    object.DefinitionLength = sizeof object + counters.size() * sizeof(PERF_COUNTER_DEFINITION);
    object.ObjectNameTitleIndex = objectTitleIndex;
    object.DetailLevel = PERF_DETAIL_NOVICE;
    object.NumCounters = counters.size();
    object.PerfTime.QuadPart = m_perfTime;
    object.PerfFreq.QuadPart = m_perfFreq;
    Store(Append(sizeof object), object);

    m_counters.clear();
    // Values start after the counter block's own 4-byte length. Sizes 4, 8, 4 get offsets 4, 8 and
    // 16; the end at 20 is rounded up to a block length of 24.
    DWORD offset = sizeof(PERF_COUNTER_BLOCK);
    for (const PerfCounterSpec& counter : counters) {
        if (counter.size == 8)
            offset = RoundUpTo8(offset);
        PERF_COUNTER_DEFINITION definition{};
        definition.ByteLength = sizeof definition;
        definition.CounterNameTitleIndex = counter.titleIndex;
        definition.DetailLevel = PERF_DETAIL_NOVICE;
        definition.CounterType = counter.type;
        definition.CounterSize = counter.size;
        definition.CounterOffset = offset;
        Store(Append(sizeof definition), definition);
        m_counters.push_back({counter.size, offset});
        offset += counter.size;
    }
    m_counterBlockLength = RoundUpTo8(offset);
    PadTo8();
}

DWORD CPerfBlockWriter::StoreName(std::string_view utf8Name, size_t offset)
{
    size_t units = 0;
    const auto put = [&](char16_t unit) { Store(offset + 2 * units++, unit); };
    for (size_t i = 0; i < utf8Name.size();) {
        const char32_t code = DecodeUtf8(utf8Name, i);
        if (code < 0x10000) {
            put(static_cast<char16_t>(code));
        } else {
            // Beyond 0xFFFF a character takes a surrogate pair: U+1F600 leaves 0xF600, which
            // splits into D83D and DE00.
            put(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            put(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        }
    }
    put(u'\0');
    const DWORD nameLength = 2 * units;
    // Gives back what the worst-case reservation did not use: a two-byte "é" reserved 6 bytes and
    // needs 4. The padding that follows is not part of the returned length.
    m_bytes.resize(offset + nameLength);
    PadTo8();
    return nameLength;
}

void CPerfBlockWriter::AddInstance(std::string_view utf8Name, DWORD parentObjectTitleIndex,
                                   DWORD parentObjectInstance, std::span<const ULONGLONG> values)
{
    const size_t instanceOffset = m_bytes.size();
    PERF_INSTANCE_DEFINITION instance{};
    instance.ParentObjectTitleIndex = parentObjectTitleIndex;
    instance.ParentObjectInstance = parentObjectInstance;
    instance.UniqueID = PERF_NO_UNIQUE_ID;
    instance.NameOffset = sizeof instance;
    Store(Append(sizeof instance), instance);

    // A UTF-8 name never needs more UTF-16 units than it has bytes, plus the terminator.
    const size_t nameOffset = Append(2 * (utf8Name.size() + 1));
    // NameLength and ByteLength wait until the name is stored and padded, since only then is the
    // start of the counter block known.
    Store(instanceOffset + offsetof(PERF_INSTANCE_DEFINITION, NameLength), StoreName(utf8Name, nameOffset));
    Store(instanceOffset + offsetof(PERF_INSTANCE_DEFINITION, ByteLength),
          static_cast<DWORD>(m_bytes.size() - instanceOffset));

    const size_t blockOffset = Append(m_counterBlockLength);
    Store(blockOffset, PERF_COUNTER_BLOCK{m_counterBlockLength});
    // Surplus values are ignored; counters left over keep the zeros from Append.
    for (size_t i = 0; i < m_counters.size() && i < values.size(); ++i) {
        if (m_counters[i].size == 8)
            Store(blockOffset + m_counters[i].offset, values[i]);
        else
            Store(blockOffset + m_counters[i].offset, static_cast<DWORD>(values[i]));
    }
    ++m_instances;
}

void CPerfBlockWriter::EndObject()
{
    // Makes a second call harmless, so an object is not counted twice.
    if (!m_objectOpen)
        return;
    Store(m_objectOffset + offsetof(PERF_OBJECT_TYPE, TotalByteLength),
          static_cast<DWORD>(m_bytes.size() - m_objectOffset));
    Store(m_objectOffset + offsetof(PERF_OBJECT_TYPE, NumInstances), m_instances);
    m_objectOpen = false;
    ++m_objects;
}

std::span<const BYTE> CPerfBlockWriter::Finish()
{
    // Must precede the totals: closing the last object still raises m_objects.
    EndObject();
    Store(offsetof(PERF_DATA_BLOCK, TotalByteLength), static_cast<DWORD>(m_bytes.size()));
    Store(offsetof(PERF_DATA_BLOCK, NumObjectTypes), m_objects);
    return Bytes();
}
