// The program's long run: Vantrel as main starts it, at the High speed, driven through its own
// command identifiers (the router carries them out as a menu, a button or a key would) and by
// double clicks on its rows, while the churn generator starts and ends processes around it.
// After every refresh of the process list the probe compares it with /proc; the resident memory
// is sampled throughout. When the time is up the main window is closed as its close box does,
// so the program ends by its ordinary path and the sanitizers see the whole of it.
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

#include <QMouseEvent>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own interface (its headers come with clang only).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
extern "C" void __sanitizer_print_memory_profile(std::size_t top_percent, std::size_t max_number_of_contexts);
#endif

#include "res/Resource.h"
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

// The stacks that hold most of the heap, to the program's log, for a run whose memory grew.
void PrintHeapProfile()
{
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_print_memory_profile(90, 25);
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
// Of every hundred steps, this many double-click a row (to its threads, or back).
constexpr int kDoubleClickShare = 8;

class SoakDriver {
public:
    SoakDriver(int seconds, std::string reportPath)
        : seconds_(seconds), reportPath_(std::move(reportPath)), probe_([this] { Refreshed(); })
    {
        QObject::connect(&steps_, &QTimer::timeout, [this] { Step(); });
        steps_.start(400);
        baselineAt_ = std::min(60, std::max(5, seconds_ / 4));
    }

private:
    double Elapsed() const { return std::chrono::duration<double>(Clock::now() - started_).count(); }

    void Step()
    {
        CMainFrame* frame = CProgramProbe::Frame();
        if (!frame || !CProgramProbe::View())
            return;
        if (!running_) {
            running_ = true;
            started_ = Clock::now();
            Execute(ID_SPEED_HIGH);
            return;
        }
        if (Elapsed() >= seconds_) {
            Finish(*frame);
            return;
        }
        if (CProgramProbe::View()->GetUpdateSpeed() != kSpeedHigh) {
            Execute(ID_SPEED_HIGH);
            return;
        }
        if (static_cast<int>(random_() % 100) < kDoubleClickShare) {
            DoubleClickARow();
            return;
        }
        int total = 0;
        for (const auto& command : kCommands)
            total += command.weight;
        int roll = static_cast<int>(random_() % static_cast<unsigned>(total));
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
        ++commands_[id];
        CProgramProbe::Frame()->GetCommandRouter().Execute(id);
    }

    // A double click in the middle of a visible row's name: a process row opens its threads, a
    // thread row leads nowhere, and empty space goes back to the processes.
    void DoubleClickARow()
    {
        CQuillonView* view = CProgramProbe::View();
        CBaseList* list = view->GetCurrentList();
        const int visible = std::max(1, view->GetVisibleRows());
        const int row = view->GetTopRow() + static_cast<int>(random_() % static_cast<unsigned>(visible + 1));
        QPointF at(view->width() / 2.0, view->height() - 2.0);  // below the rows: empty space
        if (row < list->GetCount()) {
            const RECT name = list->GetAt(row)->GetRect(2);
            if (name.right > name.left)
                at = QPointF((name.left + name.right) / 2.0, (name.top + name.bottom) / 2.0);
        }
        QMouseEvent click(QEvent::MouseButtonDblClick, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(view, &click);
        ++doubleClicks_;
    }

    void Refreshed()
    {
        if (!running_)
            return;
        const unsigned long long resident = ResidentBytes();
        if (baseline_ == 0 && Elapsed() >= baselineAt_)
            baseline_ = resident;
        peak_ = std::max(peak_, resident);
        last_ = resident;
        const auto minute = static_cast<std::size_t>(Elapsed() / 60);
        if (minute >= byMinute_.size()) {
            byMinute_.push_back(resident / 1024);
            heapByMinute_.push_back(HeapBytes() / 1024);
            rowsByMinute_.push_back(CProgramProbe::View()->GetCurrentList()->GetCount());
        }
        if (!CProgramProbe::View()->GetCurrentList()->IsProcessList()) {
            ++threadRefreshes_;
            return;
        }
        const RowCheck check = probe_.CheckRows();
        ++checks_;
        if (checks_ == 1)
            return;  // its "before" listing was taken at no refresh
        worst_.missing = std::max(worst_.missing, check.missing);
        worst_.duplicated = std::max(worst_.duplicated, check.duplicated);
        worst_.strayRows = std::max(worst_.strayRows, check.strayRows);
        worst_.unexplained = std::max(worst_.unexplained, check.unexplained);
        worst_.rows = std::max(worst_.rows, check.rows);
        worst_.stale = std::max(worst_.stale, check.stale);
        faults_ += check.missing || check.duplicated || check.strayRows ? 1 : 0;
        if ((check.missing || check.duplicated || check.strayRows) && firstFault_.empty())
            firstFault_ = "missing " + std::to_string(check.missing) + " duplicated " +
                          std::to_string(check.duplicated) + " stray " + std::to_string(check.strayRows) +
                          " at " + std::to_string(static_cast<int>(Elapsed())) + " s";
        minCurrent_ = std::min(minCurrent_, check.current);
        maxCurrent_ = std::max(maxCurrent_, check.current);
    }

    void Finish(CMainFrame& frame)
    {
        steps_.stop();
        WriteReport();
        PrintHeapProfile();
        frame.close();
    }

    void WriteReport() const
    {
        std::ofstream report(reportPath_);
        const double growth = baseline_ ? (static_cast<double>(last_) / baseline_ - 1) * 100 : 0;
        const int refreshes = probe_.Refreshes();
        report << "seconds " << seconds_ << "\nrefreshes " << refreshes << "\nthread_list_refreshes "
               << threadRefreshes_ << "\nrow_checks " << checks_ << "\nrow_check_faults " << faults_
               << "\nworst_missing " << worst_.missing << "\nworst_duplicated " << worst_.duplicated
               << "\nworst_stray " << worst_.strayRows << "\nworst_unexplained " << worst_.unexplained
               << "\nmost_rows " << worst_.rows << "\nmost_stale " << worst_.stale << "\nfewest_current "
               << minCurrent_ << "\nmost_current " << maxCurrent_ << "\ndouble_clicks " << doubleClicks_;
        int commands = 0;
        for (const auto& [id, count] : commands_)
            commands += count;
        report << "\ncommands " << commands << "\ndistinct_commands " << commands_.size() << "\nrss_baseline_at_s "
               << baselineAt_ << "\nrss_baseline_kb " << baseline_ / 1024 << "\nrss_final_kb " << last_ / 1024
               << "\nrss_peak_kb " << peak_ / 1024 << "\nrss_growth_percent " << growth << "\nrss_kb_by_minute";
        for (unsigned long long kilobytes : byMinute_)
            report << " " << kilobytes;
        report << "\nheap_kb_by_minute";
        for (unsigned long long kilobytes : heapByMinute_)
            report << " " << kilobytes;
        report << "\nrows_by_minute";
        for (int rows : rowsByMinute_)
            report << " " << rows;
        report << "\n";
        std::string reasons;
        if (faults_)
            reasons += " rows-do-not-follow-proc(" + firstFault_ + ")";
        if (baseline_ == 0 || growth >= 5.0)
            reasons += " resident-memory-grew";
        if (refreshes < seconds_ / 5)
            reasons += " too-few-refreshes";
        report << "verdict " << (reasons.empty() ? "pass" : "fail" + reasons) << "\n";
    }

    const int seconds_;
    const std::string reportPath_;
    CProgramProbe probe_;
    QTimer steps_;                           // one command or click per tick
    std::mt19937 random_{std::random_device{}()};
    bool running_ = false;                   // the main window is up and the run has begun
    Clock::time_point started_ = Clock::now();
    int baselineAt_ = 60;                    // seconds into the run of the memory baseline
    unsigned long long baseline_ = 0;        // resident bytes at baselineAt_; 0 before
    unsigned long long last_ = 0;            // resident bytes at the latest refresh
    unsigned long long peak_ = 0;
    std::vector<unsigned long long> byMinute_;  // kilobytes at the first refresh of each minute
    std::vector<unsigned long long> heapByMinute_;  // kilobytes allocated then
    std::vector<int> rowsByMinute_;             // the current list's rows then
    std::map<UINT, int> commands_;           // carried out, by identifier
    int doubleClicks_ = 0;
    int threadRefreshes_ = 0;                // refreshes while the thread list was current
    int checks_ = 0;                         // process-list refreshes compared with /proc
    int faults_ = 0;                         // of them, with a missing, doubled or stray row
    std::string firstFault_;
    RowCheck worst_;                         // the largest of each figure over the run
    std::size_t minCurrent_ = ~std::size_t{0};
    std::size_t maxCurrent_ = 0;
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
