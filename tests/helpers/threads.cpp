// A process for the tests to find: starts the number of extra threads given as its argument,
// writes "ready" when they all run, and ends, with them, when its standard input closes.
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    const int extra = argc > 1 ? std::atoi(argv[1]) : 0;
    std::promise<void> stop;
    std::shared_future<void> stopped = stop.get_future().share();
    std::vector<std::thread> threads;
    for (int i = 0; i < extra; ++i)
        threads.emplace_back([stopped] { stopped.wait(); });
    std::puts("ready");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    stop.set_value();
    for (std::thread& thread : threads)
        thread.join();
    return 0;
}
