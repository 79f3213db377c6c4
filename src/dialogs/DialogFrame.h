#pragma once
// The window buttons every modal dialog of the program asks for: a title with the system menu and
// a close box, never a maximise or minimise box, which a window manager would otherwise offer
// for a dialog it can resize.

#include <Qt>

inline constexpr Qt::WindowFlags kModalDialogFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                     Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
