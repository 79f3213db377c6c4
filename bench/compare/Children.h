#pragma once
// The processes the comparison starts and how it reads them from outside: a loadgen population,
// programs with an environment of their own (on a display, with a home of their own), terminal
// programs on a terminal of their own whose output bursts are counted as frames, and their
// processor time and memory from /proc. Every process is ended by its identifier.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace compare {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to);
std::string OwnFolder();

// Starts argv with exactly the environment given; its output goes to outFd, or nowhere with -1.
// The child ends with this program if this program is killed.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int outFd = -1);
// Ends a child this program started: SIGTERM, then SIGKILL after five seconds; reaps it.
void End(pid_t pid);

// The text of /proc/<pid>/<name>, at most size - 1 bytes of it; none when it cannot be read.
std::optional<std::string> ReadProcessFile(pid_t pid, const char* name, std::size_t size);
// Processor time a process has used so far (utime + stime of all its threads), in ms.
std::optional<double> ProcessCpuMs(pid_t pid);

struct Memory {
    double rssMb = 0;
    double pssMb = 0;
};
// From /proc/<pid>/smaps_rollup; nullopt once the process has gone.
std::optional<Memory> MemoryOf(pid_t pid);

// Processes in /proc now.
size_t ProcessCount();

// A temporary home with a private runtime folder, removed at destruction; Environment() gives a
// program a settings store and caches of its own there.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;
    std::vector<std::string> Environment(const std::string& display) const;

private:
    std::string m_path;
};

// A loadgen population (with spin of them spinning): started at construction (once it says
// "ready"), ended at destruction.
class LoadGen {
public:
    LoadGen(int procs, int threads, int spin = 0);
    ~LoadGen();
    LoadGen(const LoadGen&) = delete;
    LoadGen& operator=(const LoadGen&) = delete;
    bool Ready() const { return m_pid == 0 || m_ready; }

private:
    pid_t m_pid = 0;
    bool m_ready = false;
};

// A terminal program (htop, top) on a pseudo-terminal of 200 x 50 that this object reads. A frame
// is a burst of output with no pause of kFrameGapMs in it: a redraw of the screen.
class PtyProgram {
public:
    static constexpr int kFrameGapMs = 30;
    PtyProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env);
    ~PtyProgram();
    PtyProgram(const PtyProgram&) = delete;
    PtyProgram& operator=(const PtyProgram&) = delete;

    pid_t Pid() const { return m_pid; }
    // Frames that began in [from, to).
    int Frames(Clock::time_point from, Clock::time_point to) const;

private:
    void Read();

    pid_t m_pid = 0;
    int m_master = -1;
    std::thread m_reader;
    mutable std::mutex m_lock;
    std::vector<Clock::time_point> m_frames;  // when each frame began
};

}  // namespace compare
