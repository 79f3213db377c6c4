// A population of processes for measuring: N sleeping processes with T threads each, and B that
// spin. It leads a process group of its own, says "ready N" on stdout once every process runs,
// and removes them all when it ends: after the given seconds, on SIGTERM or SIGINT, or, through
// each child's parent-death signal, when it is killed itself.
//
//   loadgen [--procs N] [--threads T] [--spin B] [--seconds S]
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Options {
    int procs = 100;
    int threads = 1;  // threads per sleeping process, its main thread included
    int spin = 0;
    int seconds = 60;
};

volatile sig_atomic_t g_stop = 0;

void OnStop(int) { g_stop = 1; }

Options Parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (flag == "--procs")
            o.procs = value;
        else if (flag == "--threads")
            o.threads = value < 1 ? 1 : value;
        else if (flag == "--spin")
            o.spin = value;
        else if (flag == "--seconds")
            o.seconds = value;
    }
    return o;
}

void* Sleep(void*)
{
    for (;;)
        pause();
    return nullptr;
}

// Writes one byte to started once its threads run, so "ready" means the whole population is there.
[[noreturn]] void RunChild(const Options& o, bool spinning, pid_t parent, int started)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(0);
    const char one = 1;
    if (spinning) {
        (void)!write(started, &one, 1);
        volatile unsigned long sink = 0;
        for (;;)
            sink = sink + 1;
    }
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 64 * 1024);
    for (int t = 1; t < o.threads; ++t) {
        pthread_t thread;
        pthread_create(&thread, &attr, Sleep, nullptr);
    }
    (void)!write(started, &one, 1);
    Sleep(nullptr);
    _exit(0);
}

}  // namespace

int main(int argc, char** argv)
{
    const Options o = Parse(argc, argv);
    setpgid(0, 0);
    std::signal(SIGTERM, OnStop);
    std::signal(SIGINT, OnStop);
    std::signal(SIGALRM, OnStop);
    const pid_t self = getpid();
    int started[2];
    if (pipe(started) != 0)
        return 1;
    std::vector<pid_t> children;
    for (int i = 0; i < o.procs + o.spin && !g_stop; ++i) {
        const pid_t pid = fork();
        if (pid == 0)
            RunChild(o, i >= o.procs, self, started[1]);
        if (pid > 0)
            children.push_back(pid);
    }
    char byte;
    for (size_t i = 0; i < children.size() && !g_stop; ++i)
        (void)!read(started[0], &byte, 1);
    std::printf("ready %zu\n", children.size());
    std::fflush(stdout);
    alarm(static_cast<unsigned>(o.seconds));
    while (!g_stop)
        pause();
    for (pid_t pid : children)
        kill(pid, SIGKILL);
    for (pid_t pid : children)
        waitpid(pid, nullptr, 0);
    return 0;
}
