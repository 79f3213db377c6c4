/*
 * Walks the arguments once and records what each asks for in the caller's CCommandLineInfo, where
 * a later argument meets the state left by earlier ones.
 */
#include "app/CommandLineInfo.h"

#include <QString>

void CCommandLineInfo::ParseParam(const std::string& param, bool flag)
{
    if (!flag) {
        // FileOpen also marks the name as taken: given "a.txt b.txt", the first is stored and the
        // second is dropped.
        if (m_nShellCommand == FileNew) {
            m_nShellCommand = FileOpen;
            m_strFileName = param;
        }
        return;
    }
    const QString name = QString::fromStdString(param);
    if (name.compare(QLatin1String("Embedding"), Qt::CaseInsensitive) == 0) {
        m_bRunEmbedded = true;
        m_bShowSplash = false;
    } else if (name.compare(QLatin1String("Automation"), Qt::CaseInsensitive) == 0) {
        m_bRunAutomated = true;
        m_bShowSplash = false;
    }
}

void ParseCommandLine(CCommandLineInfo& info, const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // An absolute path also begins with '/': a switch never holds another one.
        const bool flag = argument.startsWith('-') || (argument.startsWith('/') && argument.count('/') == 1);
        // "-Embedding" arrives as "Embedding" with flag true; "/home/a.txt" holds two slashes, so
        // it arrives whole with flag false.
        info.ParseParam((flag ? argument.mid(1) : argument).toStdString(), flag);
    }
}
