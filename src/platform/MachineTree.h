#pragma once
// The small configuration tree every machine the registry serves has (platform/Registry.h):
// the perflib key ("Last Counter", "Version"), its "009" subkey ("Counters", the English name
// table) and the session manager's "Environment" key ("NUMBER_OF_PROCESSORS").
//
// Paths are lower case, components joined by one '\', "" for the root; value names are lower
// case too. Nothing here reads the machine but the name table, which is the same everywhere.

#include <optional>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;

struct RegValue {
    DWORD type = REG_NONE;
    std::string bytes;
};

namespace machine_tree {

inline constexpr std::string_view kPerflibKey = "software\\microsoft\\windows nt\\currentversion\\perflib";
inline constexpr std::string_view kPerflibEnglishKey = "software\\microsoft\\windows nt\\currentversion\\perflib\\009";
inline constexpr std::string_view kEnvironmentKey = "system\\currentcontrolset\\control\\session manager\\environment";

// Whether the path is a key of the tree: one of its keys or a key above one.
bool HasKey(std::string_view path);

// The value of the tree at this path and name; "NUMBER_OF_PROCESSORS" is the given count, and
// missing without one. nullopt for any value the tree does not hold.
std::optional<RegValue> Value(std::string_view path, std::string_view name, std::optional<int> processors);

// Whether ancestor is the path or a key above it ("" is above every path).
bool IsSameOrAncestor(std::string_view ancestor, std::string_view path);

RegValue DwordValue(DWORD value);

}  // namespace machine_tree
