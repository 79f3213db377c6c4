/*
 * Turns a program's path or a window into a 32 x 32 icon. For a path, IconNameFor looks up an icon
 * name in an index built from the desktop entries, and PictureFile or ThemeIcon turns the name
 * into a picture; a window supplies its own pictures. Both ways end in SystemSized. The index and
 * the theme pictures live in function-local statics that are renewed when the strings from
 * IndexSources change; no lock guards them, so calls must not overlap.
 */
#include "platform/Icons.h"

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QPainter>
#include <QStandardPaths>

#include "platform/DesktopEntry.h"
#include "platform/IconTheme.h"
#include "platform/ProcFiles.h"

namespace {

// Anyone who may write the user's data folders chooses these files: each is read only when it is
// a regular file, and only up to its bound.
constexpr std::size_t MaxDesktopEntryBytes = 256 * 1024;
constexpr std::size_t MaxIconFileBytes = 32u << 20;

// The order is a precedence: the user's folder first, then the system ones as listed, without
// repeats. An empty variable counts as unset.
QStringList DataDirectories()
{
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + "/.local/share";
    QString system = qEnvironmentVariable("XDG_DATA_DIRS");
    if (system.isEmpty())
        system = "/usr/local/share:/usr/share";
    QStringList dirs{home};
    for (const QString& dir : system.split(':', Qt::SkipEmptyParts))
        if (!dirs.contains(dir))
            dirs << dir;
    return dirs;
}

QString ResolvedProgram(const QString& program)
{
    const QString found = program.contains('/') ? program : QStandardPaths::findExecutable(program);
    // canonicalFilePath is empty for a file that does not exist, and the path is then kept
    // unresolved. A bare name not found on PATH gives an empty result.
    const QString canonical = found.isEmpty() ? QString() : QFileInfo(found).canonicalFilePath();
    return canonical.isEmpty() ? found : canonical;
}

std::optional<QByteArray> ReadUserFile(const QString& path, std::size_t maxBytes)
{
    const std::optional<std::string> contents = ReadRegularFile(QFile::encodeName(path).constData(), maxBytes);
    if (!contents)
        return std::nullopt;
    return QByteArray(contents->data(), static_cast<qsizetype>(contents->size()));
}

std::optional<DesktopEntry> ReadDesktopEntry(const QString& path)
{
    const std::optional<QByteArray> contents = ReadUserFile(path, MaxDesktopEntryBytes);
    return contents ? ParseDesktopEntry(*contents) : std::nullopt;
}

// Icon names by the programs that desktop entries start; the first entry met wins.
struct DesktopIndex {
    QStringList sources;                // the data folders and each applications folder's time
    std::map<QString, QString> byPath;  // resolved program path -> Icon=
    std::map<QString, QString> byName;  // program base name -> Icon=

    // emplace keeps the value already there, so entries have to be added in order of precedence. A
    // program that resolves to nothing is still indexed by its base name.
    void Add(const DesktopEntry& entry)
    {
        for (const QString& program : entry.programs) {
            const QString resolved = ResolvedProgram(program);
            if (!resolved.isEmpty())
                byPath.emplace(resolved, entry.icon);
            byName.emplace(QFileInfo(program).fileName(), entry.icon);
        }
    }
};

QStringList IndexSources(const QStringList& dataDirs)
{
    QStringList sources;
    for (const QString& dir : dataDirs) {
        // A missing folder gets -1, so its later creation changes the string too, for example from
        // /usr/share@-1 to /usr/share@1000.
        const QFileInfo applications(dir + "/applications");
        sources << dir + '@' +
                       QString::number(applications.exists() ? applications.lastModified().toMSecsSinceEpoch() : -1);
    }
    return sources;
}

const DesktopIndex& CurrentIndex()
{
    static DesktopIndex index;
    const QStringList dirs = DataDirectories();
    const QStringList sources = IndexSources(dirs);
    // The first call never matches: index.sources starts empty, while sources holds at least the
    // home folder.
    if (sources == index.sources)
        return index;
    // The times were taken before the entries are read, so a folder whose time moves during the
    // reading differs at the next call and is read again.
    index = DesktopIndex{sources, {}, {}};
    for (const QString& dir : dirs) {
        QDirIterator files(dir + "/applications", {"*.desktop"}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            if (const std::optional<DesktopEntry> entry = ReadDesktopEntry(files.next()))
                index.Add(*entry);
    }
    return index;
}

QString IconNameFor(const QString& file)
{
    const DesktopIndex& index = CurrentIndex();
    // Index keys are canonical where the file exists, so a path matches as given or once its links
    // are resolved. The base name is the last resort: /opt/x/editor can match an entry that starts
    // plain editor.
    for (const QString& path : {file, QFileInfo(file).canonicalFilePath()}) {
        auto found = index.byPath.find(path);
        if (!path.isEmpty() && found != index.byPath.end())
            return found->second;
    }
    auto named = index.byName.find(QFileInfo(file).fileName());
    return named == index.byName.end() ? QString() : named->second;
}

// A picture placed in the middle of a transparent 32 x 32 square, scaled to fit.
QImage SystemSized(const QImage& picture)
{
    const QImage source = picture.convertToFormat(QImage::Format_ARGB32);
    if (source.size() == QSize(SystemIconSide, SystemIconSide))
        return source;
    // A 64 x 48 picture becomes 32 x 24 and is drawn at (0, 4); a smaller one is enlarged.
    const QImage scaled = source.scaled(SystemIconSide, SystemIconSide, Qt::KeepAspectRatio,
                                        Qt::SmoothTransformation);
    QImage square(SystemIconSide, SystemIconSide, QImage::Format_ARGB32);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    // Copies colour and alpha as they are instead of blending them with the square.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage((SystemIconSide - scaled.width()) / 2, (SystemIconSide - scaled.height()) / 2, scaled);
    painter.end();
    return square;
}

QImage PictureFile(const QString& path)
{
    std::optional<QByteArray> contents = ReadUserFile(path, MaxIconFileBytes);
    if (!contents)
        return QImage();
    // The buffer works on contents itself, so contents must outlive the reader.
    QBuffer bytes(&*contents);
    // The file's name still tells its format when its first bytes do not.
    QImageReader reader(&bytes, QFileInfo(path).suffix().toLatin1());
    // The size is asked for before read, so an oversized picture is refused before its pixels are
    // decoded: 4096 on a side passes, 4097 does not. A size the reader cannot tell is refused too.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > MaxIconPictureSide || size.height() > MaxIconPictureSide)
        return QImage();
    // A drawing is rendered at the size it is shown at.
    if (reader.format() == "svg")
        reader.setScaledSize(size.scaled(SystemIconSide, SystemIconSide, Qt::KeepAspectRatio));
    return reader.read();
}

// Points the toolkit's theme lookup at the data folders once they change.
void PrepareIconTheme(const QStringList& dataDirs)
{
    QStringList themePaths = QIcon::themeSearchPaths();
    QStringList pixmapPaths = QIcon::fallbackSearchPaths();
    // Paths are only appended below, so comparing counts is enough to notice a change.
    const qsizetype before = themePaths.size() + pixmapPaths.size();
    for (const QString& dir : dataDirs) {
        if (!themePaths.contains(dir + "/icons"))
            themePaths << dir + "/icons";
        if (!pixmapPaths.contains(dir + "/pixmaps"))
            pixmapPaths << dir + "/pixmaps";
    }
    if (themePaths.size() + pixmapPaths.size() != before) {
        QIcon::setThemeSearchPaths(themePaths);
        QIcon::setFallbackSearchPaths(pixmapPaths);
    }
    // hicolor serves as the fallback, so as the main theme it counts as none chosen.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == "hicolor")
        QIcon::setThemeName("Adwaita");
    if (QIcon::fallbackThemeName().isEmpty())
        QIcon::setFallbackThemeName("hicolor");
}

// Absolute folders only: the toolkit's own resource folders are no files to read.
QStringList FileFolders(const QStringList& folders)
{
    QStringList files;
    for (const QString& folder : folders)
        if (QDir::isAbsolutePath(folder))
            files << folder;
    return files;
}

// The theme's icons are found and read here, not by the toolkit, which would open whatever the
// theme folders hold. Each name is looked up once while the data folders stay as they are.
QImage ThemeIcon(QString name)
{
    // Left before the cache is touched, so a name asked for too early is looked up again once the
    // application exists.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QImage();
    for (const char* extension : {".png", ".svg", ".xpm"})
        if (name.endsWith(extension))
            name.chop(static_cast<qsizetype>(std::strlen(extension)));
    const QStringList dirs = DataDirectories();
    // Has to come before the sources are gathered, since it may set the theme name that is one of
    // them.
    PrepareIconTheme(dirs);
    static std::map<QString, QImage> found;
    static QStringList foundSources;
    const QStringList sources = IndexSources(dirs) << QIcon::themeName();
    if (sources != foundSources) {
        found.clear();
        foundSources = sources;
    }
    if (const auto known = found.find(name); known != found.end())
        return known->second;
    const QString path = FindThemeIcon(name, SystemIconSide, QIcon::themeName(), QIcon::fallbackThemeName(),
                                       FileFolders(QIcon::themeSearchPaths()),
                                       FileFolders(QIcon::fallbackSearchPaths()));
    // A failure is stored as a null picture, so a missing icon is not searched for again either.
    return found[name] = path.isEmpty() ? QImage() : PictureFile(path);
}

}  // namespace

HICON ExtractIconA(HINSTANCE, const char* file, UINT index)
{
    if (!file || !*file || index != 0)
        return nullptr;
    const QString iconName = IconNameFor(QString::fromLocal8Bit(file));
    if (iconName.isEmpty())
        return nullptr;
    const QImage picture = QDir::isAbsolutePath(iconName) ? PictureFile(iconName) : ThemeIcon(iconName);
    if (picture.isNull())
        return nullptr;
    return CreateIconFromImage(SystemSized(picture));
}

HICON WindowIcon(HWND window)
{
    const std::vector<WindowIconImage> images = GetWindowIcons(window);
    const WindowIconImage* best = nullptr;
    for (const WindowIconImage& image : images) {
        const bool large = image.width >= SystemIconSide && image.height >= SystemIconSide;
        const bool bestLarge = best && best->width >= SystemIconSide && best->height >= SystemIconSide;
        const auto area = static_cast<std::uint64_t>(image.width) * image.height;
        const auto bestArea = best ? static_cast<std::uint64_t>(best->width) * best->height : 0;
        // A large image beats a small one; among large ones the smaller area wins, among small
        // ones the larger, and a tie keeps the earlier. Sides 16, 48 and 128 give 48; 16 and 24
        // give 24. A 64 x 16 image counts as small.
        if (!best || (large && (!bestLarge || area < bestArea)) || (!large && !bestLarge && area > bestArea))
            best = &image;
    }
    if (!best)
        return nullptr;
    QImage picture(static_cast<int>(best->width), static_cast<int>(best->height), QImage::Format_ARGB32);
    // argb is read as rows of width pixels without gaps, so row 2 of a 48-wide image starts at
    // element 96; scanLine finds the picture's own rows, whatever their padding.
    for (int y = 0; y < picture.height(); ++y)
        std::copy_n(best->argb.data() + static_cast<std::size_t>(y) * best->width, best->width,
                    reinterpret_cast<QRgb*>(picture.scanLine(y)));
    return CreateIconFromImage(SystemSized(picture));
}
