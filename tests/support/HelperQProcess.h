#pragma once
// Helper programs run through QProcess: an environment of the test's choosing (with its
// sanitizer settings passed on, so a report in the helper fails the test like one here), and
// the helper's output read line by line without waiting for ever.

#include <string>
#include <vector>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// Exactly the "NAME=value" entries given, plus the sanitizer settings and runtime folder of the
// test.
inline QProcessEnvironment HelperEnvironment(const std::vector<std::string>& entries)
{
    QProcessEnvironment env;
    for (const std::string& entry : entries) {
        const std::size_t equals = entry.find('=');
        env.insert(QString::fromStdString(entry.substr(0, equals)), QString::fromStdString(entry.substr(equals + 1)));
    }
    for (const char* passed : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "XDG_RUNTIME_DIR"})
        if (qEnvironmentVariableIsSet(passed))
            env.insert(passed, qEnvironmentVariable(passed));
    return env;
}

// The helper's next line without its end; empty when none comes within timeoutMs.
inline std::string ReadHelperLine(QProcess& helper, int timeoutMs)
{
    while (!helper.canReadLine())
        if (!helper.waitForReadyRead(timeoutMs))
            return {};
    return QString::fromLocal8Bit(helper.readLine()).trimmed().toStdString();
}

// Ends a helper that is still running, by its id, and waits for it.
inline void EndHelper(QProcess& helper)
{
    if (helper.state() != QProcess::NotRunning) {
        helper.kill();
        helper.waitForFinished();
    }
}
