#include "platform/Beep.h"

#include "platform/DisplayBell.h"

namespace {

BeepHook& Hook()
{
    static BeepHook hook;
    return hook;
}

}  // namespace

BOOL Beep(DWORD frequency, DWORD duration)
{
    if (Hook()) {
        Hook()(frequency, duration);
        return TRUE;
    }
    return RingDisplayBell(frequency, duration) ? TRUE : FALSE;
}

void SetBeepHookForTesting(BeepHook hook)
{
    Hook() = std::move(hook);
}
