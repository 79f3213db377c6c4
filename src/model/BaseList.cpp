#include "model/BaseList.h"

#include <QCollator>
#include <QString>

#include <algorithm>
#include <cstring>

#include "settings/Settings.h"
#include "model/AlarmSink.h"
#include "model/ListView.h"
#include "model/RowFilter.h"
#include "platform/Beep.h"

namespace {

constexpr const char* kOptions = "Options";
constexpr const char* kProgressiveKey = "Progressive Mode";
constexpr const char* kHiWatermarkKey = "Hi Watermark";
constexpr const char* kShowUnresponsiveKey = "Show Unresponsive";
constexpr const char* kShowMemoryKey = "Show Memory";
constexpr const char* kShowTasksKey = "Show Tasks";
constexpr const char* kSortDirectionKey = "Sort Direction";
constexpr const char* kSortTypeKey = "Sort Type";

struct ColourKey {
    const char* key;
    const char* defaultText;
};
constexpr ColourKey kColourKeys[kListColourCount] = {
    {colour_keys::kText, colour_keys::kTextDefault},
    {colour_keys::kActivityLo, colour_keys::kActivityLoDefault},
    {colour_keys::kActivityHi, colour_keys::kActivityHiDefault},
    {colour_keys::kMemoryLo, colour_keys::kMemoryLoDefault},
    {colour_keys::kMemoryHi, colour_keys::kMemoryHiDefault},
    {colour_keys::kHungLo, colour_keys::kHungLoDefault},
    {colour_keys::kHungHi, colour_keys::kHungHiDefault},
};

// The alarm's one beep per refresh.
constexpr DWORD kAlarmFrequency = 800;
constexpr DWORD kAlarmDurationMs = 50;

}  // namespace

CBaseList::CBaseList(CListView* view, CLocalMachine& machine) : m_machine(machine), m_reader(machine)
{
    m_reader.ConnectLocal();
    m_progressive = GetProfileInt(kOptions, kProgressiveKey, 0);
    m_hiWatermark = GetProfileInt(kOptions, kHiWatermarkKey, 1);
    m_showUnresponsive = GetProfileInt(kOptions, kShowUnresponsiveKey, 1);
    m_showMemory = GetProfileInt(kOptions, kShowMemoryKey, 1);
    m_showTasks = GetProfileInt(kOptions, kShowTasksKey, 1);
    LoadColours();
    // Whatever "Show Unresponsive" says: only setting the option changes the time-out.
    m_responsivenessTimeout = 5000;
    SetSortDirection(GetProfileInt(kOptions, kSortDirectionKey, 1));
    SetSortType(GetProfileInt(kOptions, kSortTypeKey, 2));
    ReadMemoryFigures();
    m_view = view;
}

CBaseList::~CBaseList()
{
    DeleteAllEntries();
}

void CBaseList::WriteOptions() const
{
    WriteProfileInt(kOptions, kProgressiveKey, m_progressive);
    WriteProfileInt(kOptions, kHiWatermarkKey, m_hiWatermark);
    WriteProfileInt(kOptions, kShowUnresponsiveKey, m_showUnresponsive);
    WriteProfileInt(kOptions, kShowMemoryKey, m_showMemory);
    WriteProfileInt(kOptions, kShowTasksKey, m_showTasks);
    WriteProfileInt(kOptions, kSortDirectionKey, m_sortDirection);
    WriteProfileInt(kOptions, kSortTypeKey, m_sortType);
}

void CBaseList::LoadColours()
{
    for (int i = 0; i < kListColourCount; ++i)
        m_colours[i] = ReadColour(kColourKeys[i].key, kColourKeys[i].defaultText);
}

void CBaseList::SetProgressive(BOOL on)
{
    m_progressive = on;
    if (m_view)
        m_view->RedrawWindow();
}

void CBaseList::SetHiWatermark(BOOL on)
{
    m_hiWatermark = on;
    if (m_view)
        m_view->RedrawWindow();
}

// A remote machine's figures come with its snapshot; without one the last ones stand.
void CBaseList::ReadMemoryFigures()
{
    if (!m_reader.IsRemote()) {
        m_memoryStatus = m_machine.MemoryStatus();
        return;
    }
    MEMORYSTATUS status{};
    if (m_reader.GetMemoryStatus(status))
        m_memoryStatus = status;
}

MEMORYSTATUS CBaseList::CurrentMemoryStatus() const
{
    return m_reader.IsRemote() ? m_memoryStatus : m_machine.MemoryStatus();
}

void CBaseList::ConnectMachine(const std::string& machine)
{
    DeleteAllEntries();
    m_reader.ConnectMachine(machine);
    m_memoryStatus = MEMORYSTATUS{};
    m_machineLoad = 0;
    if (m_view)
        m_view->RedrawWindow();
}

void CBaseList::ConnectLocal()
{
    DeleteAllEntries();
    m_reader.ConnectLocal();
    ReadMemoryFigures();
    m_machineLoad = 0;
    if (m_view)
        m_view->RedrawWindow();
}

// ---- Sorting

namespace {

// Names as people read them: the locale's order ignoring case, then with case among names that
// differ only in case.
int CompareLabels(const std::string& a, const std::string& b)
{
    static QCollator ignoringCase = [] {
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        return collator;
    }();
    static const QCollator withCase;
    const QString first = QString::fromStdString(a);
    const QString second = QString::fromStdString(b);
    const int order = ignoringCase.compare(first, second);
    return order != 0 ? order : withCase.compare(first, second);
}

// Rows order by the percentage their bar shows; equal percentages by the exact figure behind it.
template <class Primary, class Secondary> int CompareBy(Primary a, Primary b, Secondary exactA, Secondary exactB)
{
    if (a != b)
        return a < b ? -1 : 1;
    return exactA < exactB ? -1 : (exactB < exactA ? 1 : 0);
}

}  // namespace

bool CBaseList::SortsBefore(const CListEntry& a, const CListEntry& b) const
{
    int order = 0;
    switch (m_sortType) {
    case kSortById:
        order = CompareBy(a.GetId(), b.GetId(), 0, 0);
        break;
    case kSortByLabel:
        order = CompareLabels(a.Label(), b.Label());
        break;
    case kSortByCpu:
        order = CompareBy(a.GetCpu(), b.GetCpu(), a.GetExactCpu(), b.GetExactCpu());
        break;
    case kSortByMemory:
        order = CompareBy(a.GetMemory(), b.GetMemory(), a.GetWorkingSet(), b.GetWorkingSet());
        break;
    default:
        return false;
    }
    return m_sortDirection == 0 ? order < 0 : order > 0;
}

void CBaseList::Renumber()
{
    m_rows.clear();
    for (size_t i = 0; i < m_entries.size(); ++i) {
        m_entries[i]->SetListPosition(static_cast<int>(i));
        NumberRow(*m_entries[i]);
    }
}

void CBaseList::NumberRow(CListEntry& entry)
{
    if (m_filter && !m_filter->Shows(entry)) {
        entry.SetRowPosition(-1);
        return;
    }
    entry.SetRowPosition(GetRowCount());
    m_rows.push_back(&entry);
}

void CBaseList::SetRowFilter(const IRowFilter* filter)
{
    m_filter = filter;
    Renumber();
    if (m_view)
        m_view->Invalidate(FALSE);
}

int CBaseList::InsertSorted(CListEntry* entry)
{
    const auto at = std::find_if(m_entries.begin(), m_entries.end(),
                                 [&](const CListEntry* other) { return SortsBefore(*entry, *other); });
    const auto position = static_cast<int>(at - m_entries.begin());
    m_entries.insert(at, entry);
    Renumber();
    return position;
}

// A stable sort gives what inserting every row in its previous order after its equals gives.
void CBaseList::Resort()
{
    if (m_sortType >= kSortById && m_sortType <= kSortByMemory)
        std::stable_sort(m_entries.begin(), m_entries.end(),
                         [this](const CListEntry* a, const CListEntry* b) { return SortsBefore(*a, *b); });
    Renumber();
    // Invalidated only: a refresh ends in the view's own paint, so each refresh paints once.
    if (m_view)
        m_view->Invalidate(FALSE);
}

void CBaseList::SetSortType(int type)
{
    m_sortType = type;
    Resort();
}

void CBaseList::SetSortDirection(int direction)
{
    m_sortDirection = direction;
    Resort();
}

// ---- Removing rows

void CBaseList::DeleteEntry(CListEntry* entry)
{
    if (m_view)
        m_view->EntryLeaving(entry);
    delete entry;
}

void CBaseList::DeleteAllEntries()
{
    if (m_view) {
        for (CListEntry* entry : m_entries)
            m_view->EntryLeaving(entry);
    }
    m_rows.clear();
    m_newFirings.clear();
    for (CListEntry* entry : m_entries)
        delete entry;
    m_entries.clear();
}

void CBaseList::RemoveAllEntries()
{
    DeleteAllEntries();
    if (m_view)
        m_view->RedrawWindow();
}

void CBaseList::ClearStaleEntries(CListEntry* only)
{
    const int topRow = m_view ? m_view->GetTopRow() : 0;
    CListEntry* selected = m_view ? m_view->GetSelectedEntry() : nullptr;
    auto leaves = [only](const CListEntry* entry) { return entry->IsStale() && (!only || entry == only); };
    // The view hears of every leaving row while the list is still whole.
    for (CListEntry* entry : m_entries) {
        if (!leaves(entry) || !m_view)
            continue;
        if (entry == selected)
            m_view->SetSelectedEntry(nullptr);
        m_view->EntryLeaving(entry);
    }
    size_t kept = 0;
    for (CListEntry* entry : m_entries) {
        if (leaves(entry))
            delete entry;
        else
            m_entries[kept++] = entry;
    }
    m_entries.resize(kept);
    Renumber();
    if (m_view) {
        if (topRow >= GetCount())
            m_view->SetTopRow(GetCount());
        m_view->Invalidate(FALSE);
    }
}

// ---- The refresh

int CBaseList::Walk()
{
    if (m_records.empty())
        m_records.emplace_back();
    size_t count = 0;
    for (BOOL more = FirstInstance(m_records[0]); more; more = NextInstance(m_records[count])) {
        if (++count == m_records.size())
            m_records.emplace_back();
    }
    return static_cast<int>(count);
}

// Every instance is first matched by its identity alone, over the whole snapshot, so that a row
// taken over by path can only be one whose own process is gone: two live processes from the same
// executable never trade rows, whatever their order in the snapshot.
void CBaseList::RefreshFromSnapshot()
{
    const int countBefore = GetCount();
    const int records = Walk();
    m_sampleTime = m_reader.GetSnapshotTime();
    m_machineLoad = 0;
    m_alarmFired = false;
    m_currentIds.clear();
    // Threads have no memory of their own: the thread list's bars need no machine figures.
    if (IsProcessList())
        ReadMemoryFigures();
    m_index.Build(m_entries, MatchesStartTime(), IsProcessList(), static_cast<size_t>(records));
    m_refreshing = true;
    m_unmatched.clear();
    for (int r = 0; r < records; ++r) {
        m_currentIds.push_back(m_records[static_cast<size_t>(r)].id);
        MatchById(r);
    }
    for (int r : m_unmatched)
        MatchOthers(r);
    m_refreshing = false;
    MarkUnmetStale(countBefore);
    Resort();
    if (m_alarmFired)
        m_machine.Beep(kAlarmFrequency, kAlarmDurationMs);
    TellNewFirings();
}

// The rows are all still in the list: the refresh met them, and nothing has cleared them since.
void CBaseList::TellNewFirings()
{
    std::vector<CListEntry*> fired;
    fired.swap(m_newFirings);
    if (m_alarmSink)
        for (const CListEntry* entry : fired)
            m_alarmSink->AlarmFired(*entry);
}

void CBaseList::RestartMeasurement()
{
    m_reader.RequestFreshSnapshot();
    for (CListEntry* entry : m_entries)
        entry->RestartMeasurement();
}

void CBaseList::MatchById(int record)
{
    const PerfInstance& instance = m_records[static_cast<size_t>(record)];
    if (CListEntry* entry = m_index.FindById(instance.id, instance.startTime))
        RefreshEntry(*entry, instance);
    else
        m_unmatched.push_back(record);
}

// Rows made or taken over earlier in this pass count: instances that share an identity (the idle
// process's threads) share one row.
void CBaseList::MatchOthers(int record)
{
    const PerfInstance& instance = m_records[static_cast<size_t>(record)];
    CListEntry* entry = m_index.FindById(instance.id, instance.startTime);
    if (!entry) {
        std::string path = ImagePathOf(instance.id);
        CListEntry* previous = path.empty() ? nullptr : FindByPath(path);
        entry = previous ? TakeOver(*previous, instance) : Append(CreateEntry(instance, std::move(path)));
        if (!previous)
            entry->StartReadings(instance.processorTime, m_sampleTime);
    }
    RefreshEntry(*entry, instance);
}

// The row of an ended process goes on for the one started from the same executable, with its
// history and high-water marks. It stands for a live process again, and that process's
// processor time is measured from its own first reading, never against the old one's.
CListEntry* CBaseList::TakeOver(CListEntry& entry, const PerfInstance& record)
{
    entry.SetId(record.id);
    entry.SetStartTime(record.startTime);
    entry.Revive();
    entry.StartReadings(record.processorTime, m_sampleTime);
    TakenOver(entry, record);
    m_index.Add(entry.GetListPosition());
    return &entry;
}

CListEntry* CBaseList::Append(CListEntry* entry)
{
    entry->SetListPosition(GetCount());
    m_entries.push_back(entry);
    NumberRow(*entry);
    if (m_refreshing)
        m_index.Add(entry->GetListPosition());
    return entry;
}

void CBaseList::RefreshEntry(CListEntry& entry, const PerfInstance& record)
{
    if (entry.IsStale() && m_reader.IsRemote())
        entry.Revive();
    const bool reading = entry.IsDueForReading(m_sampleTime);
    if (reading)
        entry.TakeReading(record.processorTime, WorkingSetOf(entry, record), m_sampleTime);
    m_index.MarkMet(entry.GetListPosition());
    NoteInstance(entry, record);
    if (reading)
        entry.Update();
    // A fired alarm keeps its mark, but only an alarm still set sounds, and is told of.
    if (entry.CheckAlarm() && entry.IsAlarmSet()) {
        m_alarmFired = true;
        if (entry.TakeNewFiring())
            m_newFirings.push_back(&entry);
    }
}

void CBaseList::MarkUnmetStale(int countBefore)
{
    for (int position = countBefore - 1; position >= 0; --position) {
        if (!m_index.IsMet(position))
            m_entries[static_cast<size_t>(position)]->MarkStale(TRUE);
    }
}

CListEntry* CBaseList::FindFirstByPath(const std::string& path)
{
    if (path.empty())
        return nullptr;
    if (m_refreshing)
        return m_index.FindUnmetByPath(path);
    const auto found =
        std::find_if(m_entries.begin(), m_entries.end(), [&](const CListEntry* e) { return e->Path() == path; });
    return found == m_entries.end() ? nullptr : *found;
}

// ---- The display's operations

void CBaseList::AnimateOutline(BOOL grow)
{
    if (!m_view)
        return;
    const RECT client = m_view->GetClientRect();
    const POINT topLeft = m_view->ClientToScreen({client.left, client.top});
    const POINT bottomRight = m_view->ClientToScreen({client.right, client.bottom});
    const POINT centre = m_view->ClientToScreen({(client.right - client.left) / 2, (client.bottom - client.top) / 2});
    const RECT whole{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    const RECT point{centre.x, centre.y, centre.x, centre.y};
    constexpr int kFrameMs = 20;
    if (grow)
        m_view->AnimateRect(point, whole, kFrameMs, TRUE);
    else
        m_view->AnimateRect(whole, point, kFrameMs, FALSE);
}

void CBaseList::DrawEntries(CDC* dc, BOOL full)
{
    if (m_view)
        m_view->DrawEntries(dc, *this, full);
}

CListEntry* CBaseList::HitTest(POINT client, int part)
{
    return m_view ? m_view->HitTest(*this, client, part) : nullptr;
}

CListEntry* CBaseList::HitTestBar(POINT client)
{
    return m_view ? m_view->HitTestBar(*this, client) : nullptr;
}
