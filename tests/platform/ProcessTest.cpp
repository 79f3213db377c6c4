/*
 * Exercises the process calls against real children: opening, rights, termination, priority
 * classes and long-lived handles. The tests wait for a child's "ready" line before touching it,
 * then compare what the handle calls report with what the kernel's own calls say. The scheduling
 * tests need root and are skipped without it, since they lower nice values and set real-time
 * policies.
 */
#include <cerrno>
#include <dirent.h>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Process.h"
#include "support/ChildProcess.h"

namespace {

// Reads the thread identifiers from the process's task directory, skipping the dot entries because
// std::stoi would throw on them. If the directory cannot be opened the list is empty, which the
// caller's size check then catches.
std::vector<pid_t> ThreadsOf(pid_t process)
{
    std::vector<pid_t> threads;
    const std::string path = "/proc/" + std::to_string(process) + "/task";
    DIR* tasks = opendir(path.c_str());
    if (!tasks)
        return threads;
    while (const dirent* entry = readdir(tasks))
        if (entry->d_name[0] != '.')
            threads.push_back(static_cast<pid_t>(std::stoi(entry->d_name)));
    closedir(tasks);
    return threads;
}

// A child with three threads besides its main one.
struct ThreadedChild {
    ChildProcess child{"child"};
    ThreadedChild()
    {
        // A constructor cannot use the ASSERT macros, because they return a value, so a failed
        // handshake is recorded and the test goes on. The "threads" reply has to be read before
        // anyone lists the threads, or the list could be taken too early.
        EXPECT_EQ(child.ReadLine(), "ready");
        child.Send("threads 3");
        EXPECT_EQ(child.ReadLine(), "threads");
    }
};

bool IsRoot()
{
    return geteuid() == 0;
}

}  // namespace

TEST(Process, OpenFailsForIdentifierZeroAndVanishedProcesses)
{
    EXPECT_EQ(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, 0), nullptr);
    ChildProcess child("child");
    ASSERT_EQ(child.ReadLine(), "ready");
    const DWORD pid = static_cast<DWORD>(child.Pid());
    child.Stop();
    // Once the child is gone, the kind of access asked for makes no difference: a null handle
    // comes back for each mask.
    for (DWORD access : {PROCESS_QUERY_INFORMATION, PROCESS_QUERY_INFORMATION | PROCESS_VM_READ,
                         PROCESS_SET_INFORMATION, PROCESS_TERMINATE})
        EXPECT_EQ(OpenProcess(access, FALSE, pid), nullptr) << access;
    EXPECT_FALSE(CloseHandle(nullptr));
}

TEST(Process, HandleStaysWithItsProcessAfterItEnds)
{
    ChildProcess child("child");
    ASSERT_EQ(child.ReadLine(), "ready");
    HANDLE handle = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_SET_INFORMATION, FALSE,
                                static_cast<DWORD>(child.Pid()));
    ASSERT_NE(handle, nullptr);
    EXPECT_NE(GetPriorityClass(handle), 0u);
    child.Stop();
    // The handle was opened with both rights and worked a moment ago, so these two failures can
    // only come from the process having ended. The handle itself remains valid and still has to be
    // closed.
    EXPECT_EQ(GetPriorityClass(handle), 0u) << "a reaped process reads as failure, not as its successor";
    EXPECT_FALSE(SetPriorityClass(handle, NORMAL_PRIORITY_CLASS));
    EXPECT_TRUE(CloseHandle(handle));
}

TEST(Process, CallsNeedTheRightsTheHandleWasOpenedWith)
{
    ChildProcess child("child");
    ASSERT_EQ(child.ReadLine(), "ready");
    HANDLE queryOnly = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, static_cast<DWORD>(child.Pid()));
    ASSERT_NE(queryOnly, nullptr);
    EXPECT_FALSE(TerminateProcess(queryOnly, 1));
    EXPECT_FALSE(SetPriorityClass(queryOnly, IDLE_PRIORITY_CLASS));
    CloseHandle(queryOnly);
    HANDLE setOnly = OpenProcess(PROCESS_SET_INFORMATION, FALSE, static_cast<DWORD>(child.Pid()));
    EXPECT_EQ(GetPriorityClass(setOnly), 0u);
    // This handle does have the right to set, so the refusal is about the value and not about
    // access.
    EXPECT_FALSE(SetPriorityClass(setOnly, 0x12345)) << "not a priority class";
    CloseHandle(setOnly);
}

TEST(Process, TerminateKillsTheProcess)
{
    ChildProcess child("child");
    ASSERT_EQ(child.ReadLine(), "ready");
    HANDLE handle = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(child.Pid()));
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(TerminateProcess(handle, 7));
    CloseHandle(handle);
    // The exit code 7 given to TerminateProcess does not reach the parent: the wait status reports
    // death by SIGKILL.
    const int status = child.Reap();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

TEST(Process, ReadsSchedulingAsPriorityClasses)
{
    if (!IsRoot())
        GTEST_SKIP() << "setting negative nice values and real-time policies needs root";
    ChildProcess child("child");
    ASSERT_EQ(child.ReadLine(), "ready");
    const pid_t pid = child.Pid();
    HANDLE handle = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, static_cast<DWORD>(pid));
    // The rows give both ends of the nice range for the classes: 19 to 15 is idle, 14 to 5 below
    // normal, 4 to -4 normal, -5 to -9 above normal, and -10 to -20 high. A boundary moved by one
    // fails a row.
    struct Case {
        int nice;
        DWORD expected;
    } cases[] = {{19, IDLE_PRIORITY_CLASS},          {15, IDLE_PRIORITY_CLASS},
                 {14, BELOW_NORMAL_PRIORITY_CLASS},  {5, BELOW_NORMAL_PRIORITY_CLASS},
                 {4, NORMAL_PRIORITY_CLASS},         {0, NORMAL_PRIORITY_CLASS},
                 {-4, NORMAL_PRIORITY_CLASS},        {-5, ABOVE_NORMAL_PRIORITY_CLASS},
                 {-9, ABOVE_NORMAL_PRIORITY_CLASS},  {-10, HIGH_PRIORITY_CLASS},
                 {-20, HIGH_PRIORITY_CLASS}};
    for (const Case& c : cases) {
        ASSERT_EQ(setpriority(PRIO_PROCESS, static_cast<id_t>(pid), c.nice), 0);
        EXPECT_EQ(GetPriorityClass(handle), c.expected) << "nice " << c.nice;
    }
    // The loop leaves the child at nice -20, which alone would read as high. Getting idle here
    // shows that the policy outweighs the nice value.
    sched_param none{};
    ASSERT_EQ(sched_setscheduler(pid, SCHED_IDLE, &none), 0);
    EXPECT_EQ(GetPriorityClass(handle), IDLE_PRIORITY_CLASS) << "SCHED_IDLE at nice -20";
    sched_param fifo{};
    // SCHED_FIFO rejects priority 0, so the lowest valid one is used.
    fifo.sched_priority = 1;
    ASSERT_EQ(sched_setscheduler(pid, SCHED_FIFO, &fifo), 0);
    EXPECT_EQ(GetPriorityClass(handle), REALTIME_PRIORITY_CLASS) << "SCHED_FIFO";
    CloseHandle(handle);
}

TEST(Process, SettingAClassReachesEveryThread)
{
    if (!IsRoot())
        GTEST_SKIP() << "raising priority needs root";
    ThreadedChild threaded;
    const pid_t pid = threaded.child.Pid();
    const std::vector<pid_t> threads = ThreadsOf(pid);
    // Three extra threads and the main one make four. With fewer, the checks below could pass
    // without covering a secondary thread.
    ASSERT_EQ(threads.size(), 4u);
    HANDLE handle = OpenProcess(PROCESS_SET_INFORMATION | PROCESS_QUERY_INFORMATION, FALSE,
                                static_cast<DWORD>(pid));
    // The order of the rows matters: normal comes after real-time, so the last row also proves
    // that threads leave SCHED_RR, and after high, so nice has to return from -10 to 0.
    struct Case {
        DWORD priorityClass;
        int policy;
        int nice;  // checked under SCHED_OTHER only
    } cases[] = {{IDLE_PRIORITY_CLASS, SCHED_OTHER, 19},
                 {HIGH_PRIORITY_CLASS, SCHED_OTHER, -10},
                 {REALTIME_PRIORITY_CLASS, SCHED_RR, 0},
                 {NORMAL_PRIORITY_CLASS, SCHED_OTHER, 0}};
    for (const Case& c : cases) {
        ASSERT_TRUE(SetPriorityClass(handle, c.priorityClass)) << c.priorityClass;
        EXPECT_EQ(GetPriorityClass(handle), c.priorityClass);
        // Linux keeps policy and nice value per thread, so the class read through the handle does
        // not prove that the other threads changed. Each one is asked directly.
        for (pid_t thread : threads) {
            EXPECT_EQ(sched_getscheduler(thread), c.policy) << "thread " << thread;
            if (c.policy == SCHED_RR) {
                sched_param param{};
                sched_getparam(thread, &param);
                EXPECT_EQ(param.sched_priority, 1);
            } else {
                EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(thread)), c.nice) << "thread " << thread;
            }
        }
    }
    CloseHandle(handle);
}

TEST(Process, LastingHandlesLeaveTheDescriptorsSelectCanWatch)
{
    ChildProcess child("child");
    ASSERT_EQ(child.ReadLine(), "ready");
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    HANDLE handle = OpenLastingProcess(PROCESS_QUERY_INFORMATION, static_cast<DWORD>(child.Pid()));
    // A select() set covers descriptors 0 to 1023, and this expects 512 more above them. A hard
    // limit of 1200, for example, is below 1536, so no handle is given and the test ends there.
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < 1024 + 512) {
        EXPECT_EQ(handle, nullptr) << "no room above select()'s descriptors: none is kept";
        return;
    }
    ASSERT_NE(handle, nullptr);
    // 1024 is the first descriptor number outside a select() set.
    EXPECT_GE(ProcessHandlePidfd(handle), 1024);
    EXPECT_NE(GetPriorityClass(handle), 0u) << "a handle like any other";
    EXPECT_TRUE(CloseHandle(handle));
}
