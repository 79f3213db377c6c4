// A top-level X11 window for the tests (support/PingingWindow.h): its pid, the ping protocol and
// two icon sizes.
// Options: --hidden (never mapped), --no-ping (no _NET_WM_PING in WM_PROTOCOLS), --no-pid (no
// _NET_WM_PID), --claim PID (_NET_WM_PID names that process instead),
// --structure-mask (answers with StructureNotifyMask, as Qt does, instead of the substructure masks).
// Says "window <id>" once the server has everything, then answers until it is killed.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/PingingWindow.h"

int main(int argc, char** argv)
{
    PingingWindowOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        options.mapped = options.mapped && option != "--hidden";
        options.ping = options.ping && option != "--no-ping";
        options.pid = options.pid && option != "--no-pid";
        if (option == "--claim" && i + 1 < argc)
            options.claimedPid = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        if (option == "--structure-mask")
            options.answerMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    }
    return RunPingingWindow(options, [](xcb_window_t window) {
        std::printf("window %u\n", window);
        std::fflush(stdout);
    });
}
