#pragma once
// The lines a helper program reads from stdin while its Qt event loop runs: each whole line, without
// its newline, goes to the handler; the application quits when stdin closes.

#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include <QCoreApplication>
#include <QSocketNotifier>

inline std::unique_ptr<QSocketNotifier> ReadStdinLines(std::function<void(const std::string&)> handle)
{
    auto input = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(
        input.get(), &QSocketNotifier::activated, [handle = std::move(handle), pending = std::string()]() mutable {
            char chunk[256];
            const ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
            if (got <= 0) {
                QCoreApplication::quit();
                return;
            }
            pending.append(chunk, static_cast<std::size_t>(got));
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
                handle(pending.substr(0, end));
        });
    return input;
}
