// Watches processes' "Not Responding" marks as the process list makes them, on $DISPLAY: every
// 500 ms (the High speed) it refreshes the list and checks the windows with the one-second
// time-out, and says "<refresh> <pid> window" when the process's row first has a window, then
// "<refresh> <pid> hung" or "<refresh> <pid> ok" whenever its mark changes. On the line "now"
// from stdin it says "now <refresh>", the number of the last refresh. Ends when stdin closes.
//
// Usage: vt_helper_x11hung_watch PID...

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include <QApplication>
#include <QTimer>

#include "model/ProcessList.h"
#include "model/ProcessOps.h"
#include "support/FakeListView.h"
#include "support/StdinLines.h"

namespace {

constexpr int kHighSpeedMs = 500;

struct Watched {
    bool windowSeen = false;
    std::optional<bool> hung;
};

CListEntry* LiveRowOf(const CProcessList& list, DWORD pid)
{
    for (CListEntry* entry : list.Entries())
        if (entry->GetId() == pid && !entry->IsStale())
            return entry;
    return nullptr;
}

void Report(const CProcessList& list, int refresh, std::map<DWORD, Watched>& watched)
{
    for (auto& [pid, state] : watched) {
        const CListEntry* row = LiveRowOf(list, pid);
        if (!row || !row->GetWindow())
            continue;
        if (!state.windowSeen) {
            state.windowSeen = true;
            std::printf("%d %u window\n", refresh, pid);
        }
        const bool hung = row->IsHung();
        if (state.hung != hung)
            std::printf("%d %u %s\n", refresh, pid, hung ? "hung" : "ok");
        state.hung = hung;
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::map<DWORD, Watched> watched;
    for (int i = 1; i < argc; ++i)
        watched[static_cast<DWORD>(std::strtoul(argv[i], nullptr, 10))] = {};
    CLocalMachine machine;
    ProcessOps ops(&machine);
    SetProcessOps(&ops);
    FakeListView view;
    CProcessList list(&view, machine);
    list.SetShowUnresponsive(TRUE);
    int refresh = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        list.Refresh(FALSE);
        list.CheckResponding();
        Report(list, ++refresh, watched);
    });
    timer.start(kHighSpeedMs);
    const auto input = ReadStdinLines([&](const std::string& line) {
        if (line == "now") {
            std::printf("now %d\n", refresh);
            std::fflush(stdout);
        }
    });
    const int status = app.exec();
    SetProcessOps(nullptr);
    return status;
}
