#pragma once
// Data folders of one test's own: XDG_DATA_HOME and XDG_DATA_DIRS point into a temporary folder
// for the fixture's life, so desktop entries and icon themes are the ones the test writes.

#include <cstdlib>
#include <optional>
#include <string>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

class TempXdgData {
public:
    TempXdgData() : m_home(Keep("XDG_DATA_HOME")), m_dirs(Keep("XDG_DATA_DIRS"))
    {
        QDir().mkpath(Home());
        QDir().mkpath(System());
        setenv("XDG_DATA_HOME", Home().toLocal8Bit().constData(), 1);
        setenv("XDG_DATA_DIRS", System().toLocal8Bit().constData(), 1);
    }

    ~TempXdgData()
    {
        Restore("XDG_DATA_HOME", m_home);
        Restore("XDG_DATA_DIRS", m_dirs);
    }

    TempXdgData(const TempXdgData&) = delete;
    TempXdgData& operator=(const TempXdgData&) = delete;

    QString Home() const { return m_root.path() + "/home"; }
    QString System() const { return m_root.path() + "/system"; }

    // Writes a file under the system data folder (the path is relative to it) and returns its path.
    QString Write(const QString& relative, const QByteArray& contents) const
    {
        const QString path = System() + "/" + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(contents);
        return path;
    }

private:
    static std::optional<std::string> Keep(const char* name)
    {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }

    static void Restore(const char* name, const std::optional<std::string>& value)
    {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }

    QTemporaryDir m_root;
    std::optional<std::string> m_home;
    std::optional<std::string> m_dirs;
};
