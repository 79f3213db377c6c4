/*
 * Fills the list with the threads of one process and works out the machine load beside them.
 * SetOwner records which process to follow, and Refresh does nothing until one is set.
 * FirstInstance takes the snapshot; the idle process is then looked up in that same data, so
 * UpdateMachineLoad has to come after RefreshFromSnapshot.
 */
#include "model/ThreadList.h"

#include <cstdio>

#include "res/Images.h"

CThreadList::CThreadList(CListView* view, CLocalMachine& machine) : CBaseList(view, machine) {}

CThreadList::~CThreadList() = default;

void CThreadList::SetOwner(CListEntry* process)
{
    DeleteAllEntries();
    m_hasOwner = process != nullptr;
    m_ownerId = process ? process->GetId() : 0;
    m_ownerStart = process ? process->GetStartTime() : 0;
    m_icon = process ? process->GetIcon() : nullptr;
    m_title = process ? process->GetLabel() : std::string();
}

void CThreadList::Refresh(BOOL autoClear)
{
    if (!m_hasOwner)
        return;
    RefreshFromSnapshot();
    UpdateMachineLoad();
    if (autoClear)
        ClearStale(nullptr);
}

// The thread query runs first because it takes the snapshot that FindProcessInstance then
// searches. The start time must match too: a new process that reuses the identifier has another
// start time, so its threads are refused.
BOOL CThreadList::FirstInstance(PerfInstance& record)
{
    if (!m_reader.GetFirstThreadOfProcess(m_ownerId, record))
        return FALSE;
    PerfInstance process;
    return m_reader.FindProcessInstance(m_ownerId, process) && process.startTime == m_ownerStart;
}

// 100 minus the idle process's share of the previous refresh, from readings kept as its row in
// the process list keeps them.
void CThreadList::UpdateMachineLoad()
{
    PerfInstance idle;
    if (!m_reader.FindProcessInstance(0, idle))
        return;
    if (!m_idle) {
        m_idle = std::make_unique<CListEntry>(this, CListEntry::kFreeResourcesLabel, 0, std::string());
        m_idle->StartReadings(idle.processorTime, m_sampleTime);
    }
    // Read before the new reading is taken below. An idle share of 97 gives a load of 3; without a
    // share yet the load is 0.
    m_machineLoad = m_idle->HasShare() ? 100 - static_cast<int>(m_idle->GetCpu()) : 0;
    if (!m_idle->IsDueForReading(m_sampleTime))
        return;
    m_idle->TakeReading(idle.processorTime, 0, m_sampleTime);
    m_idle->Update();
}

void CThreadList::RestartMeasurement()
{
    CBaseList::RestartMeasurement();
    if (m_idle)
        m_idle->RestartMeasurement();
}

CListEntry* CThreadList::CreateEntry(const PerfInstance& record, std::string imagePath)
{
    // Even a full 32-bit identifier needs only 11 bytes with its prefix and zero. Identifier 26
    // gives 0x001a.
    char label[16];
    std::snprintf(label, sizeof label, "0x%04x", static_cast<unsigned>(record.id));
    auto* entry = new CListEntry(this, label, record.id, std::move(imagePath));
    entry->SetIcon(LoadEntryIcon(record.id));
    return entry;
}

// A growing outline from the view's centre to the whole view.
void CThreadList::AnimateIn() { AnimateOutline(TRUE); }

HICON CThreadList::LoadEntryIcon(DWORD) { return LoadResourceIcon(IDI_THREAD); }
