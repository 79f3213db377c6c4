/*
 * Turns the raw bytes of one performance block into plain structs that can be queried by title
 * index. ReadPerfBlock checks the block header, then hands each object a byte offset from the
 * start of the block. Within an object the counter definitions are read first, because they say
 * where each instance's values lie; the instances then follow one another through an offset that
 * each moves on. Failures travel up as strings, an empty one meaning success, and the first
 * failure ends the walk. Check the error before relying on the objects.
 */
#pragma once
// Reads a performance block back for checks: walks every offset as a strict consumer would,
// verifying each against the bytes and against the layout rules a producer must keep (lengths
// that add up, 8-byte alignment of objects and instances, terminated names), and collects the
// objects, counters and instances. The first rule broken is named in `error`.

#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "platform/PerfFormat.h"

// One counter definition, already checked: the size is 4 or 8 and the offset is a multiple of it.
struct ReadCounter {
    DWORD titleIndex;
    DWORD type;
    DWORD size;
    // Counted from the start of an instance's PERF_COUNTER_BLOCK, not from the start of the
    // performance block.
    DWORD offset;
};

struct ReadInstance {
    std::string name;  // UTF-8
    DWORD parentObjectTitleIndex;
    DWORD parentObjectInstance;
    // Runs parallel to the counters of the owning object; 4-byte counters are widened with zeros.
    std::vector<ULONGLONG> values;  // one per counter, in definition order
};

struct ReadObject {
    DWORD titleIndex = 0;
    LONGLONG perfTime = 0;
    LONGLONG perfFreq = 0;
    std::vector<ReadCounter> counters;
    std::vector<ReadInstance> instances;

    // The value of the counter with that title index; ~0 when the object has no such counter.
    ULONGLONG Value(const ReadInstance& instance, DWORD counterTitleIndex) const
    {
        // The position in counters is also the position in values, so the instance must come from
        // this same object. If a title index occurs twice, the first definition wins.
        for (size_t i = 0; i < counters.size(); ++i)
            if (counters[i].titleIndex == counterTitleIndex)
                return instance.values[i];
        return ~ULONGLONG{0};
    }
    // Names in block order, with duplicates kept.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const ReadInstance& instance : instances)
            names.push_back(instance.name);
        return names;
    }
};

struct ReadBlock {
    std::string error;  // empty when the block is well formed
    PERF_DATA_BLOCK header{};
    std::vector<ReadObject> objects;

    // The pointer leads into objects, so it lasts only while this block lives and that vector is
    // unchanged; null when no object has the index.
    const ReadObject* Object(DWORD titleIndex) const
    {
        for (const ReadObject& object : objects)
            if (object.titleIndex == titleIndex)
                return &object;
        return nullptr;
    }
};

namespace perf_block_reader {

// Subtracting only after offset is known to be within the bytes keeps the test from wrapping
// round. With 10 bytes, a 4-byte value at offset 8 fails because 2 < 4. Copying means the source
// address needs no alignment, and value is untouched on failure.
template <typename T> bool Load(std::span<const BYTE> bytes, size_t offset, T& value)
{
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T))
        return false;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return true;
}

// The first byte's high bits give the sequence length and each later byte carries six bits: 0x20AC
// becomes E2 82 AC.
inline void AppendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The name must fill NameLength exactly: its units, then one terminating zero.
inline bool ReadName(std::span<const BYTE> bytes, size_t offset, DWORD length, std::string& name)
{
    // The length is in bytes and includes the terminator, so an empty name has length 2 and "A"
    // has length 4.
    if (length < 2 || length % 2 != 0 || offset + length > bytes.size())
        return false;
    const size_t units = length / 2;
    for (size_t i = 0; i < units; ++i) {
        char16_t unit = 0;
        Load(bytes, offset + 2 * i, unit);
        // Rejects both a zero before the last unit and a last unit that isn't zero.
        if ((unit == 0) != (i == units - 1))
            return false;
        if (unit == 0)
            break;
        char32_t code = unit;
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units) {
            char16_t low = 0;
            Load(bytes, offset + 2 * (i + 1), low);
            if (low >= 0xDC00 && low < 0xE000) {
                // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600. The extra step of i skips the low half, which is already used.
                code = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        AppendUtf8(name, code);
    }
    return true;
}

inline std::string ReadCounters(std::span<const BYTE> bytes, size_t at, const PERF_OBJECT_TYPE& type,
                                ReadObject& object)
{
    if (type.HeaderLength != sizeof(PERF_OBJECT_TYPE) ||
        type.DefinitionLength != sizeof(PERF_OBJECT_TYPE) + type.NumCounters * sizeof(PERF_COUNTER_DEFINITION))
        return "object header or definition length";
    for (size_t c = 0, d = at + type.HeaderLength; c < type.NumCounters; ++c) {
        PERF_COUNTER_DEFINITION definition{};
        if (!Load(bytes, d, definition) || definition.ByteLength != sizeof definition)
            return "counter definition";
        // A counter may not overlap the length field that opens the counter block, hence the lower
        // bound on its offset.
        if ((definition.CounterSize != 4 && definition.CounterSize != 8) ||
            definition.CounterOffset < sizeof(PERF_COUNTER_BLOCK) ||
            definition.CounterOffset % definition.CounterSize != 0)
            return "counter size or alignment";
        object.counters.push_back({definition.CounterNameTitleIndex, definition.CounterType,
                                   definition.CounterSize, definition.CounterOffset});
        d += definition.ByteLength;
    }
    return {};
}

// Reads one definition with its name and the counter block right behind it. Only on success does
// at move to the next instance and the object gain an entry.
inline std::string ReadInstanceAt(std::span<const BYTE> bytes, size_t& at, size_t objectEnd, ReadObject& object)
{
    PERF_INSTANCE_DEFINITION definition{};
    if (at % 8 != 0 || !Load(bytes, at, definition) || at + definition.ByteLength > objectEnd)
        return "instance position";
    ReadInstance instance{{}, definition.ParentObjectTitleIndex, definition.ParentObjectInstance, {}};
    if (definition.NameOffset < sizeof definition ||
        definition.NameOffset + definition.NameLength > definition.ByteLength || definition.ByteLength % 8 != 0 ||
        !ReadName(bytes, at + definition.NameOffset, definition.NameLength, instance.name))
        return "instance name";
    const size_t block = at + definition.ByteLength;
    PERF_COUNTER_BLOCK counterBlock{};
    if (!Load(bytes, block, counterBlock) || counterBlock.ByteLength % 8 != 0 ||
        block + counterBlock.ByteLength > objectEnd)
        return "counter block length";
    for (const ReadCounter& counter : object.counters) {
        // Together with the check of the block against objectEnd, this keeps the copy below inside
        // the bytes.
        if (counter.offset + counter.size > counterBlock.ByteLength)
            return "counter outside its block";
        // Starting from zero matters: a 4-byte counter fills only the low half on a little-endian
        // machine.
        ULONGLONG value = 0;
        std::memcpy(&value, bytes.data() + block + counter.offset, counter.size);
        instance.values.push_back(value);
    }
    object.instances.push_back(std::move(instance));
    at = block + counterBlock.ByteLength;
    return {};
}

inline std::string ReadObjectAt(std::span<const BYTE> bytes, size_t at, ReadObject& object, size_t& next)
{
    PERF_OBJECT_TYPE type{};
    if (at % 8 != 0 || !Load(bytes, at, type) || type.TotalByteLength % 8 != 0 ||
        at + type.TotalByteLength > bytes.size())
        return "object position or length";
    object.titleIndex = type.ObjectNameTitleIndex;
    object.perfTime = type.PerfTime.QuadPart;
    object.perfFreq = type.PerfFreq.QuadPart;
    if (std::string error = ReadCounters(bytes, at, type, object); !error.empty())
        return error;
    const size_t end = at + type.TotalByteLength;
    size_t instance = at + type.DefinitionLength;
    for (LONG i = 0; i < type.NumInstances; ++i)
        if (std::string error = ReadInstanceAt(bytes, instance, end, object); !error.empty())
            return error;
    // The instances must use up the object exactly. With none, the object has to end right after
    // its definitions.
    if (instance != end)
        return "object length does not match its instances";
    next = end;
    return {};
}

}  // namespace perf_block_reader

inline ReadBlock ReadPerfBlock(std::span<const BYTE> bytes)
{
    using namespace perf_block_reader;
    ReadBlock block;
    PERF_DATA_BLOCK& header = block.header;
    // The header may be longer than the struct, since objects start at HeaderLength, but the total
    // length must match the bytes given exactly.
    if (!Load(bytes, 0, header) || std::memcmp(header.Signature, u"PERF", sizeof header.Signature) != 0 ||
        header.LittleEndian != 1 || header.TotalByteLength != bytes.size() ||
        header.HeaderLength < sizeof header || header.HeaderLength > bytes.size()) {
        block.error = "block header";
        return block;
    }
    size_t at = header.HeaderLength;
    // The offset goes in by value and comes back through next, which is set only on success. The
    // object is added before it is read, so after an error the last one may be partly filled.
    for (DWORD i = 0; i < header.NumObjectTypes && block.error.empty(); ++i)
        block.error = ReadObjectAt(bytes, at, block.objects.emplace_back(), at);
    if (block.error.empty() && at != bytes.size())
        block.error = "bytes after the last object";
    return block;
}
