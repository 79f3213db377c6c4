// Arbitrary text typed as a machine's name: trimmed, parsed and stripped of its passwords as the
// program does before anything is looked up or stored. What is stored must say to libpcp's own
// parser everything the typed text says except the password, and must hold no password; a name
// let through must be one libpcp takes. Of an attribute given more than once, which value libpcp
// takes depends on the state of its hash table, so only that it is there is compared.
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>

#include "platform/MachineSpec.h"
#include "support/LibpcpHostStrings.h"

namespace {

// How often each attribute libpcp knows is given, by its key.
std::map<unsigned, int> KeyCounts(const std::string& name)
{
    std::map<unsigned, int> counts;
    const size_t question = name.find('?');
    if (question == std::string::npos)
        return counts;
    std::string section = name.substr(question + 1);
    section = section.substr(0, section.find('/'));
    size_t start = 0;
    while (start <= section.size()) {
        const size_t end = std::min(section.find('&', start), section.size());
        std::string attribute = section.substr(start, end - start);
        attribute = attribute.substr(0, attribute.rfind('='));
        attribute = attribute.substr(0, 31);
        if (const int key = __pmLookupAttrKey(attribute.c_str(), attribute.size() + 1); key > 0)
            ++counts[static_cast<unsigned>(key)];
        start = end + 1;
    }
    return counts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string typed(reinterpret_cast<const char*>(data), size);
    if (typed.find('\0') != std::string::npos)
        return 0;  // text from the box never holds one, and libpcp would stop there
    const std::string name(TrimMachineName(typed));
    const std::string stored = WithoutCredentials(name);
    if (WithoutCredentials(stored) != stored)
        __builtin_trap();  // stripping twice changes nothing
    MachineSpec parsed;
    if (!ParseMachineSpec(name, parsed))
        return 0;
    const LibpcpView before = LibpcpReading(name);
    const LibpcpView after = LibpcpReading(stored);
    if (!before.parsed || !after.parsed || after.hosts != before.hosts)
        __builtin_trap();
    auto expected = before.attributes;
    expected.erase(LibpcpPasswordKey());
    auto seen = after.attributes;
    for (const auto& [key, count] : KeyCounts(name)) {
        if (count > 1 && expected.contains(key) && seen.contains(key))
            expected[key] = seen[key] = "(given more than once)";
    }
    if (seen != expected)
        __builtin_trap();
    MachineSpec storedParsed;
    if (!ParseMachineSpec(stored, storedParsed) || storedParsed.hasPassword || storedParsed.host != parsed.host)
        __builtin_trap();
    return 0;
}
