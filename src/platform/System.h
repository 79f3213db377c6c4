#pragma once
// Facts about this machine, and the calling thread's last error code.

#include "platform/WinTypes.h"

// Copies the machine's name (the host name up to its first dot) into buffer, *size being the
// buffer's capacity in characters. On success *size is the name's length without the terminating
// zero. When the name and its terminator do not fit, it returns FALSE, stores the size needed
// (terminator included) in *size and sets the last error to ERROR_BUFFER_OVERFLOW.
BOOL GetComputerNameA(char* buffer, DWORD* size);

// The error code the last failing call of this layer set on the calling thread.
DWORD GetLastError();
void SetLastError(DWORD error);
