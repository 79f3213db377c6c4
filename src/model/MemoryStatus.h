#pragma once
// The machine's memory figures as the lists and entries read them: GlobalMemoryStatus, unless a
// test has put figures of its own in (a live machine's figures change between two reads).

#include "platform/Memory.h"

MEMORYSTATUS ReadMemoryStatus();

void SetMemoryStatusForTesting(const MEMORYSTATUS& status);
void ResetMemoryStatusForTesting();
