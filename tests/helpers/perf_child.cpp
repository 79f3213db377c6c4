// A child for the tests of the performance reader. Says "ready" on stdout once set up, then:
//   sleep       waits until it is ended;
//   spin        on each byte read from stdin burns 300 ms of processor time, then says "done";
//   threads N   starts N more threads that wait, then waits itself.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

double CpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

void Say(const char* text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    const char* mode = argc > 1 ? argv[1] : "sleep";
    std::vector<std::thread> threads;
    if (std::strcmp(mode, "threads") == 0) {
        const int n = argc > 2 ? std::atoi(argv[2]) : 1;
        for (int i = 0; i < n; ++i)
            threads.emplace_back([] { pause(); });
    }
    Say("ready\n");
    if (std::strcmp(mode, "spin") == 0) {
        char byte;
        while (read(STDIN_FILENO, &byte, 1) == 1) {
            volatile unsigned long sink = 0;
            const double until = CpuSeconds() + 0.3;
            while (CpuSeconds() < until)
                sink = sink + 1;
            Say("done\n");
        }
        return 0;
    }
    pause();
    return 0;
}
