#include "platform/PcpTaskLedger.h"

#include <algorithm>
#include <string_view>

#include "platform/ProcessDetails.h"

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
    m_known.clear();
    m_times.clear();
}

template <class Map> void CPcpTaskLedger::ForgetUnseen(Map& map)
{
    std::erase_if(map, [this](const auto& entry) { return entry.second.fetch != m_fetch; });
}

void CPcpTaskLedger::Shape(std::vector<PcpTask> tasks, bool threadMode, const DetailsSource& details,
                           PcpSample& sample)
{
    ++m_fetch;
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
    LearnProcesses(sample, details);
    ForgetUnseen(m_known);
    ForgetUnseen(m_times);
}

ULONGLONG CPcpTaskLedger::ProcessTime(const PcpTask& process, const PcpTask* firstThread, const PcpTask* endThread)
{
    ProcessTimes& times = m_times[process.pid];
    if (times.fetch == 0 || times.startMs != process.startMs) {
        times = ProcessTimes{};
        times.startMs = process.startMs;
    }
    times.fetch = m_fetch;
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

void CPcpTaskLedger::LearnProcesses(PcpSample& sample, const DetailsSource& details)
{
    sample.details.clear();
    std::vector<DWORD> asked;
    for (const PcpTask& process : sample.processes) {
        const auto found = m_known.find(process.pid);
        const bool known = found != m_known.end() && found->second.startMs == process.startMs &&
                           found->second.comm == process.name;
        if (!known)
            m_known.insert_or_assign(process.pid, KnownProcess{process.startMs, process.name, process.name, 0, 0});
        if (!known || (found->second.unanswered > 0 && found->second.unanswered < kArgumentTries))
            asked.push_back(process.pid);
    }
    // An agent gives each pid once; a pid given twice (the processes lie in pid order) is asked
    // about once.
    asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
    std::unordered_map<DWORD, Answer> answers;
    if (!asked.empty() && details)
        answers = details(asked);
    for (const DWORD pid : asked) {
        KnownProcess& known = m_known.at(pid);
        if (Learn(pid, known, answers, sample))
            ++known.unanswered;
        else
            known.unanswered = 0;
    }
    for (PcpTask& process : sample.processes) {
        KnownProcess& known = m_known.at(process.pid);
        known.fetch = m_fetch;
        process.name = known.name;
    }
}

// Takes what the answers say of the process into the sample's details and its name; true when
// they gave no arguments for it.
bool CPcpTaskLedger::Learn(DWORD pid, KnownProcess& known, const std::unordered_map<DWORD, Answer>& answers,
                           PcpSample& sample)
{
    const auto found = answers.find(pid);
    const Answer* answer = found != answers.end() ? &found->second : nullptr;
    if (answer && answer->startMs && *answer->startMs != known.startMs)
        answer = nullptr;  // a later process's
    const bool hasArguments = answer && answer->arguments && !answer->arguments->empty();
    // A new lifetime's details replace the last one's even when nothing came for it yet; a retry
    // that brought nothing leaves what was learnt before.
    if (!hasArguments && known.unanswered > 0)
        return true;
    PcpDetails learnt{pid, known.startMs, answer ? answer->owner.value_or("") : "", ""};
    if (hasArguments && *answer->arguments != "(" + known.comm + ")")
        learnt.commandLine = ShownCommandLine(*answer->arguments);
    if (hasArguments && known.comm.size() == kKernelNameCut)
        known.name = CompleteFromArguments(*answer->arguments, known.comm);
    sample.details.push_back(std::move(learnt));
    return !hasArguments;
}
