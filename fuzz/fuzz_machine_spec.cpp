// Arbitrary text typed as a machine's name: trimmed, parsed and stripped of its passwords as the
// program does before anything is looked up or stored. What is stored must say to libpcp's own
// parser everything the typed text says except the password, and must hold no password; a name
// let through must be one libpcp takes.
#include <cstdint>
#include <string>

#include "platform/MachineSpec.h"
#include "support/LibpcpHostSpec.h"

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
    if (after.attributes != expected)
        __builtin_trap();
    MachineSpec storedParsed;
    if (!ParseMachineSpec(stored, storedParsed) || storedParsed.hasPassword || storedParsed.host != parsed.host)
        __builtin_trap();
    return 0;
}
