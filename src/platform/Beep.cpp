/*
 * Passes pitch and duration to RingDisplayBell and returns its result as a BOOL.
 */
#include "platform/Beep.h"

#include "platform/DisplayBell.h"

BOOL Beep(DWORD frequency, DWORD duration) { return RingDisplayBell(frequency, duration) ? TRUE : FALSE; }
