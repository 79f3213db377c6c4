// An arbitrary "Last Counter" (the first two bytes, so the index stays of a size a machine
// could have) and arbitrary "Counter 009" bytes (the rest), then the names resolved from them.
#include <cstdint>
#include <string>

#include "perf/PerfData.h"
#include "support/FakeMachine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const DWORD lastCounter = data[0] | (data[1] << 8);
    const std::string table(reinterpret_cast<const char*>(data + 2), size - 2);
    fake_perf::FakeMachine machine;
    machine.SetValue(fake_perf::kPerflib, "Last Counter", fake_perf::Dword(lastCounter));
    machine.ServeNameTable(table);
    CPerfData reader(machine);
    reader.ConnectLocal();
    return 0;
}
