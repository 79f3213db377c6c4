/*
 * Finds the file of an icon by walking a chain of themes that grows as it is read: FindThemeIcon
 * has ReadIndex parse a theme's index into folders and parents, FindInTheme probes those folders
 * with stat, and the parents join the end of the chain. Nothing is kept between calls, so the
 * indexes are read again each time and a caller that asks often has to remember the answers.
 */
#include "platform/IconTheme.h"

#include <sys/stat.h>

#include <climits>
#include <map>
#include <optional>
#include <set>
#include <string>

#include <QFile>

#include "platform/ProcFiles.h"

namespace {

constexpr std::size_t MaxThemeIndexBytes = 1u << 20;
// The order is a preference: within one folder a .png is taken before an .svg, and an .svg before
// an .xpm.
constexpr const char* Extensions[] = {".png", ".svg", ".xpm"};

// One [group] of an index.theme, its keys as written.
using Group = std::map<QString, QString>;

std::map<QString, Group> ParseGroups(const QByteArray& contents)
{
    std::map<QString, Group> groups;
    Group* current = nullptr;
    for (const QByteArray& raw : contents.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith('[') && line.endsWith(']')) {
            // The pointer stays good while more groups are added, because a std::map does not move
            // its elements. A group that appears twice is merged.
            current = &groups[line.mid(1, line.size() - 2)];
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        // Only the first equals sign divides, so a value may hold others; a line that starts with
        // one has no key and is skipped.
        if (current && equals > 0)
            (*current)[line.left(equals).trimmed()] = line.mid(equals + 1).trimmed();
    }
    return groups;
}

// Sizes beyond any screen's are taken for errors, so that no sum of two can overflow.
constexpr int LargestSide = 1 << 16;

int Number(const Group& group, const char* key, int otherwise)
{
    // A missing key leaves ok false, so it ends like text, a negative number or 70000, which is
    // above 65536: the caller's default is returned, itself unchecked.
    const auto found = group.find(key);
    bool ok = false;
    const int value = found == group.end() ? otherwise : found->second.toInt(&ok);
    return ok && value >= 0 && value <= LargestSide ? value : otherwise;
}

std::optional<IconThemeFolder> FolderOf(const QString& path, const Group& group)
{
    IconThemeFolder folder;
    folder.path = path;
    folder.size = Number(group, "Size", -1);
    // The default of -1 lets a missing Size fail the same test as a Size of 0.
    if (folder.size <= 0 || Number(group, "Scale", 1) != 1)
        return std::nullopt;
    const auto type = group.find("Type");
    const QString kind = type == group.end() ? QString("Threshold") : type->second;
    folder.kind = kind == "Fixed" ? IconThemeFolder::Fixed
                  : kind == "Scalable" ? IconThemeFolder::Scalable
                                       : IconThemeFolder::Threshold;
    folder.minSize = Number(group, "MinSize", folder.size);
    folder.maxSize = Number(group, "MaxSize", folder.size);
    folder.threshold = Number(group, "Threshold", 2);
    return folder;
}

bool IsRegularFile(const QString& path)
{
    struct stat status {};
    // stat follows links, so a link to a regular file counts, and it opens nothing, so a FIFO
    // cannot make it wait.
    return stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

// The theme's index from the first base folder that holds one as a regular file.
std::optional<IconThemeIndex> ReadIndex(const QString& theme, const QStringList& baseFolders)
{
    for (const QString& base : baseFolders) {
        const QString path = base + '/' + theme + "/index.theme";
        // The first index that can be read ends the search even if it parses to nothing; the other
        // base folders still supply icon files in FindInTheme.
        if (const std::optional<std::string> contents = ReadRegularFile(QFile::encodeName(path).constData(),
                                                                        MaxThemeIndexBytes))
            return ParseIconThemeIndex(QByteArray(contents->data(), static_cast<qsizetype>(contents->size())));
    }
    return std::nullopt;
}

// The icon in one theme: a folder meant for the side first, else the closest.
QString FindInTheme(const QString& name, int side, const QString& theme, const IconThemeIndex& index,
                    const QStringList& baseFolders)
{
    QString closest;
    int closestDistance = INT_MAX;
    for (const IconThemeFolder& folder : index.folders) {
        for (const QString& base : baseFolders) {
            for (const char* extension : Extensions) {
                const QString path = base + '/' + theme + '/' + folder.path + '/' + name + extension;
                if (!IsRegularFile(path))
                    continue;
                if (folder.Fits(side))
                    return path;
                // Strictly less, so the earlier of two equally distant files stays. For side 32 a
                // Fixed 24 (8 away) beats a Fixed 48 (16 away), but a Fixed 32 further down still
                // wins through Fits.
                if (folder.Distance(side) < closestDistance) {
                    closest = path;
                    closestDistance = folder.Distance(side);
                }
            }
        }
    }
    return closest;
}

}  // namespace

bool IconThemeFolder::Fits(int side) const
{
    switch (kind) {
    case Fixed: return side == size;
    case Scalable: return minSize <= side && side <= maxSize;
    default: return size - threshold <= side && side <= size + threshold;
    }
}

int IconThemeFolder::Distance(int side) const
{
    // The result is 0 exactly when Fits is true. Size 48 with Threshold 2 spans 46 to 50, so sides
    // 32 and 64 are both 14 away.
    const int low = kind == Fixed ? size : kind == Scalable ? minSize : size - threshold;
    const int high = kind == Fixed ? size : kind == Scalable ? maxSize : size + threshold;
    return side < low ? low - side : side > high ? side - high : 0;
}

IconThemeIndex ParseIconThemeIndex(const QByteArray& contents)
{
    const std::map<QString, Group> groups = ParseGroups(contents);
    IconThemeIndex index;
    const auto theme = groups.find("Icon Theme");
    if (theme == groups.end())
        return index;
    const auto value = [&](const char* key) {
        const auto found = theme->second.find(key);
        return found == theme->second.end() ? QString() : found->second;
    };
    for (const QString& inherited : value("Inherits").split(',', Qt::SkipEmptyParts))
        index.inherits << inherited.trimmed();
    for (const QString& path : value("Directories").split(',', Qt::SkipEmptyParts)) {
        const auto group = groups.find(path.trimmed());
        // A listed folder needs a group of its own, and two dots in a row are refused so that the
        // path cannot climb out of the theme's folder.
        if (group == groups.end() || path.contains(".."))
            continue;
        if (std::optional<IconThemeFolder> folder = FolderOf(path.trimmed(), group->second))
            index.folders.push_back(std::move(*folder));
    }
    return index;
}

QString FindThemeIcon(const QString& name, int side, const QString& theme, const QString& fallbackTheme,
                      const QStringList& baseFolders, const QStringList& pixmapFolders)
{
    if (name.isEmpty() || name.contains('/'))
        return QString();
    QStringList chain{theme};
    std::set<QString> met{theme};
    const auto follow = [&](const QString& next) {
        // met admits a theme once, so themes that inherit each other cannot keep the loop running.
        if (!next.isEmpty() && !next.contains('/') && met.insert(next).second)
            chain << next;
    };
    // The chain grows inside the loop, hence the index and the size read anew on every pass.
    for (qsizetype i = 0; i < chain.size(); ++i) {
        if (const std::optional<IconThemeIndex> index = ReadIndex(chain[i], baseFolders)) {
            const QString found = FindInTheme(name, side, chain[i], *index, baseFolders);
            if (!found.isEmpty())
                return found;
            for (const QString& inherited : index->inherits)
                follow(inherited);
        }
        // Tried only after the last theme has added its parents, so the fallback comes behind
        // them: a theme inheriting A and B gives theme, A, B, fallback.
        if (i + 1 == chain.size())
            follow(fallbackTheme);
    }
    for (const QString& folder : pixmapFolders)
        for (const char* extension : Extensions)
            if (IsRegularFile(folder + '/' + name + extension))
                return folder + '/' + name + extension;
    return QString();
}
