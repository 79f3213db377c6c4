// A plain Qt widget window on $DISPLAY, shown as any Qt program shows one (with Qt's own client
// leader window beside it), for the tests of programs whose event loop blocks.
// Says "shown" once the window is exposed; on the line "block MS" from stdin it says "blocking"
// and keeps its event loop busy for MS milliseconds, as a program working on its main thread,
// then says "free".

#include <unistd.h>

#include <cstdio>
#include <string>

#include <QApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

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
    std::string pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char chunk[256];
        const ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(chunk, static_cast<std::size_t>(got));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
            Obey(pending.substr(0, end));
    });
    return app.exec();
}
