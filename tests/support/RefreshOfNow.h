#pragma once
// A refresh that shows this machine as it is at the call. A refresh of the process list is
// served the newest scan the source's own thread has finished, which is the one the refresh
// before it asked for (platform/LocalPerfSource.h); a test that has just changed something and
// looks at the very next refresh asks for a scan begun from now on, as a list shown again does.

#include "model/BaseList.h"

inline void RefreshOfNow(CBaseList& list, BOOL autoClear = FALSE)
{
    list.GetMachine().RequestFreshPerformanceData();
    list.Refresh(autoClear);
}
