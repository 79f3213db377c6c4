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
        : probe_([this] { Refreshed(); }), input_(STDIN_FILENO, QSocketNotifier::Read)
    {
        QObject::connect(&input_, &QSocketNotifier::activated, [this] { ReadCommand(); });
        QObject::connect(&announce_, &QTimer::timeout, [this] {
            if (CProgramProbe::View()) {
                announce_.stop();
                Say("running");
            }
        });
        announce_.start(20);
    }

private:
    void Refreshed()
    {
        if (CProgramProbe::View()->GetCurrentList()->IsProcessList())
            last_ = probe_.CheckRows();
        if (waiting_ > 0 && --waiting_ == 0)
            Say(Describe(last_));
    }

    // Lines may arrive several at once or in pieces: the stream of stdin is read unbuffered.
    void ReadCommand()
    {
        char chunk[256];
        const ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            input_.setEnabled(false);
            return;
        }
        pending_.append(chunk, static_cast<std::size_t>(got));
        for (std::size_t newline; (newline = pending_.find('\n')) != std::string::npos;) {
            Obey(pending_.substr(0, newline));
            pending_.erase(0, newline + 1);
        }
    }

    void Obey(const std::string& line)
    {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "rows") {
            words >> waiting_;
        } else if (command == "tray") {
            CMainFrame* frame = CProgramProbe::Frame();
            Say(std::string("tray ") + (frame && frame->GetTrayIcon().IsInTray() ? "1" : "0"));
        } else if (command == "close") {
            if (CMainFrame* frame = CProgramProbe::Frame())
                frame->close();
        }
    }

    CProgramProbe probe_;
    QSocketNotifier input_;
    QTimer announce_;   // runs until the main window is there
    std::string pending_;  // stdin read but not yet obeyed: at most a part of one line
    int waiting_ = 0;   // refreshes still to go before the rows are reported
    RowCheck last_;     // of the latest refresh of the process list
};

}  // namespace

int main(int argc, char** argv)
{
    CVantrelApp app(argc, argv);
    Commands commands;
    return AfxWinMain(app);
}
