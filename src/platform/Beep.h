#pragma once
// The bell.
//
// Contract:
// - Beep rings the display's bell at the given pitch (Hz) for the given time (ms), through the
//   layer's own display connection: the keyboard's bell settings are set for the one ring and
//   put back right after. It returns at once; the server plays the sound.
// - TRUE when the ring was sent to the server; FALSE without a display (nothing happens).
// - Pitches and durations above 32767 are rung at 32767.

#include "platform/WinTypes.h"

BOOL Beep(DWORD frequency, DWORD duration);
