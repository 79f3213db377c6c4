#pragma once
// Whether a process of this machine can run at all just now.

#include "platform/WinTypes.h"

// Whether the process stands stopped (state T, by a signal, or t, by a tracer): it runs no
// code, so none of its windows can answer. startTime is its start as the snapshots give it
// (100 ns units since boot), so that a later process on the identifier is not taken for it; 0
// takes whichever holds the identifier. FALSE when the process is gone, is another one, or its
// stat cannot be read. Cost: one read of /proc/<pid>/stat.
bool IsProcessStopped(DWORD processId, LONGLONG startTime);
