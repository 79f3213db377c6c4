#include "platform/PcpTaskLedger.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr size_t kKernelNameCut = 15;  // longest name the kernel keeps for a task

// The first argument's base name, when it is the longer form of the cut name; else the cut name.
std::string CompleteFromArguments(std::string_view arguments, const std::string& comm)
{
    std::string_view first = arguments.substr(0, std::min(arguments.find(' '), arguments.size()));
    first.remove_prefix(std::min(first.rfind('/') + 1, first.size()));
    return first.size() > comm.size() && first.starts_with(comm) ? std::string(first) : comm;
}

}  // namespace

void CPcpTaskLedger::Reset()
{
    names_.clear();
    times_.clear();
}

template <class Map> void CPcpTaskLedger::ForgetUnseen(Map& map)
{
    std::erase_if(map, [this](const auto& entry) { return entry.second.fetch != fetch_; });
}

void CPcpTaskLedger::Shape(std::vector<PcpTask> tasks, bool threadMode, const ArgumentSource& arguments,
                           PcpSample& sample)
{
    ++fetch_;
    // By process, its own instance first, then its threads in ascending order.
    std::sort(tasks.begin(), tasks.end(), [](const PcpTask& a, const PcpTask& b) {
        if (a.tgid != b.tgid)
            return a.tgid < b.tgid;
        return (a.pid == a.tgid) != (b.pid == b.tgid) ? a.pid == a.tgid : a.pid < b.pid;
    });
    sample.processes.clear();
    sample.threads.clear();
    sample.hasThreads = threadMode;
    for (size_t i = 0; i < tasks.size();) {
        size_t end = i + 1;
        while (end < tasks.size() && tasks[end].tgid == tasks[i].tgid)
            ++end;
        if (tasks[i].pid == tasks[i].tgid) {  // threads whose process is missing are left out
            PcpTask process = tasks[i];
            if (threadMode) {
                process.timeMs = ProcessTime(tasks[i], &tasks[i], &tasks[end - 1] + 1);
                sample.threads.insert(sample.threads.end(), tasks.begin() + i, tasks.begin() + end);
            }
            sample.processes.push_back(std::move(process));
        }
        i = end;
    }
    CompleteNames(sample.processes, arguments);
    ForgetUnseen(names_);
    ForgetUnseen(times_);
}

ULONGLONG CPcpTaskLedger::ProcessTime(const PcpTask& process, const PcpTask* firstThread, const PcpTask* endThread)
{
    ProcessTimes& times = times_[process.pid];
    if (times.fetch == 0 || times.startMs != process.startMs) {
        times = ProcessTimes{};
        times.startMs = process.startMs;
    }
    times.fetch = fetch_;
    std::unordered_map<DWORD, ULONGLONG> now;
    ULONGLONG live = 0;
    for (const PcpTask* thread = firstThread; thread != endThread; ++thread) {
        now[thread->pid] = thread->timeMs;
        live += thread->timeMs;
    }
    for (const auto& [tid, lastMs] : times.threadMs) {
        if (!now.contains(tid))
            times.endedMs += lastMs;
    }
    times.threadMs = std::move(now);
    return times.endedMs + live;
}

void CPcpTaskLedger::CompleteNames(std::vector<PcpTask>& processes, const ArgumentSource& arguments)
{
    std::vector<DWORD> asked;
    for (const PcpTask& process : processes) {
        if (process.name.size() != kKernelNameCut)
            continue;
        const auto found = names_.find(process.pid);
        const bool known = found != names_.end() && found->second.startMs == process.startMs &&
                           found->second.comm == process.name;
        if (!known)
            names_.insert_or_assign(process.pid, CompletedName{process.startMs, process.name, process.name, 0, 0});
        if (!known || (found->second.unanswered > 0 && found->second.unanswered < kArgumentTries))
            asked.push_back(process.pid);
    }
    std::unordered_map<DWORD, std::string> answers;
    if (!asked.empty() && arguments)
        answers = arguments(asked);
    for (const DWORD pid : asked) {
        CompletedName& entry = names_.at(pid);
        const auto answer = answers.find(pid);
        if (answer != answers.end() && !answer->second.empty()) {
            entry.name = CompleteFromArguments(answer->second, entry.comm);
            entry.unanswered = 0;
        } else {
            ++entry.unanswered;
        }
    }
    for (PcpTask& process : processes) {
        const auto found = process.name.size() == kKernelNameCut ? names_.find(process.pid) : names_.end();
        if (found == names_.end())
            continue;
        found->second.fetch = fetch_;
        process.name = found->second.name;
    }
}
