/*
 * Pulls the icon name and the started programs out of a desktop entry: ParseDesktopEntry walks the
 * lines, keeps those inside one group, and passes each program value through ProgramOf.
 */
#include "platform/DesktopEntry.h"

QString ProgramOf(const QString& value)
{
    const QString text = value.trimmed();
    QString program;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == '"') {
            // The quote only switches the mode and is dropped, so "/opt/my app/run" %U yields
            // /opt/my app/run.
            quoted = !quoted;
        } else if (c == '\\' && quoted && i + 1 < text.size()) {
            program += text[++i];
        } else if (c.isSpace() && !quoted) {
            break;
        } else {
            program += c;
        }
    }
    return program;
}

std::optional<DesktopEntry> ParseDesktopEntry(const QByteArray& contents)
{
    DesktopEntry entry;
    bool inGroup = false;
    for (const QByteArray& raw : contents.split('\n')) {
        // Trimming also removes the carriage return of a CRLF line.
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith('[')) {
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype equals = line.indexOf('=');
        // -1 means no equals sign, 0 an empty key; blank lines fall out here too.
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == "Icon")
            entry.icon = value;
        else if ((key == "Exec" || key == "TryExec") && !ProgramOf(value).isEmpty())
            entry.programs << ProgramOf(value);
    }
    if (entry.icon.isEmpty() || entry.programs.isEmpty())
        return std::nullopt;
    return entry;
}
