/*
 * Reports that no bell was rung, whatever the arguments.
 */
#include "platform/DisplayBell.h"

bool RingDisplayBell(DWORD, DWORD)
{
    return false;
}
