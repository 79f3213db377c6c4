#pragma once
// The signals that ask a program to end (SIGTERM, SIGHUP, SIGINT), turned into a call on the
// user-interface thread: the handler only writes a byte to a pipe, and a socket notifier on the
// pipe's other end runs the callback from the event loop, where anything may be done.
//
// Contract:
// - Install once the event loop can run; while one object is installed the three signals no
//   longer end the process by themselves. Destroying it gives them back their previous handling.
// - Install returns false when the pipe or a handler cannot be set up; nothing is changed then.
// - One object at a time; user-interface thread only.

#include <functional>
#include <memory>

#include <QObject>

class QSocketNotifier;

class CStopSignals : public QObject {
public:
    explicit CStopSignals(std::function<void()> onStop);
    ~CStopSignals() override;
    CStopSignals(const CStopSignals&) = delete;
    CStopSignals& operator=(const CStopSignals&) = delete;

    bool Install();

private:
    void Uninstall();
    void Drain();

    std::function<void()> m_onStop;
    std::unique_ptr<QSocketNotifier> m_notifier;  // on the pipe's read end while installed
};
