// The main view acting on a row whose process has ended and whose identifier a new process has
// taken. Runs as the first process of a process namespace of its own (unshare --pid --fork
// --mount-proc), where it alone chooses which process gets which identifier.
//
// Says "ready", or "unfit <reason>" and ends. Then obeys one case per line on stdin:
//   <when> <command>
//   when:    ended - the row's process ends and a refresh marks the row stale before the command
//            menu  - the row's process ends while the row menu is open; the command is chosen
//                    in that menu, with no refresh in between
//            asked - the row's process ignores SIGTERM; the command is chosen in the row menu
//                    while it runs, then the process ends and the newcomer comes before End
//                    Process's grace period is over; the case waits until it is
//   command: kill, idle, normal, high, realtime, properties, tips
// and answers with what the case did to the newcomer on the row's identifier and to the row:
//   same=<1: the newcomer got the identifier> alive=<0|1> nice=<n> policy=<n>
//   enabled=<the command's menu state when it came> stale=<the row's mark after> dialog=<0|1>
//   ending=<the row showed it was ending once the command had come>
//   tips=<same|changed: the row's tips against those shown before its process ended>
// The newcomer starts at nice 5 and with 64 MB more memory than the row's process, so a tip or
// priority read from it shows. It ends when stdin closes.

#include <fcntl.h>
#include <linux/sched.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QTimer>

#include "display/QuillonView.h"
#include "model/ProcessOps.h"
#include "platform/LocalMachine.h"
#include "res/Resource.h"
#include "support/RecordingFrame.h"

namespace {

constexpr int kNewcomerNice = 5;
constexpr std::size_t kNewcomerExtraBytes = 64u << 20;
constexpr int kKilledWithinMs = 1000;
// Well past End Process's grace period.
constexpr int kEndingWaitMs = 10000;

const std::map<std::string, UINT> kCommands = {
    {"kill", ID_KILL},           {"idle", ID_PRIORITY_IDLE}, {"normal", ID_PRIORITY_NORMAL},
    {"high", ID_PRIORITY_HIGH},  {"realtime", ID_PRIORITY_REALTIME}, {"properties", ID_PROPERTIES},
};

// What a child does from its start: only calls that are safe after cloning a threaded process.
[[noreturn]] void Sleep(int nice, std::size_t touchBytes, int ready, bool deaf)
{
    setpriority(PRIO_PROCESS, 0, nice);
    if (deaf)
        signal(SIGTERM, SIG_IGN);
    if (touchBytes > 0) {
        void* block = mmap(nullptr, touchBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block != MAP_FAILED)
            std::memset(block, 1, touchBytes);
    }
    const char byte = 'x';
    if (write(ready, &byte, 1) != 1)
        _exit(1);
    for (;;)
        pause();
}

// A sleeping child on the identifier asked for (0: whichever comes), once it is settled; -1
// when it cannot be started.
pid_t StartSleeper(pid_t on, int nice, std::size_t touchBytes, bool deaf = false)
{
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0)
        return -1;
    pid_t wanted[1] = {on};
    clone_args args{};
    args.exit_signal = SIGCHLD;
    if (on > 0) {
        args.set_tid = reinterpret_cast<std::uintptr_t>(wanted);
        args.set_tid_size = 1;
    }
    const long child = syscall(SYS_clone3, &args, sizeof args);
    if (child == 0)
        Sleep(nice, touchBytes, ready[1], deaf);
    close(ready[1]);
    char byte = 0;
    const bool settled = child > 0 && read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    return settled ? static_cast<pid_t>(child) : -1;
}

// Whether the child has not ended within the time: a process sent SIGKILL ends at once, but not
// before the sender's next instruction.
bool StillRuns(pid_t pid, int withinMs)
{
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0)
        return false;
    pollfd ended{pidfd, POLLIN, 0};
    const bool runs = poll(&ended, 1, withinMs) == 0;
    close(pidfd);
    return runs;
}

void End(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

class Scenario {
public:
    Scenario()
    {
        SetProcessOps(&m_ops);
        m_host.resize(740, 600);
        m_view = std::make_unique<CQuillonView>(m_machine, &m_host);
        m_view->GetProcessList().SetSortDirection(0);
        m_view->GetProcessList().SetSortType(kSortById);
        m_frame.router.SetRoute({m_view.get()});
        m_view->setGeometry(0, 0, 640, 500);
        m_host.show();
        QCoreApplication::processEvents();
        m_view->OnInitialUpdate(&m_frame);
        m_view->SetUpdateSpeed(kSpeedPaused);
    }

    ~Scenario()
    {
        m_view.reset();
        SetProcessOps(nullptr);
    }

    std::string Run(const std::string& when, const std::string& command);

private:
    // A refresh of this moment: the case looks at it right after, not one timer period later.
    void Refresh()
    {
        m_machine.RequestFreshPerformanceData();
        m_view->OnTimer();
        QCoreApplication::processEvents();
    }
    CListEntry* RowOf(pid_t pid) const
    {
        for (CListEntry* entry : m_view->GetProcessList().Entries())
            if (entry->GetId() == static_cast<DWORD>(pid) && !entry->IsStale())
                return entry;
        return nullptr;
    }
    std::string Tips(int row) { return (m_view->TooltipTextAt({5, ProcessorBarY(row)}) + '|' +
                                        m_view->TooltipTextAt({300, MemoryBarY(row)})).toStdString(); }
    void OpenRowMenu(int row, const std::function<void(QMenu*)>& whileOpen);
    bool Enabled(UINT id)
    {
        QAction* action = m_frame.router.Action(id);
        m_frame.router.Update(action);
        return action->isEnabled();
    }
    // A dialog a command opens would hold the case: it is closed as soon as it shows, and noted.
    void WatchForDialogs()
    {
        m_dialog = false;
        m_dialogWatch.setInterval(10);
        QObject::connect(&m_dialogWatch, &QTimer::timeout, [this] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                m_dialog = true;
                dialog->close();
            }
        });
        m_dialogWatch.start();
    }
    pid_t AskThenReuse(CListEntry& row, UINT id);
    std::string Report(const std::string& command, pid_t was, pid_t newcomer, CListEntry* row,
                       const std::string& tipsBefore);

    CLocalMachine m_machine;
    ProcessOps m_ops{&m_machine};
    RecordingFrame m_frame;
    QWidget m_host;
    std::unique_ptr<CQuillonView> m_view;
    QTimer m_dialogWatch;
    bool m_enabled = false;
    bool m_dialog = false;
    bool m_ending = false;
};

void Scenario::OpenRowMenu(int row, const std::function<void(QMenu*)>& whileOpen)
{
    QTimer::singleShot(0, [whileOpen] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        whileOpen(menu);
        if (menu)
            menu->close();
    });
    const QPoint at(50, ProcessorBarY(row));
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, m_view->mapToGlobal(at));
    QApplication::sendEvent(m_view.get(), &event);
}

std::string Scenario::Run(const std::string& when, const std::string& command)
{
    const pid_t was = StartSleeper(0, 0, 0, when == "asked");
    Refresh();
    CListEntry* row = RowOf(was);
    if (!row) {
        End(was);
        return "no row";
    }
    const std::string tipsBefore = Tips(row->GetListPosition());
    const auto found = kCommands.find(command);
    const UINT id = found == kCommands.end() ? 0 : found->second;
    // For the tips, the state End Process shows.
    const UINT stateOf = id != 0 ? id : ID_KILL;
    pid_t newcomer = -1;
    WatchForDialogs();
    m_ending = false;
    if (when == "menu") {
        OpenRowMenu(row->GetListPosition(), [&](QMenu*) {
            End(was);
            newcomer = StartSleeper(was, kNewcomerNice, kNewcomerExtraBytes);
            m_enabled = Enabled(stateOf);
            if (id != 0)
                m_frame.router.Action(id)->trigger();
        });
    } else if (when == "asked") {
        newcomer = AskThenReuse(*row, id);
    } else {
        OpenRowMenu(row->GetListPosition(), [](QMenu*) {});
        End(was);
        Refresh();
        newcomer = StartSleeper(was, kNewcomerNice, kNewcomerExtraBytes);
        m_enabled = Enabled(stateOf);
        if (id != 0)
            m_frame.router.Execute(id);
    }
    QCoreApplication::processEvents();
    const std::string answer = Report(command, was, newcomer, row, tipsBefore);
    m_dialogWatch.stop();
    m_dialogWatch.disconnect();
    End(newcomer);
    Refresh();
    m_view->GetProcessList().ClearStale(nullptr);
    return answer;
}

// The command reaches the live process, which ignores SIGTERM; it ends and the newcomer takes its
// identifier before the grace period is over. Returns once End Process waits for nothing.
pid_t Scenario::AskThenReuse(CListEntry& row, UINT id)
{
    OpenRowMenu(row.GetListPosition(), [&](QMenu*) {
        m_enabled = Enabled(id);
        m_frame.router.Action(id)->trigger();
    });
    QCoreApplication::processEvents();
    m_ending = row.IsEnding();
    const pid_t was = static_cast<pid_t>(row.GetId());
    End(was);
    const pid_t newcomer = StartSleeper(was, kNewcomerNice, kNewcomerExtraBytes);
    QElapsedTimer waited;
    waited.start();
    const CProcessList& list = m_view->GetProcessList();
    while (list.Ending().Count() > 0 && waited.elapsed() < kEndingWaitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return newcomer;
}

std::string Scenario::Report(const std::string& command, pid_t was, pid_t newcomer, CListEntry* row,
                             const std::string& tipsBefore)
{
    const bool alive = StillRuns(newcomer, command == "kill" ? kKilledWithinMs : 0);
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(newcomer));
    const int policy = sched_getscheduler(newcomer);
    const bool tipsSame = Tips(row->GetListPosition()) == tipsBefore;
    std::ostringstream answer;
    answer << "same=" << (newcomer == was) << " alive=" << alive << " nice=" << nice << " policy=" << policy
           << " enabled=" << m_enabled << " stale=" << (row->IsStale() ? 1 : 0) << " dialog=" << m_dialog
           << " tips=" << (tipsSame ? "same" : "changed") << " ending=" << m_ending;
    return answer.str();
}

}  // namespace

int main(int argc, char** argv)
{
    if (getpid() != 1) {
        std::cout << "unfit not the first process of a process namespace" << std::endl;
        return 0;
    }
    const pid_t probe = StartSleeper(0, 0, 0);
    End(probe);
    if (probe <= 0 || StartSleeper(probe, 0, 0) != probe) {
        std::cout << "unfit no right to choose a new process's identifier (clone3 set_tid)" << std::endl;
        return 0;
    }
    End(probe);
    QApplication app(argc, argv);
    Scenario scenario;
    std::cout << "ready" << std::endl;
    std::string when;
    std::string command;
    while (std::cin >> when >> command)
        std::cout << scenario.Run(when, command) << std::endl;
    return 0;
}
