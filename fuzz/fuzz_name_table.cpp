// An arbitrary "Last Counter" (the first two bytes, so the index stays of a size a machine
// could have) and arbitrary "Counter 009" bytes (the rest), then the names resolved from them.
#include <cstdint>
#include <cstring>
#include <string>

#include "perf/PerfData.h"
#include "support/FakePerfRegistry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const DWORD lastCounter = data[0] | (data[1] << 8);
    const std::string table(reinterpret_cast<const char*>(data + 2), size - 2);
    fake_perf::FakePerfRegistry machine;
    OverrideMachineValueForTesting(fake_perf::kPerflib, "Last Counter", fake_perf::Dword(lastCounter));
    SetPerformanceSourceForTesting([&table](const std::string& valueName, BYTE* out, DWORD* length) {
        if (valueName != "Counter 009")
            return ERROR_FILE_NOT_FOUND;
        const auto needed = static_cast<DWORD>(table.size());
        if (out && *length >= needed)
            std::memcpy(out, table.data(), needed);
        const LONG result = !out || *length >= needed ? ERROR_SUCCESS : ERROR_MORE_DATA;
        *length = needed;
        return result;
    });
    CPerfData reader;
    reader.ConnectLocal();
    return 0;
}
