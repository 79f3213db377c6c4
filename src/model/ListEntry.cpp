#include "model/ListEntry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "model/BaseList.h"
#include "model/ListView.h"
#include "model/ProcessOps.h"
#include "platform/Process.h"
#include "platform/ProcessDetails.h"

namespace {

// a / b rounded to the nearest integer, halves up; b > 0. Never overflows.
ULONGLONG RoundedQuotient(ULONGLONG a, ULONGLONG b)
{
    return a / b + (a % b + b / 2) / b;
}

// The nearest integer, halves away from zero.
int RoundToInt(double x)
{
    return static_cast<int>(x >= 0 ? std::floor(x + 0.5) : std::ceil(x - 0.5));
}

const char* PriorityText(DWORD priorityClass)
{
    switch (priorityClass) {
    case NORMAL_PRIORITY_CLASS:
        return "Normal Priority";
    case IDLE_PRIORITY_CLASS:
        return "Idle Priority";
    case HIGH_PRIORITY_CLASS:
        return "High Priority";
    case REALTIME_PRIORITY_CLASS:
        return "Realtime Priority";
    default:
        return "";
    }
}

// A part of a tooltip after " - "; an empty part is left out.
void AppendPart(std::string& tip, const std::string& part)
{
    if (part.empty())
        return;
    if (!tip.empty())
        tip += " - ";
    tip += part;
}

}  // namespace

CListEntry::CListEntry(CBaseList* owner, std::string label, DWORD id, std::string imagePath)
    : m_imagePath(std::move(imagePath)), m_owner(owner), m_id(id), m_label(std::move(label))
{
}

CListEntry::~CListEntry()
{
    if (m_icon)
        DestroyIcon(m_icon);
}

CListView* CListEntry::View() const
{
    return m_owner ? m_owner->GetView() : nullptr;
}

void CListEntry::SetIcon(HICON icon)
{
    if (m_icon && m_icon != icon)
        DestroyIcon(m_icon);
    m_icon = icon;
}

void CListEntry::SetWindow(HWND window)
{
    const CListView* view = View();
    m_window = view && window == view->GetMainWindow() ? HWND() : window;
}

void CListEntry::MarkStale(BOOL stale)
{
    if (!stale)
        return;
    m_window = HWND();
    m_stale = TRUE;
}

void CListEntry::StartReadings(double processorTime, LONGLONG sampleTime)
{
    m_previousTime = processorTime;
    m_currentTime = processorTime;
    m_previousSampleTime = sampleTime;
    m_currentSampleTime = sampleTime;
    m_baseline = true;
}

void CListEntry::TakeReading(double processorTime, ULONGLONG workingSet, LONGLONG sampleTime)
{
    m_previousTime = m_currentTime;
    m_currentTime = processorTime;
    m_previousSampleTime = m_currentSampleTime;
    m_currentSampleTime = sampleTime;
    m_workingSet = workingSet;
}

bool CListEntry::IsDueForReading(LONGLONG sampleTime) const
{
    const LONGLONG since = sampleTime - m_currentSampleTime;
    return m_baseline || sampleTime <= 0 || m_currentSampleTime <= 0 || since < 0 || since >= kShortestInterval;
}

CTimeSpan CListEntry::GetDuration() const
{
    constexpr LONGLONG kUnitsPerSecond = 10'000'000;
    if (m_startTime <= 0 || m_currentSampleTime < m_startTime)
        return {};
    return CTimeSpan::FromSeconds((m_currentSampleTime - m_startTime) / kUnitsPerSecond);
}

void CListEntry::Update()
{
    m_previousCpu = m_cpu;
    m_previousMemory = m_memory;
    UpdateProcessor();
    m_memory = MemoryShare();
    m_memoryHistory.Push(m_memory);
    m_memoryHighWater = std::max(m_memoryHighWater, m_previousMemory);
}

// Only a measured share enters the ring of the averaged mode and can raise the high-water mark;
// a baseline shows 0 % (or, averaged, what the measured shares before it give).
void CListEntry::UpdateProcessor()
{
    const double share = MeasuredShare();
    m_baseline = false;
    m_hasShare = share >= 0;
    DWORD cpu = 0;
    if (m_hasShare) {
        cpu = ProcessorShare(share);
        if (share <= 100.0)
            m_exactCpu = share;
        m_samples[static_cast<size_t>(m_samplePosition)] = cpu;
        m_samplePosition = (m_samplePosition + 1) % kSampleCount;
    } else {
        m_exactCpu = 0;
    }
    if (m_owner && m_owner->GetProgressive())
        cpu = AverageOfSamples();
    m_cpu = cpu;
    if (m_hasShare)
        m_cpuHighWater = std::max(m_cpuHighWater, cpu);
    m_cpuHistory.Push(cpu);
}

// The change of the reading over the time that really passed between its two snapshots, in
// percent of all the machine's processors; negative for a baseline, for snapshots without a
// time, or for an interval that is not positive (a clock that went back).
double CListEntry::MeasuredShare() const
{
    const LONGLONG interval = m_currentSampleTime - m_previousSampleTime;
    if (m_baseline || m_previousSampleTime <= 0 || interval <= 0)
        return -1;
    const double difference = std::fabs(m_currentTime - m_previousTime);
    const int processors = m_owner ? std::max(1, m_owner->GetProcessorCount()) : 1;
    const double share = difference / (static_cast<double>(interval) * processors) * 100.0;
    return std::isfinite(share) ? share : -1;
}

// A share above the whole machine cannot be true: the previous percentage stays.
DWORD CListEntry::ProcessorShare(double exact) const
{
    return exact > 100.0 ? m_previousCpu : static_cast<DWORD>(RoundToInt(exact));
}

DWORD CListEntry::AverageOfSamples() const
{
    const ULONGLONG sum = std::accumulate(m_samples.begin(), m_samples.end(), ULONGLONG{0});
    return static_cast<DWORD>(RoundedQuotient(sum, kSampleCount));
}

// The idle row shows the share of the page file still free, every other row its working set's
// share of physical memory. Figures that give no share from 0 to 100 keep the previous one.
DWORD CListEntry::MemoryShare() const
{
    const MEMORYSTATUS status = m_owner ? m_owner->MemoryStatus() : MEMORYSTATUS{};
    double share = -1;
    if (m_label == kFreeResourcesLabel) {
        if (status.dwTotalPageFile > 0) {
            const auto used = static_cast<float>(
                (static_cast<double>(status.dwTotalPageFile) - static_cast<double>(status.dwAvailPageFile)) /
                static_cast<double>(status.dwTotalPageFile));
            share = 100.0 - std::trunc(used * 100.0f);
        }
    } else if (status.dwTotalPhys > 0) {
        share = static_cast<double>(m_workingSet) / static_cast<double>(status.dwTotalPhys) * 100.0;
    }
    if (!(share > -0.5 && share < 100.5))
        return m_previousMemory;
    return static_cast<DWORD>(RoundToInt(share));
}

BOOL CListEntry::CheckAlarm()
{
    if (m_alarmSet && m_cpu >= m_alarmThreshold)
        m_alarmFired = TRUE;
    return m_alarmFired;
}

bool CListEntry::TakeNewFiring()
{
    if (!m_alarmFired || m_firingTold)
        return false;
    m_firingTold = true;
    return true;
}

bool CListEntry::WithProcess(const std::function<void(HANDLE)>& act)
{
    if (m_stale || !m_process.NamesProcess())
        return false;
    if (m_process.WithProcess(act))
        return true;
    MarkStale(TRUE);
    return false;
}

std::string CListEntry::GetNameTip()
{
    // A remote machine's processes cannot be asked: no class is named for them.
    if (IsLocalProcess())
        WithProcess([this](HANDLE process) { m_priorityClass = ::GetPriorityClass(process); });
    char head[32];
    std::snprintf(head, sizeof head, "[%lu] ", static_cast<unsigned long>(m_id));
    std::string tip = head + m_label;
    for (const char* part : {PriorityText(m_priorityClass), m_hung ? "Not Responding" : "", IsEnding() ? "Ending" : ""})
        AppendPart(tip, part);
    return tip;
}

std::string CListEntry::GetNameTipDetails()
{
    if (m_id == 0 || !m_owner || !m_owner->IsProcessList())
        return {};
    std::optional<std::time_t> started;
    if (m_owner->IsRemote()) {
        ReadRemoteDetails();
        started = m_remoteStart;
    } else {
        ReadLocalDetails();
        // Never read from the row's own process: nothing is known of it for sure.
        if (m_userName.empty() && m_commandLine.empty())
            return {};
        started = StartedAt(m_startTime);
    }
    std::string who = m_userName;
    if (started)
        AppendPart(who, "Started " + LocalDateTime(*started));
    if (m_commandLine.empty())
        return who;
    return who.empty() ? m_commandLine : who + "\n" + m_commandLine;
}

void CListEntry::ReadLocalDetails()
{
    WithProcess([this](HANDLE process) {
        ProcessDetails details = ReadProcessDetails(process);
        // Empty when the process went while it was read: the last ones read stay.
        if (!details.owner.empty() || !details.commandLine.empty()) {
            m_userName = std::move(details.owner);
            m_commandLine = std::move(details.commandLine);
        }
    });
}

// The machine gives the parts of the row's own process only (its identifier and start); once it
// has forgotten them (the process left) the last ones given stay.
void CListEntry::ReadRemoteDetails()
{
    std::optional<ProcessDetails> details = m_owner->RemoteDetails(m_id, m_startTime);
    if (!details)
        return;
    if (!details->owner.empty() || !details->commandLine.empty()) {
        m_userName = std::move(details->owner);
        m_commandLine = std::move(details->commandLine);
    }
    if (details->started)
        m_remoteStart = details->started;
}

std::string CListEntry::GetMemoryTip()
{
    // A remote machine's figures are those of its last snapshot.
    const bool remote = m_owner && m_owner->IsRemote();
    ULONGLONG kilobytes = 0;
    if (m_label == kFreeResourcesLabel) {
        const MEMORYSTATUS status = m_owner ? m_owner->CurrentMemoryStatus() : MEMORYSTATUS{};
        if (status.dwTotalPageFile >= status.dwAvailPageFile)
            kilobytes = (status.dwTotalPageFile - status.dwAvailPageFile) >> 10;
    } else {
        ULONGLONG bytes = m_workingSet;
        ULONGLONG live = 0;
        // The figure is read by identifier: it is the row's process's only if that process was
        // still the one after the read too.
        if (!remote && WithProcess([&](HANDLE) { live = GetProcessOps()->GetWorkingSet(m_id); }) &&
            WithProcess([](HANDLE) {}))
            bytes = live;
        kilobytes = bytes >> 10;
        // Threads have no working set of their own, nor has a process that could not be read.
        if (bytes > 0 && m_owner && m_owner->IsProcessList())
            return FormatKilobytes(kilobytes) + " - Working Set " + FormatSize(bytes);
    }
    return FormatKilobytes(kilobytes);
}

std::string CListEntry::FormatKilobytes(ULONGLONG kilobytes)
{
    char text[48];
    if (kilobytes <= 10000)
        std::snprintf(text, sizeof text, "%lluKb", static_cast<unsigned long long>(kilobytes));
    else
        std::snprintf(text, sizeof text, "%4.2fMb", static_cast<double>(kilobytes) / 1024.0);
    return text;
}

std::string CListEntry::FormatSize(ULONGLONG bytes)
{
    static constexpr const char* kUnits[] = {"KB", "MB", "GB"};
    double value = static_cast<double>(bytes) / 1024.0;
    std::size_t unit = 0;
    // Chosen by the figure as shown: 1023.96 KB shows as "1.0 MB", not "1024.0 KB".
    while (unit + 1 < std::size(kUnits) && std::round(value * 10.0) >= 1024.0 * 10.0) {
        value /= 1024.0;
        ++unit;
    }
    char text[48];
    std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
    return text;
}

bool CListEntry::IsLocalProcess() const
{
    return m_owner && m_owner->IsProcessList() && !m_owner->IsRemote();
}

BOOL CListEntry::CalcLayout()
{
    CListView* view = View();
    return view ? view->CalcLayout(*this) : FALSE;
}

RECT CListEntry::GetRect(int part)
{
    CListView* view = View();
    return view ? view->GetRect(*this, part) : RECT{};
}

void CListEntry::Draw(CDC* dc, BOOL full)
{
    if (CListView* view = View())
        view->DrawEntry(dc, *this, full);
}

void CListEntry::Select()
{
    if (m_selected)
        return;
    m_selected = TRUE;
    if (CListView* view = View())
        view->Invalidate(FALSE);
}

void CListEntry::Deselect()
{
    if (!m_selected)
        return;
    m_selected = FALSE;
    if (CListView* view = View())
        view->Invalidate(FALSE);
}
