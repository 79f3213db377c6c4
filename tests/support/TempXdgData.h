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
    TempXdgData() : home_(Keep("XDG_DATA_HOME")), dirs_(Keep("XDG_DATA_DIRS"))
    {
        QDir().mkpath(Home());
        QDir().mkpath(System());
        setenv("XDG_DATA_HOME", Home().toLocal8Bit().constData(), 1);
        setenv("XDG_DATA_DIRS", System().toLocal8Bit().constData(), 1);
    }

    ~TempXdgData()
    {
        Restore("XDG_DATA_HOME", home_);
        Restore("XDG_DATA_DIRS", dirs_);
    }

    TempXdgData(const TempXdgData&) = delete;
    TempXdgData& operator=(const TempXdgData&) = delete;

    QString Home() const { return root_.path() + "/home"; }
    QString System() const { return root_.path() + "/system"; }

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

    QTemporaryDir root_;
    std::optional<std::string> home_;
    std::optional<std::string> dirs_;
};
