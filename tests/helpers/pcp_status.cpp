// Connects to a collector through the program's remote source, as the program does, and writes
// the status it settles on ("answering", or the reason the status bar would show) once it is no
// longer connecting; ends when its standard input closes. The tests start it with a terminal of
// its own, to see that nothing is asked there.
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/PcpPerfSource.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    CPcpPerfSource source(argv[1]);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (source.Status().state == MachineState::kConnecting && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const MachineStatus status = source.Status();
    std::puts(status.state == MachineState::kAnswering ? "answering" : status.reason.c_str());
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
