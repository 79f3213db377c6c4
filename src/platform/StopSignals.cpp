/*
 * A signal becomes an ordinary callback by way of a non-blocking pipe shared through file-wide
 * variables, since a signal handler is given no object to work on. Install saves the old handlers
 * that Uninstall later puts back.
 */
#include "platform/StopSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include <QSocketNotifier>

namespace {

constexpr std::array<int, 3> kStopSignals = {SIGTERM, SIGHUP, SIGINT};

int g_pipe[2] = {-1, -1};                                    // read end, write end
std::array<struct sigaction, kStopSignals.size()> g_previous{};  // the handling before Install

void OnSignal(int)
{
    // write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a request to stop.
    [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
    errno = saved;
}

void ClosePipe()
{
    for (int& fd : g_pipe) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
}

}  // namespace

CStopSignals::CStopSignals(std::function<void()> onStop) : m_onStop(std::move(onStop)) {}

CStopSignals::~CStopSignals()
{
    Uninstall();
}

bool CStopSignals::Install()
{
    // A second Install on the same object stops here; otherwise it would save OnSignal itself as
    // the previous handling.
    if (m_notifier || pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kStopSignals.size(); ++i) {
        if (sigaction(kStopSignals[i], &action, &g_previous[i]) == 0)
            continue;
        // If the third registration fails, i is 2, so entries 0 and 1 get their old handlers back
        // before the pipe closes.
        for (size_t undo = 0; undo < i; ++undo)
            sigaction(kStopSignals[undo], &g_previous[undo], nullptr);
        ClosePipe();
        return false;
    }
    m_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { Drain(); });
    return true;
}

void CStopSignals::Uninstall()
{
    if (!m_notifier)
        return;
    // Handlers go back first so that a later signal does not reach OnSignal after the pipe is
    // closed; the notifier goes before the descriptor it watches.
    for (size_t i = 0; i < kStopSignals.size(); ++i)
        sigaction(kStopSignals[i], &g_previous[i], nullptr);
    m_notifier.reset();
    ClosePipe();
}

void CStopSignals::Drain()
{
    // Reading until the pipe is empty folds several queued signals into one callback.
    char bytes[16];
    while (read(g_pipe[0], bytes, sizeof bytes) > 0) {
    }
    if (m_onStop)
        m_onStop();
}
