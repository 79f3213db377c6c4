// Arbitrary text as a process's stat line, read for its state and start by the responsiveness
// check: a line that parses has its name in parentheses and the state just after the last ')'.
#include <cstdint>
#include <string_view>

#include "platform/ProcessState.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<StatRunState> run = ParseStatRunState(text);
    if (!run)
        return 0;
    const std::size_t close = text.rfind(')');
    if (close == std::string_view::npos || text.find('(') > close || close + 2 >= text.size() ||
        run->state != text[close + 2])
        __builtin_trap();
    return 0;
}
