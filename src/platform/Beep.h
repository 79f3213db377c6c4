#pragma once
// The bell.
//
// Contract:
// - Beep rings the display's bell at the given pitch (Hz) for the given time (ms), through the
//   layer's own display connection: the keyboard's bell settings are set for the one ring and
//   put back right after. It returns at once; the server plays the sound.
// - TRUE when the ring was sent to the server; FALSE without a display (nothing happens).
// - Pitches and durations above 32767 are rung at 32767.

#include <functional>

#include "platform/WinTypes.h"

BOOL Beep(DWORD frequency, DWORD duration);

// Test seam: while a hook is set, every Beep call goes to it (and returns TRUE) instead of the
// display. An empty function removes the hook.
using BeepHook = std::function<void(DWORD frequency, DWORD duration)>;
void SetBeepHookForTesting(BeepHook hook);
