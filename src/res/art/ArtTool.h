#pragma once
// What the picture generators share: the command line (one output directory), an offscreen Qt
// for drawing, and saving each picture with a word when it cannot be written.

#include <cstdio>
#include <functional>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QString>

inline bool SaveArt(const QImage& image, const QDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    if (image.save(path, "PNG"))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

// Runs drawAll into the directory named on the command line; 0 when every picture was saved.
inline int RunArtTool(int argc, char** argv, const std::function<bool(const QDir&)>& drawAll)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIRECTORY\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(dir.path()))
        return 1;
    return drawAll(dir) ? 0 : 1;
}
