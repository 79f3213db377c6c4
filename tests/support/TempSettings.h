#pragma once
// A settings store of its own for one test: a temporary configuration home that the store's file
// goes into, removed with the fixture.

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <QDir>
#include <QTemporaryDir>

class TempSettings {
public:
    TempSettings()
    {
        setenv("XDG_CONFIG_HOME", m_home.path().toLocal8Bit().constData(), 1);
    }

    std::string FilePath() const { return m_home.path().toStdString() + "/Carvenholt/Vantrel.conf"; }

    void WriteRaw(const std::string& contents) const
    {
        const std::string dir = m_home.path().toStdString() + "/Carvenholt";
        QDir().mkpath(QString::fromStdString(dir));
        std::ofstream(FilePath()) << contents;
    }

    bool FileContains(const std::string& text) const
    {
        std::ifstream in(FilePath());
        std::stringstream all;
        all << in.rdbuf();
        return all.str().find(text) != std::string::npos;
    }

private:
    QTemporaryDir m_home;
};
