#pragma once
// Icons of the icon themes, found by name without the toolkit's theme loader, which opens
// whatever the theme folders hold: those folders are anyone's who may write the user's data
// folders, and a FIFO there would hold the user-interface thread for good. Only regular files
// count, read through the bounded reader of platform/ProcFiles.h.
//
// A theme is the folder <base>/<theme> of some base folder: its index.theme names its
// sub-folders (Directories=), the size each holds (Size, Type Fixed, Scalable or Threshold,
// MinSize, MaxSize, Threshold, Scale) and the themes it inherits (Inherits=). Sub-folders of
// another scale than 1 are left out.

#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

struct IconThemeFolder {
    enum Kind { Fixed, Scalable, Threshold };
    QString path;  // relative to the theme's folder
    Kind kind = Threshold;
    int size = 0;
    int minSize = 0;
    int maxSize = 0;
    int threshold = 2;

    // Whether the folder's icons are meant for that size, and how far they are from it.
    bool Fits(int side) const;
    int Distance(int side) const;
};

struct IconThemeIndex {
    QStringList inherits;
    std::vector<IconThemeFolder> folders;  // in the order Directories= names them
};

// The index of an index.theme's contents; what does not fit the form is passed over.
IconThemeIndex ParseIconThemeIndex(const QByteArray& contents);

// The file of the icon for a side of `side` pixels: `theme`, then the themes it inherits, then
// `fallbackTheme`, each in every base folder, a folder meant for that size before the closest
// one; then `pixmapFolders` without themes. A name's .png, .svg or .xpm file, regular files only;
// empty when there is none.
QString FindThemeIcon(const QString& name, int side, const QString& theme, const QString& fallbackTheme,
                      const QStringList& baseFolders, const QStringList& pixmapFolders);
