#pragma once
// Application icons: of an executable file, through the desktop entries that start it, and of a
// top-level window, through the icon its client publishes.
//
// Contract:
// - ExtractIconA(instance, file, 0) looks for a desktop entry (applications/*.desktop, also in
//   subfolders, under $XDG_DATA_HOME and each of $XDG_DATA_DIRS, earlier folders first) whose
//   TryExec or Exec program is that file (also through symbolic links and PATH), or else has
//   its base name. Its Icon= names an icon of the icon theme (the toolkit's own theme, else
//   Adwaita, with hicolor behind it, searched under the same data folders) or a picture file by
//   absolute path. The icon is 32 x 32. No entry, no icon, an unloadable picture or one larger
//   than MaxIconPictureSide on a side: null. Index other than 0: null.
// - Desktop entries, theme indexes and pictures are anyone's who may write the user's data
//   folders: each is read only when it is a regular file, opened without blocking and up to a
//   bound (platform/ProcFiles.h, ReadRegularFile); theme icons are found by our own lookup
//   (platform/IconTheme.h), not the toolkit's, which would open a FIFO and wait on it.
// - The entries are read once into an index, read again when the data folders or their
//   applications folders change; a lookup then costs a few stat calls and map searches. A theme
//   icon is looked up once per name while they stay the same.
// - Theme icons need the GUI application object; without one only picture files load.
// - WindowIcon gives the window's _NET_WM_ICON as a 32 x 32 icon: the smallest image at least
//   that large, else the largest, scaled. Null when the window publishes none.
// - The caller destroys every icon with DestroyIcon. Nothing is thrown or logged.

#include "platform/GdiObjects.h"
#include "platform/Windows.h"

struct AppInstance;
using HINSTANCE = AppInstance*;

constexpr int SystemIconSide = 32;
constexpr int MaxIconPictureSide = 4096;

HICON ExtractIconA(HINSTANCE instance, const char* file, UINT index);
HICON WindowIcon(HWND window);
