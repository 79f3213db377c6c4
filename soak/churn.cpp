// The churn of a busy desktop, for the long run of the program: starts about RATE processes a
// second and ends each after a short life, so the program always sees processes come and go.
// Of the children some only wait, some run threads, some start another program in their place,
// some put up a window that answers pings, and a few put one up and then stop, so they answer
// nothing.
//
// Usage: vantrel_soak_churn [--rate N] [--seconds S]   (the windows go to $DISPLAY)
// Runs for S seconds (0: until SIGTERM or SIGINT), then ends every child it started by its id
// and reaps it; the children end with it (PR_SET_PDEATHSIG) if it is killed outright. At the end
// it prints "churn started N ended M windows W stopped P": M equals N when every child was reaped.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/PingingWindow.h"

namespace {

using Clock = std::chrono::steady_clock;

volatile std::sig_atomic_t stopRequested = 0;

enum class Kind { Waits, Threads, Execs, Window, StoppedWindow };

// Shares in a hundred starts.
constexpr struct {
    Kind kind;
    int share;
} kMix[] = {{Kind::Waits, 40}, {Kind::Threads, 25}, {Kind::Execs, 15}, {Kind::Window, 18}, {Kind::StoppedWindow, 2}};

[[noreturn]] void BeChild(Kind kind, std::mt19937& random, pid_t parent)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(0);
    switch (kind) {
    case Kind::Waits:
        prctl(PR_SET_NAME, "churn-waits");
        break;
    case Kind::Threads: {
        prctl(PR_SET_NAME, "churn-threads");
        const int count = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < count; ++i)
            std::thread([] { pause(); }).detach();
        break;
    }
    case Kind::Execs:
        execl("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr));
        break;
    case Kind::Window:
    case Kind::StoppedWindow: {
        prctl(PR_SET_NAME, kind == Kind::Window ? "churn-window" : "churn-stopped");
        const bool stop = kind == Kind::StoppedWindow;
        _exit(RunPingingWindow({}, [stop](xcb_window_t) {
            if (stop)
                raise(SIGSTOP);
        }));
    }
    }
    for (;;)
        pause();
}

Kind PickKind(std::mt19937& random)
{
    int roll = static_cast<int>(random() % 100);
    for (const auto& entry : kMix) {
        if (roll < entry.share)
            return entry.kind;
        roll -= entry.share;
    }
    return Kind::Waits;
}

struct Counts {
    long started = 0;
    long ended = 0;  // reaped
    long windows = 0;
    long stopped = 0;
};

class Generator {
public:
    explicit Generator(double rate) : m_interval(std::chrono::duration<double>(1.0 / rate)) {}

    void Run(Clock::time_point until, bool forever)
    {
        Clock::time_point next = Clock::now();
        while (!stopRequested && (forever || Clock::now() < until)) {
            if (Clock::now() >= next) {
                Start();
                next += std::chrono::duration_cast<Clock::duration>(m_interval);
            }
            EndExpired();
            Reap(WNOHANG);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EndAll();
    }

    const Counts& GetCounts() const { return m_counts; }

private:
    void Start()
    {
        const Kind kind = PickKind(m_random);
        const int lifeMs = 200 + static_cast<int>(m_random() % 2300);
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid == 0)
            BeChild(kind, m_random, parent);
        if (pid < 0)
            return;
        ++m_counts.started;
        m_counts.windows += kind == Kind::Window ? 1 : 0;
        m_counts.stopped += kind == Kind::StoppedWindow ? 1 : 0;
        m_alive[pid] = Clock::now() + std::chrono::milliseconds(lifeMs);
    }

    void EndExpired()
    {
        const Clock::time_point now = Clock::now();
        for (auto& [pid, end] : m_alive)
            if (end <= now && end != Clock::time_point::max()) {
                kill(pid, SIGKILL);
                end = Clock::time_point::max();  // ended, to be reaped
            }
    }

    // Every child that has ended; with flags 0, waits until none is left.
    void Reap(int flags)
    {
        for (;;) {
            const pid_t pid = waitpid(-1, nullptr, flags);
            if (pid <= 0)
                return;
            m_counts.ended += m_alive.erase(pid) ? 1 : 0;
        }
    }

    void EndAll()
    {
        for (const auto& [pid, end] : m_alive)
            kill(pid, SIGKILL);
        Reap(0);
    }

    std::chrono::duration<double> m_interval;
    std::mt19937 m_random{std::random_device{}()};
    std::map<pid_t, Clock::time_point> m_alive;  // children not yet reaped, by the end of their life
    Counts m_counts;
};

}  // namespace

int main(int argc, char** argv)
{
    double rate = 50;
    long seconds = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--rate")
            rate = std::atof(argv[i + 1]);
        else if (option == "--seconds")
            seconds = std::atol(argv[i + 1]);
    }
    if (rate <= 0)
        return 2;
    std::signal(SIGTERM, [](int) { stopRequested = 1; });
    std::signal(SIGINT, [](int) { stopRequested = 1; });
    Generator generator(rate);
    generator.Run(Clock::now() + std::chrono::seconds(seconds), seconds == 0);
    const Counts& counts = generator.GetCounts();
    std::printf("churn started %ld ended %ld windows %ld stopped %ld\n", counts.started, counts.ended, counts.windows,
                counts.stopped);
    return counts.started == counts.ended ? 0 : 1;
}
