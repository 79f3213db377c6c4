// The program's long run: Vantrel as main starts it, at the High speed, driven through its own
// command identifiers (the router carries them out as a menu, a button or a key would), by
// double clicks on its rows and by the row menu (its dialogs opened and closed again, and the
// churn's own processes ended), while the churn generator starts and ends processes around it.
// Now and then it watches a remote machine for a while: a collector of its own on 127.0.0.1.
// After every refresh of the process list the probe compares it with /proc; memory is sampled
// after every refresh. When the time is up the main window is closed as its close box does, so
// the program ends by its ordinary path and the sanitizers see the whole of it.
//
// Memory growth compares the median of the samples of a window after the first minute with the
// median of the last window, so that one refresh's rows (the list is emptied now and then) do
// not decide it. In a sanitizer build the figure judged is the heap the program holds, as the
// sanitizer's allocator counts it: the resident size there is mostly the sanitizer's own
// (freed memory it holds back to catch late uses, its allocator's caches, their shadow), which
// grows for a long while whatever the program does. Without the sanitizer it is the resident size.
//
// Usage: vantrel_soak SECONDS REPORT   (QT_QPA_PLATFORM=xcb, DISPLAY of the soak's own server)
// REPORT gets one "name value" line per figure and a last line "verdict pass" or
// "verdict fail <reasons>". The exit status is the program's.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own interface (its headers come with clang only).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
extern "C" void __sanitizer_print_memory_profile(std::size_t top_percent, std::size_t max_number_of_contexts);
#endif

#include "res/Resource.h"
#include "support/PcpDaemon.h"
#include "support/ProgramProbe.h"

namespace {

using Clock = std::chrono::steady_clock;

// Bytes the program holds allocated now, as the sanitizer's allocator counts them; 0 without it.
unsigned long long HeapBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return 0;
#endif
}

// The stacks that hold most of the heap, to the program's log, once the report is written (the
// symbols it reads would count as the program's memory).
void PrintHeapProfile()
{
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_print_memory_profile(100, 60);
#endif
}

// The commands of the run, with how often each is chosen. Speeds other than High are set back
// to High by the next command; nothing that opens a dialog, ends a process or changes a
// priority is among them.
constexpr struct {
    UINT id;
    int weight;
} kCommands[] = {
    {ID_REFRESH_NOW, 6},         {ID_STALE_CLEAR, 6},        {ID_STALE_AUTO_CLEAR, 2},
    {ID_SORT_PROCESS_ID, 2},     {ID_SORT_PROCESS_NAME, 2},  {ID_SORT_CPU, 2},
    {ID_SORT_MEMORY, 2},         {ID_SORT_ASCENDING, 2},     {ID_SORT_DESCENDING, 2},
    {ID_SPEED_NORMAL, 1},        {ID_SPEED_LOW, 1},          {ID_SPEED_PAUSED, 1},
    {ID_OPTIONS_ACCUMULATIVE, 1}, {ID_VIEW_HI_WATERMARKS, 1}, {ID_VIEW_CPU_BARS, 1},
    {ID_VIEW_MEMORY_BARS, 1},    {ID_SHOW_PROCESSES, 3},     {ID_PAGE_DOWN, 1},
    {ID_PAGE_UP, 1},
};
// Of every hundred steps, this many double-click a row (to its threads, or back), and this many
// open the row menu on a row and then carry out a command of it: a dialog opened and closed
// again, or, on a process of the churn (the soak's own), End Process.
constexpr int kDoubleClickShare = 8;
constexpr int kRowMenuShare = 6;
// Every this many seconds the soak watches its own collector for kRemoteSeconds.
constexpr int kRemoteEverySeconds = 90;
constexpr int kRemoteSeconds = 20;

// Closes the row menu or the dialog that the next command opens, once its event loop runs.
void CloseWhatOpensNext()
{
    QTimer::singleShot(300, [] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        else if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
}

// Memory figures of one refresh.
struct MemorySample {
    double at;                     // seconds into the run
    unsigned long long resident;   // bytes
    unsigned long long heap;       // bytes allocated; 0 without the sanitizer
    double rows;                   // rows both lists hold (stale ones too)
};

// The median of one figure over the samples of a time window; 0 when none fell in it.
unsigned long long MedianBetween(const std::vector<MemorySample>& samples, double from, double to,
                                 unsigned long long MemorySample::*figure)
{
    std::vector<unsigned long long> values;
    for (const MemorySample& sample : samples)
        if (sample.at >= from && sample.at <= to)
            values.push_back(sample.*figure);
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// Growth in percent from the baseline window to the final one.
double Growth(unsigned long long baseline, unsigned long long final)
{
    return baseline ? (static_cast<double>(final) / static_cast<double>(baseline) - 1) * 100 : 0;
}

// The growth over the samples from `from` on that the number of rows does not explain, in
// percent of the figure at the mean number of rows: the least-squares fit of
// figure = a + b rows + c seconds, and c over the span against a + b mean rows. The rows come
// and go with the churn and each holds its history, so the plain growth between two windows is
// as much the rows of the moment as memory the program keeps; 0 when the fit has no solution.
double GrowthAtEqualRows(const std::vector<MemorySample>& samples, double from, unsigned long long MemorySample::*figure)
{
    double n = 0, r = 0, t = 0, y = 0, rr = 0, rt = 0, tt = 0, ry = 0, ty = 0;
    double first = 0, last = 0;
    for (const MemorySample& sample : samples) {
        if (sample.at < from)
            continue;
        const auto value = static_cast<double>(sample.*figure);
        first = n == 0 ? sample.at : first;
        last = sample.at;
        n += 1, r += sample.rows, t += sample.at, y += value;
        rr += sample.rows * sample.rows, rt += sample.rows * sample.at, tt += sample.at * sample.at;
        ry += sample.rows * value, ty += sample.at * value;
    }
    if (n < 3)
        return 0;
    // The normal equations, centred: [Srr Srt; Srt Stt] [b c] = [Sry Sty].
    const double srr = rr - r * r / n, srt = rt - r * t / n, stt = tt - t * t / n;
    const double sry = ry - r * y / n, sty = ty - t * y / n;
    const double determinant = srr * stt - srt * srt;
    if (determinant <= 0)
        return 0;
    const double perSecond = (srr * sty - srt * sry) / determinant;
    const double atMeanRows = y / n;  // the fit passes through the means
    return atMeanRows > 0 ? perSecond * (last - first) / atMeanRows * 100 : 0;
}

class SoakDriver {
public:
    SoakDriver(int seconds, std::string reportPath)
        : m_seconds(seconds), m_reportPath(std::move(reportPath)), m_probe([this] { Refreshed(); })
    {
        QObject::connect(&m_steps, &QTimer::timeout, [this] { Step(); });
        m_steps.start(400);
        m_baselineAt = std::min(60, std::max(5, m_seconds / 4));
        m_window = std::min(30, std::max(5, m_seconds / 10));
    }

private:
    double Elapsed() const { return std::chrono::duration<double>(Clock::now() - m_started).count(); }

    void Step()
    {
        CMainFrame* frame = CProgramProbe::Frame();
        if (!frame || !CProgramProbe::View())
            return;
        if (!m_running) {
            m_running = true;
            m_started = Clock::now();
            Execute(ID_SPEED_HIGH);
            return;
        }
        if (Elapsed() >= m_seconds) {
            Finish(*frame);
            return;
        }
        if (CProgramProbe::View()->GetUpdateSpeed() != kSpeedHigh) {
            Execute(ID_SPEED_HIGH);
            return;
        }
        if (WatchRemoteOrNot())
            return;
        const int share = static_cast<int>(m_random() % 100);
        if (share < kDoubleClickShare) {
            DoubleClickARow();
            return;
        }
        if (share < kDoubleClickShare + kRowMenuShare) {
            RowMenuCommand();
            return;
        }
        int total = 0;
        for (const auto& command : kCommands)
            total += command.weight;
        int roll = static_cast<int>(m_random() % static_cast<unsigned>(total));
        for (const auto& command : kCommands) {
            if (roll < command.weight) {
                Execute(command.id);
                return;
            }
            roll -= command.weight;
        }
    }

    void Execute(UINT id)
    {
        ++m_commands[id];
        CProgramProbe::Frame()->GetCommandRouter().Execute(id);
    }

    // A double click in the middle of a visible row's name: a process row opens its threads, a
    // thread row leads nowhere, and empty space goes back to the processes.
    void DoubleClickARow()
    {
        CQuillonView* view = CProgramProbe::View();
        CBaseList* list = view->GetCurrentList();
        const int visible = std::max(1, view->GetVisibleRows());
        const int row = view->GetTopRow() + static_cast<int>(m_random() % static_cast<unsigned>(visible + 1));
        QPointF at(view->width() / 2.0, view->height() - 2.0);  // below the rows: empty space
        if (row < list->GetCount()) {
            const RECT name = list->GetAt(row)->GetRect(2);
            if (name.right > name.left)
                at = QPointF((name.left + name.right) / 2.0, (name.top + name.bottom) / 2.0);
        }
        QMouseEvent click(QEvent::MouseButtonDblClick, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(view, &click);
        ++m_doubleClicks;
    }

    // The row menu on a visible process row, then one of its commands; the dialogs close
    // themselves again, and End Process goes only to the churn's processes.
    void RowMenuCommand()
    {
        CQuillonView* view = CProgramProbe::View();
        CBaseList* list = view->GetCurrentList();
        if (!list->IsProcessList() || list->GetCount() == 0 || m_remote)
            return;
        const int visible = std::max(1, std::min(view->GetVisibleRows(), list->GetCount() - view->GetTopRow()));
        const RECT name = list->GetAt(view->GetTopRow() + static_cast<int>(m_random() % static_cast<unsigned>(visible)))
                              ->GetRect(2);
        const QPoint at((name.left + name.right) / 2, (name.top + name.bottom) / 2);
        CloseWhatOpensNext();
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, view->mapToGlobal(at));
        QCoreApplication::sendEvent(view, &menu);
        const CListEntry* row = view->GetContextEntry();
        if (!row)
            return;
        if (row->Label().starts_with("churn-") && !row->IsStale() && m_random() % 2 == 0) {
            ++m_ended;
            Execute(ID_KILL);
            return;
        }
        constexpr UINT kDialogs[] = {ID_PROPERTIES, ID_SET_ALARM, ID_OPTIONS_COLORS};
        CloseWhatOpensNext();
        ++m_dialogs;
        Execute(kDialogs[m_random() % std::size(kDialogs)]);
    }

    // Switches to the soak's collector and back on the schedule; true when it did either.
    bool WatchRemoteOrNot()
    {
        if (!m_collector.Ready())
            return false;
        const int second = static_cast<int>(Elapsed()) % kRemoteEverySeconds;
        const bool due = second >= kRemoteEverySeconds - kRemoteSeconds;
        if (due == m_remote)
            return false;
        m_remote = due;
        ++m_connects;
        m_skipCheck = true;  // the listing before the switch belongs to the other machine
        CProgramProbe::View()->ConnectTo(m_remote ? m_collector.Address() : std::string());
        return true;
    }

    void Refreshed()
    {
        if (!m_running)
            return;
        if (m_remote) {
            ++m_remoteRefreshes;
            return;
        }
        CQuillonView* view = CProgramProbe::View();
        const MemorySample sample{Elapsed(), ResidentBytes(), HeapBytes(),
                                  static_cast<double>(view->GetProcessList().GetCount() + view->GetThreadList().GetCount())};
        m_memory.push_back(sample);
        const auto minute = static_cast<std::size_t>(sample.at / 60);
        if (minute >= m_byMinute.size()) {
            m_byMinute.push_back(sample);
            m_rowsByMinute.push_back(CProgramProbe::View()->GetCurrentList()->GetCount());
        }
        if (!CProgramProbe::View()->GetCurrentList()->IsProcessList()) {
            ++m_threadRefreshes;
            return;
        }
        const RowCheck check = m_probe.CheckRows();
        ++m_checks;
        if (m_checks == 1 || m_skipCheck) {
            m_skipCheck = false;
            return;  // its "before" listing was taken at no refresh of this machine
        }
        m_worst.missing = std::max(m_worst.missing, check.missing);
        m_worst.duplicated = std::max(m_worst.duplicated, check.duplicated);
        m_worst.strayRows = std::max(m_worst.strayRows, check.strayRows);
        m_worst.unexplained = std::max(m_worst.unexplained, check.unexplained);
        m_worst.rows = std::max(m_worst.rows, check.rows);
        m_worst.stale = std::max(m_worst.stale, check.stale);
        m_faults += check.missing || check.duplicated || check.strayRows ? 1 : 0;
        if ((check.missing || check.duplicated || check.strayRows) && m_firstFault.empty())
            m_firstFault = "missing " + std::to_string(check.missing) + " duplicated " +
                          std::to_string(check.duplicated) + " stray " + std::to_string(check.strayRows) +
                          " at " + std::to_string(static_cast<int>(Elapsed())) + " s";
        m_minCurrent = std::min(m_minCurrent, check.current);
        m_maxCurrent = std::max(m_maxCurrent, check.current);
    }

    void Finish(CMainFrame& frame)
    {
        m_steps.stop();
        WriteReport();
        PrintHeapProfile();
        frame.close();
    }

    void WriteReport() const
    {
        std::ofstream report(m_reportPath);
        const int refreshes = m_probe.Refreshes();
        report << "seconds " << m_seconds << "\nrefreshes " << refreshes << "\nthread_list_refreshes "
               << m_threadRefreshes << "\nrow_checks " << m_checks << "\nrow_check_faults " << m_faults
               << "\nworst_missing " << m_worst.missing << "\nworst_duplicated " << m_worst.duplicated
               << "\nworst_stray " << m_worst.strayRows << "\nworst_unexplained " << m_worst.unexplained
               << "\nmost_rows " << m_worst.rows << "\nmost_stale " << m_worst.stale << "\nfewest_current "
               << m_minCurrent << "\nmost_current " << m_maxCurrent << "\ndouble_clicks " << m_doubleClicks
               << "\ndialogs " << m_dialogs << "\nprocesses_ended " << m_ended << "\nremote_connects " << m_connects
               << "\nremote_refreshes " << m_remoteRefreshes;
        int commands = 0;
        for (const auto& [id, count] : m_commands)
            commands += count;
        report << "\ncommands " << commands << "\ndistinct_commands " << m_commands.size() << "\n";
        const bool judgeHeap = HeapBytes() != 0;
        const double growth = WriteMemory(report, "rss", &MemorySample::resident);
        const double heapGrowth = judgeHeap ? WriteMemory(report, "heap", &MemorySample::heap) : 0;
        report << "memory_judged " << (judgeHeap ? "heap" : "rss") << "\nrows_by_minute";
        for (int rows : m_rowsByMinute)
            report << " " << rows;
        report << "\n";
        std::string reasons;
        if (m_faults)
            reasons += " rows-do-not-follow-proc(" + m_firstFault + ")";
        if ((judgeHeap ? heapGrowth : growth) >= 5.0 || m_memory.empty())
            reasons += " memory-grew";
        if (refreshes < m_seconds / 5)
            reasons += " too-few-refreshes";
        if (m_seconds >= kRemoteEverySeconds && (m_remoteRefreshes == 0 || !m_collector.Ready()))
            reasons += " no-remote-machine-watched";
        report << "verdict " << (reasons.empty() ? "pass" : "fail" + reasons) << "\n";
    }

    // One figure's baseline, final value, growth and minute-by-minute values; the growth.
    double WriteMemory(std::ofstream& report, const char* name, unsigned long long MemorySample::*figure) const
    {
        const unsigned long long baseline = MedianBetween(m_memory, m_baselineAt, m_baselineAt + m_window, figure);
        const unsigned long long final = MedianBetween(m_memory, m_seconds - m_window, m_seconds, figure);
        const double growth = GrowthAtEqualRows(m_memory, m_baselineAt, figure);
        report << name << "_baseline_s " << m_baselineAt << "-" << m_baselineAt + m_window << "\n"
               << name << "_baseline_kb " << baseline / 1024 << "\n"
               << name << "_final_s " << m_seconds - m_window << "-" << m_seconds << "\n"
               << name << "_final_kb " << final / 1024 << "\n"
               << name << "_growth_percent " << Growth(baseline, final) << "\n"
               << name << "_growth_at_equal_rows_percent " << growth << "\n"
               << name << "_kb_by_minute";
        for (const MemorySample& sample : m_byMinute)
            report << " " << sample.*figure / 1024;
        report << "\n";
        return baseline ? growth : 100;
    }

    const int m_seconds;
    const std::string m_reportPath;
    CProgramProbe m_probe;
    PcpDaemon m_collector;                    // the remote machine watched now and then
    QTimer m_steps;                           // one command or click per tick
    std::mt19937 m_random{std::random_device{}()};
    bool m_running = false;                   // the main window is up and the run has begun
    Clock::time_point m_started = Clock::now();
    int m_baselineAt = 60;                    // seconds into the run where the memory baseline starts
    int m_window = 30;                        // seconds of samples the baseline and the final take
    std::vector<MemorySample> m_memory;       // one per refresh
    std::vector<MemorySample> m_byMinute;     // the first of each minute
    std::vector<int> m_rowsByMinute;          // the current list's rows then
    std::map<UINT, int> m_commands;           // carried out, by identifier
    int m_doubleClicks = 0;
    int m_dialogs = 0;                        // dialogs opened (and closed again)
    int m_ended = 0;                          // End Process on a churn process's row
    bool m_remote = false;                    // the collector is the machine watched now
    int m_connects = 0;                       // switches to the collector and back
    int m_remoteRefreshes = 0;
    bool m_skipCheck = false;                 // the next row check follows a switch of machines
    int m_threadRefreshes = 0;                // refreshes while the thread list was current
    int m_checks = 0;                         // process-list refreshes compared with /proc
    int m_faults = 0;                         // of them, with a missing, doubled or stray row
    std::string m_firstFault;
    RowCheck m_worst;                         // the largest of each figure over the run
    std::size_t m_minCurrent = ~std::size_t{0};
    std::size_t m_maxCurrent = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const int seconds = std::atoi(argv[1]);
    const std::string report = argv[2];
    // The program sees a command line of its name alone, as when started from the menu.
    int programArgc = 1;
    CVantrelApp app(programArgc, argv);
    SoakDriver driver(seconds, report);
    return AfxWinMain(app);
}
