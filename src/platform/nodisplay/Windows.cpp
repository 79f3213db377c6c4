#include "platform/Windows.h"

// Without a display there are no windows: every call takes its failure path.

BOOL EnumWindows(WNDENUMPROC, LPARAM)
{
    return FALSE;
}

DWORD GetWindowThreadProcessId(HWND, DWORD* threadId)
{
    if (threadId)
        *threadId = 0;
    return 0;
}

std::vector<HWND> GetProcessWindows(DWORD)
{
    return {};
}

std::vector<HWND> GetProcessClientWindows(DWORD)
{
    return {};
}

std::vector<WindowAnswer> ProbeWindows(const std::vector<HWND>& windows, UINT)
{
    return std::vector<WindowAnswer>(windows.size(), WindowAnswer::Gone);
}

std::vector<WindowIconImage> GetWindowIcons(HWND)
{
    return {};
}
