#pragma once
// Identifiers of the program's pictures and the loaders that find them among the compiled-in
// resources (src/res/*.qrc). An icon lives under ":/vantrel/icon/<id>/<size>.png", one file per
// size it is drawn at; a bitmap under ":/vantrel/bitmap/<name>.png", a numbered bitmap named by its
// number. A picture that is not there loads as a null image or icon, never as an error.

#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include <QDir>
#include <QIcon>
#include <QImage>
#include <QString>

#include "platform/GdiObjects.h"

// Icons.
constexpr int IDI_VANTREL = 101;       // the application: 16 to 256 pixels
constexpr int IDI_LOAD_FIRST = 110;    // load gauges 110 to 121, 16 x 16: gauge k is lit k rows high
constexpr int LOAD_ICON_COUNT = 12;
constexpr int IDI_PROCESS = 153;       // a process that has no icon of its own: 16 and 32
constexpr int IDI_COMPUTER = 154;      // the process list's own icon: 16 and 32
constexpr int IDI_THREAD = 155;        // every thread: 16 and 32

// Bitmaps.
constexpr int IDB_MODULE_CHIP = 139;   // 12 x 12, magenta where transparent
inline constexpr char SPLASH_BITMAP[] = "SPLASH";  // 400 x 247, sixteen colours

inline QString IconResourceDir(int id)
{
    return QStringLiteral(":/vantrel/icon/%1").arg(id);
}

// The icon drawn at exactly `size` pixels square, or a null image.
inline QImage LoadIconImage(int id, int size)
{
    return QImage(QStringLiteral("%1/%2.png").arg(IconResourceDir(id)).arg(size));
}

// The size nearest to `size` that the icon is drawn at (the larger of two as near), 0 when the
// id has no icon.
inline int NearestIconSize(int id, int size)
{
    int nearest = 0;
    for (const QString& file : QDir(IconResourceDir(id)).entryList({QStringLiteral("*.png")}, QDir::Files)) {
        const int drawn = file.section(QLatin1Char('.'), 0, 0).toInt();
        const int distance = std::abs(drawn - size), best = std::abs(nearest - size);
        if (nearest == 0 || distance < best || (distance == best && drawn > nearest))
            nearest = drawn;
    }
    return nearest;
}

// An icon handle (DestroyIcon when done) drawn at the size nearest to `size`; null when the id
// has no icon.
// The compiled-in pictures never change: each is decoded once and every handle shares it, so a
// thousand rows with the generic process icon hold one picture.
inline HICON LoadResourceIcon(int id, int size = 32)
{
    static auto* const decoded = new std::map<std::pair<int, int>, HICON>;  // live for the program
    HICON& icon = (*decoded)[{id, size}];
    if (!icon)
        icon = CreateIconFromImage(LoadIconImage(id, NearestIconSize(id, size)));
    return CopyIcon(icon);
}

// Every size the icon is drawn at, for Qt to choose from; a null icon when the id has none.
inline QIcon LoadIconResource(int id)
{
    QIcon icon;
    const QDir dir(IconResourceDir(id));
    for (const QString& file : dir.entryList({QStringLiteral("*.png")}, QDir::Files))
        icon.addFile(dir.filePath(file));
    return icon;
}

// The bitmap with this resource name ("SPLASH", or a number such as "139"), or a null image.
inline QImage LoadBitmapResource(const std::string& name)
{
    return QImage(QStringLiteral(":/vantrel/bitmap/%1.png").arg(QString::fromStdString(name)));
}

inline QImage LoadBitmapResource(int id)
{
    return LoadBitmapResource(std::to_string(id));
}
