// A plain Qt widget window on $DISPLAY, shown as any Qt program shows one (with Qt's own client
// leader window beside it), for the tests of programs whose event loop blocks.
// Says "shown" once the window is exposed; on the line "block MS" from stdin it says "blocking"
// and keeps its event loop busy for MS milliseconds, as a program working on its main thread,
// then says "free".

#include <cstdio>
#include <string>

#include <QApplication>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "support/StdinLines.h"

namespace {

void Say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void Obey(const std::string& line)
{
    if (line.rfind("block ", 0) != 0)
        return;
    Say("blocking");
    QThread::msleep(std::stoul(line.substr(6)));
    Say("free");
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("vt-qt-window");
    window.resize(240, 120);
    window.show();
    QTimer exposed;
    QObject::connect(&exposed, &QTimer::timeout, [&] {
        if (window.windowHandle() && window.windowHandle()->isExposed()) {
            exposed.stop();
            Say("shown");
        }
    });
    exposed.start(20);
    const auto input = ReadStdinLines(Obey);
    return app.exec();
}
