#pragma once
// The display-specific half of Beep: one variant per build (x11/ or nodisplay/).

#include "platform/WinTypes.h"

// Rings the bell once; false when there is no display.
bool RingDisplayBell(DWORD frequency, DWORD duration);
