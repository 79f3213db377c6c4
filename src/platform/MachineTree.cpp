/*
 * Answers key and value lookups of a small fixed configuration tree by comparing paths, with no
 * stored nodes.
 */
#include "platform/MachineTree.h"

#include <span>

#include "platform/PerfTitles.h"

namespace machine_tree {

namespace {

constexpr DWORD kPerflibVersion = 1;

}  // namespace

bool IsSameOrAncestor(std::string_view ancestor, std::string_view path)
{
    // The backslash test makes matches end at a whole key name, so "soft" is no ancestor of
    // "software".
    return ancestor.empty() || path == ancestor ||
        (path.size() > ancestor.size() && path.starts_with(ancestor) && path[ancestor.size()] == '\\');
}

bool HasKey(std::string_view path)
{
    // The asked path is the ancestor argument, so every key on the way down to these two exists,
    // the empty root included.
    return IsSameOrAncestor(path, kPerflibEnglishKey) || IsSameOrAncestor(path, kEnvironmentKey);
}

RegValue DwordValue(DWORD value)
{
    // The explicit length keeps zero bytes, which a plain C string would stop at.
    return RegValue{REG_DWORD, std::string(reinterpret_cast<const char*>(&value), sizeof value)};
}

std::optional<RegValue> Value(std::string_view path, std::string_view name, std::optional<int> processors)
{
    if (path == kPerflibKey && name == "last counter")
        return DwordValue(perf_title::kLast);
    if (path == kPerflibKey && name == "version")
        return DwordValue(kPerflibVersion);
    if (path == kPerflibEnglishKey && name == "counters") {
        const std::span<const BYTE> table = PerfNameTable();
        return RegValue{REG_MULTI_SZ, std::string(reinterpret_cast<const char*>(table.data()), table.size())};
    }
    // The text carries its terminator, so 8 processors give two bytes; without a count the value
    // is absent.
    if (path == kEnvironmentKey && name == "number_of_processors" && processors)
        return RegValue{REG_SZ, std::to_string(*processors) + '\0'};
    return std::nullopt;
}

}  // namespace machine_tree
