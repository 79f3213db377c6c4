#include "model/ProcessList.h"

#include <algorithm>
#include <span>

#include "model/ListView.h"
#include "model/ProcessOps.h"
#include "model/TaskIcon.h"
#include "platform/MachineSpec.h"
#include "platform/Process.h"
#include "platform/ProcessState.h"
#include "platform/System.h"
#include "res/Images.h"

namespace {

// Host names run to 64 characters on Linux; the terminating zero comes on top.
constexpr DWORD kComputerNameBuffer = 65;

std::string ComputerName()
{
    char name[kComputerNameBuffer] = "";
    DWORD size = sizeof name;
    return GetComputerNameA(name, &size) ? std::string(name) : std::string();
}

}  // namespace

CProcessList::CProcessList(CListView* view, CLocalMachine& machine) : CBaseList(view, machine)
{
    m_title = ComputerName();
    m_icon = LoadResourceIcon(IDI_COMPUTER);
}

CProcessList::~CProcessList()
{
    if (m_icon)
        DestroyIcon(m_icon);
}

void CProcessList::ConnectMachine(const std::string& machine)
{
    CBaseList::ConnectMachine(machine);
    const std::string name = GetMachineName();
    m_title = name.starts_with("\\\\") ? name.substr(2) : name;
}

std::string CProcessList::GetTitle() const
{
    return IsRemote() ? WithHostName(m_title, GetMachineStatus().hostName) : m_title;
}

void CProcessList::ConnectLocal()
{
    CBaseList::ConnectLocal();
    m_title = ComputerName();
}

void CProcessList::Refresh(BOOL autoClear)
{
    m_liveIdentities.clear();
    RefreshFromSnapshot();
    if (autoClear)
        ClearStale(nullptr);
}

std::string CProcessList::ImagePathOf(DWORD id)
{
    return IsRemote() ? std::string() : GetProcessOps()->GetImagePath(id);
}

CListEntry* CProcessList::CreateEntry(const PerfInstance& record, std::string imagePath)
{
    const HWND window = IsRemote() ? HWND() : GetProcessOps()->FindProcessWindow(record.id);
    auto* entry = new CListEntry(this, record.id == 0 ? CListEntry::kFreeResourcesLabel : record.name, record.id,
                                 std::move(imagePath));
    entry->SetStartTime(record.startTime);
    entry->SetWindow(window);
    entry->SetIcon(LoadEntryIcon(record.id));
    return entry;
}

ULONGLONG CProcessList::WorkingSetOf(const CListEntry& entry, const PerfInstance& record)
{
    return IsRemote() ? record.workingSet : GetProcessOps()->GetWorkingSet(entry.GetId());
}

// The idle row's share is read before its update: the machine load is one refresh late, and 0
// until that share has been measured.
void CProcessList::NoteInstance(CListEntry& entry, const PerfInstance& record)
{
    m_liveIdentities.push_back({record.id, record.startTime});
    entry.SetSnapshotPosition(record.position);
    // A new row, or one a restarted process has taken over, holds on to its process from now on.
    if (!IsRemote() && record.id != 0 && !entry.StandsFor(record.id, record.startTime))
        entry.SetProcess(CProcessIdentity(record.id, record.startTime));
    if (entry.GetId() == 0)
        m_machineLoad = entry.HasShare() ? 100 - static_cast<int>(entry.GetCpu()) : 0;
    else if (entry.Label() != record.name)
        Reidentify(entry, record);
}

// The ended process's window went with it; the new process is asked for its own.
void CProcessList::TakenOver(CListEntry& entry, const PerfInstance& record)
{
    if (!IsRemote())
        entry.SetWindow(GetProcessOps()->FindProcessWindow(record.id));
}

// A process keeps its identifier and start time when it starts another program or renames
// itself, so its row is found again; the row must then not go on showing the old name, nor the
// old program's path, window and icon, over the figures of the new one.
void CProcessList::Reidentify(CListEntry& entry, const PerfInstance& record)
{
    const ProcessOps* ops = GetProcessOps();
    entry.SetLabel(record.name);
    entry.SetPath(ImagePathOf(record.id));
    if (!entry.IsStale())
        entry.SetWindow(ops->FindProcessWindow(record.id));
    entry.SetIcon(LoadEntryIcon(record.id));
}

// Rows are found by identity: a row that an ended process left on a reused identifier must not
// stand in for the live one.
void CProcessList::CheckResponding()
{
    if (IsRemote())
        return;
    m_respondingIndex.Build(Entries(), true, false, 0);
    const ProcessOps* ops = GetProcessOps();
    std::vector<CListEntry*> rows;
    std::vector<size_t> firstWindows;  // where each row's windows start in windows
    std::vector<HWND> windows;
    for (const LiveIdentity& live : m_liveIdentities) {
        CListEntry* entry = m_respondingIndex.FindById(live.id, live.startTime);
        if (!entry)
            continue;
        // A process can close the window it was found with and live on (a splash screen, a
        // dialog); the row then watches the windows it has now.
        const std::vector<HWND> own = ops->FindWindowsToAsk(live.id);
        entry->SetWindow(own.empty() ? HWND() : own.front());
        if (own.empty())
            continue;
        rows.push_back(entry);
        firstWindows.push_back(windows.size());
        windows.insert(windows.end(), own.begin(), own.end());
    }
    firstWindows.push_back(windows.size());
    const std::vector<WindowAnswer> answers = ProbeWindows(windows, static_cast<UINT>(m_responsivenessTimeout));
    for (size_t i = 0; i < rows.size(); ++i)
        JudgeResponding(
            *rows[i],
            ProcessAnswer(std::span(answers).subspan(firstWindows[i], firstWindows[i + 1] - firstWindows[i])));
}

// One window that answers is a process that answers; one still asked keeps the verdict open.
WindowAnswer CProcessList::ProcessAnswer(std::span<const WindowAnswer> windows)
{
    for (WindowAnswer verdict :
         {WindowAnswer::Answering, WindowAnswer::Pending, WindowAnswer::NotAnswering, WindowAnswer::NoPingProtocol})
        if (std::find(windows.begin(), windows.end(), verdict) != windows.end())
            return verdict;
    return WindowAnswer::Gone;
}

void CProcessList::JudgeResponding(CListEntry& entry, WindowAnswer answer)
{
    if (answer == WindowAnswer::Gone)
        return;
    // A stopped process answers nothing, whether or not its window could be asked.
    if (IsProcessStopped(entry.GetId(), entry.GetStartTime()))
        entry.SetHung(TRUE);
    else if (answer != WindowAnswer::Pending)
        entry.SetHung(answer == WindowAnswer::NotAnswering);
}

void CProcessList::SetShowUnresponsive(BOOL on)
{
    m_showUnresponsive = on;
    m_responsivenessTimeout = on ? 1000 : 5000;
}

void CProcessList::ClearStale(CListEntry* only) { ClearStaleEntries(only); }

// An outline shrinking from the whole view to its centre.
void CProcessList::AnimateIn() { AnimateOutline(FALSE); }

void CProcessList::Kill(CListEntry* entry)
{
    if (entry && !IsRemote())
        m_ending.Ask(*entry);
}

void CProcessList::KillAtOnce(CListEntry* entry)
{
    if (entry && !IsRemote())
        CEndingProcesses::KillAtOnce(*entry);
}

int CProcessList::PriorityMenuPosition(long priorityClass)
{
    switch (priorityClass) {
    case NORMAL_PRIORITY_CLASS: return 1;
    case HIGH_PRIORITY_CLASS: return 2;
    case REALTIME_PRIORITY_CLASS: return 3;
    default: return 0;
    }
}

CListEntry* CProcessList::TrackContextMenu(int x, int y)
{
    CListView* view = GetView();
    if (!view)
        return nullptr;
    return TrackEntryMenu(HitTest(view->ScreenToClient(POINT{x, y}), 2), x, y);
}

CListEntry* CProcessList::TrackEntryMenu(CListEntry* entry, int x, int y)
{
    CListView* view = GetView();
    if (!view || !entry)
        return nullptr;
    long priority = -1;
    if (!IsRemote())
        entry->WithProcess([&](HANDLE process) { priority = static_cast<long>(GetPriorityClass(process)); });
    view->TrackRowMenu(*entry, POINT{x, y}, IsRemote() ? -1 : PriorityMenuPosition(priority));
    return entry;
}

HICON CProcessList::LoadEntryIcon(DWORD id)
{
    if (IsRemote())
        return LoadResourceIcon(IDI_PROCESS);
    VARIANT mask;
    VARIANT colour;
    VariantInit(&mask);
    VariantInit(&colour);
    if (GetProcessOps()->GetIconArrays(id, &mask, &colour)) {
        CTaskIcon taskIcon;
        return taskIcon.IconFromArrays(&mask, &colour);
    }
    VariantClear(&mask);
    VariantClear(&colour);
    return LoadResourceIcon(IDI_PROCESS);
}
