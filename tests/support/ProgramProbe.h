#pragma once
// The whole program seen from inside its own process, for the programs that run it as main
// does and watch it (the long run under churn, the start under limits): when the view has run a
// refresh of its own timer, how the process list of that refresh compares with /proc, and how
// much memory the program holds.
//
// The probe finds the main window once the event loop runs, and hears of every refresh the
// view's timer runs right after it (the timer is the view's only one, and the view's own
// handler, connected first, refreshes before the probe hears of it).
// User-interface thread only; it owns nothing of the program's.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>

#include <QObject>
#include <QTimer>

#include "app/MainFrame.h"
#include "app/VantrelApp.h"
#include "display/QuillonView.h"
#include "support/LiveProcesses.h"

// This process's resident memory in bytes; 0 when it cannot be read.
inline unsigned long long ResidentBytes()
{
    unsigned long long size = 0;
    unsigned long long resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    const bool read = std::fscanf(statm, "%llu %llu", &size, &resident) == 2;
    std::fclose(statm);
    return read ? resident * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE)) : 0;
}

// The process list after one refresh against /proc as listed at the two checks before and now.
// A refresh is served the scan the refresh before it asked for (platform/LocalPerfSource.h),
// which began after the check before the previous one and ended before this one: a process
// listed then and now lived throughout that scan.
struct RowCheck {
    std::size_t rows = 0;         // rows of the list
    std::size_t stale = 0;        // of them marked stale
    std::size_t current = 0;      // identifiers the refresh met
    std::size_t inProc = 0;       // processes /proc shows now
    std::size_t missing = 0;      // in /proc before its scan and after the refresh, yet not met by it
    std::size_t unexplained = 0;  // met by it, yet in none of the three listings
    std::size_t duplicated = 0;   // identifiers the refresh met that have more than one live row
    std::size_t strayRows = 0;    // rows not stale whose identifier the refresh did not meet
    double spanSeconds = 0;       // time since the previous listing
};

class CProgramProbe : public QObject {
public:
    explicit CProgramProbe(std::function<void()> onRefresh) : m_onRefresh(std::move(onRefresh))
    {
        connect(&m_attach, &QTimer::timeout, this, [this] { Attach(); });
        m_attach.start(20);
    }

    static CMainFrame* Frame() { return AfxGetApp() ? AfxGetApp()->GetMainWnd() : nullptr; }
    static CQuillonView* View() { return Frame() ? Frame()->GetView() : nullptr; }
    int Refreshes() const { return m_refreshes; }

    // Compares the process list with /proc; only meaningful right after a refresh of it. The
    // listing taken now is the "before" of the check after the next one.
    RowCheck CheckRows()
    {
        RowCheck check;
        const std::set<DWORD> now = ProcessIdsInProc();
        const auto at = std::chrono::steady_clock::now();
        check.spanSeconds = std::chrono::duration<double>(at - m_listedAt).count();
        CProcessList& list = View()->GetProcessList();
        const std::set<DWORD> met(list.GetCurrentIds().begin(), list.GetCurrentIds().end());
        // A stale row may share its identifier with the live process that reused it.
        std::map<DWORD, int> liveRowsById;
        for (const CListEntry* entry : list.Entries()) {
            liveRowsById[entry->GetId()] += entry->IsStale() ? 0 : 1;
            check.stale += entry->IsStale() ? 1 : 0;
            check.strayRows += !entry->IsStale() && !met.count(entry->GetId()) ? 1 : 0;
        }
        for (DWORD id : met) {
            check.duplicated += liveRowsById[id] > 1 ? 1 : 0;
            check.unexplained += !m_listedBefore.count(id) && !m_listed.count(id) && !now.count(id) ? 1 : 0;
        }
        for (DWORD id : m_listedBefore)
            check.missing += now.count(id) && !met.count(id) ? 1 : 0;
        check.rows = list.Entries().size();
        check.current = met.size();
        check.inProc = now.size();
        m_listedBefore = std::move(m_listed);
        m_listed = now;
        m_listedAt = at;
        return check;
    }

private:
    void Attach()
    {
        CQuillonView* view = View();
        if (!view)
            return;
        m_attach.stop();
        for (QTimer* timer : view->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
            connect(timer, &QTimer::timeout, this, [this] { AfterTimer(); });
    }

    void AfterTimer()
    {
        if (!View())
            return;
        ++m_refreshes;
        m_onRefresh();
    }

    std::function<void()> m_onRefresh;
    QTimer m_attach;            // runs until the main window's view exists
    int m_refreshes = 0;        // refreshes of the view's timer heard of
    std::set<DWORD> m_listed;   // /proc at the previous check
    std::set<DWORD> m_listedBefore;  // and at the one before it
    std::chrono::steady_clock::time_point m_listedAt = std::chrono::steady_clock::now();
};
