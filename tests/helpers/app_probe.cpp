// The whole program as main runs it, watched from inside, for tests that start it under hostile
// conditions (few file descriptors, damaged settings, a notification area that goes away) and
// need to see what it shows. Says "running" once the main window is there, then obeys one
// command per line on stdin:
//   rows N   after N more refreshes of the view's timer, the process list against /proc:
//            "rows R stale S current C proc P missing M unexplained U duplicated D stray X"
//            (see RowCheck in support/ProgramProbe.h)
//   tray     "tray 1" while the notification icon is in the area, else "tray 0"
//   close    closes the main window as its close box does; the program then ends as usual
// The exit status is the program's.

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>

#include <QSocketNotifier>

#include "support/ProgramProbe.h"

namespace {

void Say(const std::string& line)
{
    std::cout << line << std::endl;
}

std::string Describe(const RowCheck& c)
{
    std::ostringstream text;
    text << "rows " << c.rows << " stale " << c.stale << " current " << c.current << " proc " << c.inProc
         << " missing " << c.missing << " unexplained " << c.unexplained << " duplicated " << c.duplicated
         << " stray " << c.strayRows;
    return text.str();
}

class Commands {
public:
    Commands()
        : m_probe([this] { Refreshed(); }), m_input(STDIN_FILENO, QSocketNotifier::Read)
    {
        QObject::connect(&m_input, &QSocketNotifier::activated, [this] { ReadCommand(); });
        QObject::connect(&m_announce, &QTimer::timeout, [this] {
            if (CProgramProbe::View()) {
                m_announce.stop();
                Say("running");
            }
        });
        m_announce.start(20);
    }

private:
    void Refreshed()
    {
        if (CProgramProbe::View()->GetCurrentList()->IsProcessList())
            m_last = m_probe.CheckRows();
        if (m_waiting > 0 && --m_waiting == 0)
            Say(Describe(m_last));
    }

    // Lines may arrive several at once or in pieces: the stream of stdin is read unbuffered.
    void ReadCommand()
    {
        char chunk[256];
        const ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            m_input.setEnabled(false);
            return;
        }
        m_pending.append(chunk, static_cast<std::size_t>(got));
        for (std::size_t newline; (newline = m_pending.find('\n')) != std::string::npos;) {
            Obey(m_pending.substr(0, newline));
            m_pending.erase(0, newline + 1);
        }
    }

    void Obey(const std::string& line)
    {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "rows") {
            words >> m_waiting;
        } else if (command == "tray") {
            CMainFrame* frame = CProgramProbe::Frame();
            Say(std::string("tray ") + (frame && frame->GetTrayIcon().IsInTray() ? "1" : "0"));
        } else if (command == "close") {
            if (CMainFrame* frame = CProgramProbe::Frame())
                frame->close();
        }
    }

    CProgramProbe m_probe;
    QSocketNotifier m_input;
    QTimer m_announce;   // runs until the main window is there
    std::string m_pending;  // stdin read but not yet obeyed: at most a part of one line
    int m_waiting = 0;   // refreshes still to go before the rows are reported
    RowCheck m_last;     // of the latest refresh of the process list
};

}  // namespace

int main(int argc, char** argv)
{
    CVantrelApp app(argc, argv);
    Commands commands;
    return AfxWinMain(app);
}
