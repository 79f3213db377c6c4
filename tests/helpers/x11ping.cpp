// Probes the window of one process on the display it is started on, for tests that take the X
// server away while a ping is out.
//
// Usage: vt_helper_x11ping PID TIMEOUT_MS   (DISPLAY set)
// Says "found" once the process's window is listed (or "none" after 10 s and ends), then on the
// line "ping" from stdin says "asking", probes the window every 50 ms with the time-out until
// the answer is known, and reports "answered N" (1 when it answered), "windows N" (whether a
// window walk still runs) and "again N" (a second probe: 1 unless the window is gone) before it
// ends.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "platform/Windows.h"

namespace {

struct Search {
    DWORD processId;
    HWND found;
};

BOOL NoteWindow(HWND window, LPARAM data)
{
    auto* search = reinterpret_cast<Search*>(data);
    if (GetWindowThreadProcessId(window, nullptr) != search->processId)
        return TRUE;
    search->found = window;
    return FALSE;
}

HWND WindowOf(DWORD processId)
{
    Search search{processId, {}};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!search.found && std::chrono::steady_clock::now() < deadline) {
        EnumWindows(NoteWindow, reinterpret_cast<LPARAM>(&search));
        if (!search.found)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return search.found;
}

WindowAnswer Verdict(HWND window, UINT timeoutMs)
{
    WindowAnswer answer = WindowAnswer::Pending;
    while ((answer = ProbeWindows({window}, timeoutMs).front()) == WindowAnswer::Pending)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return answer;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const auto processId = static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10));
    const auto timeoutMs = static_cast<UINT>(std::strtoul(argv[2], nullptr, 10));
    const HWND window = WindowOf(processId);
    std::cout << (window ? "found" : "none") << std::endl;
    if (!window)
        return 1;
    std::string line;
    if (!std::getline(std::cin, line) || line != "ping")
        return 1;
    std::cout << "asking" << std::endl;
    std::cout << "answered " << (Verdict(window, timeoutMs) == WindowAnswer::Answering) << std::endl;
    std::cout << "windows " << EnumWindows([](HWND, LPARAM) { return TRUE; }, 0) << std::endl;
    std::cout << "again " << (ProbeWindows({window}, timeoutMs).front() != WindowAnswer::Gone) << std::endl;
    return 0;
}
