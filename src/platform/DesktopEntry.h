#pragma once
// The reader of desktop-entry files (applications/*.desktop): what the icon lookup needs of one,
// the programs it starts and the icon it names. The files are anyone's, so any bytes are read
// without fault; what does not fit the form is passed over.

#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

struct DesktopEntry {
    QStringList programs;  // Exec and TryExec programs, as written, each non-empty
    QString icon;          // the Icon= value, non-empty
};

// The program an Exec or TryExec value starts: its first word, quotes and escapes undone.
QString ProgramOf(const QString& value);

// The [Desktop Entry] group of a file's contents (UTF-8 lines of key=value, later keys winning
// for Icon); nullopt when it names no icon or no program.
std::optional<DesktopEntry> ParseDesktopEntry(const QByteArray& contents);
