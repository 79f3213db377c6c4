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

BOOL IsWindow(HWND)
{
    return FALSE;
}

LRESULT SendMessageTimeoutA(HWND, UINT, WPARAM, LPARAM, UINT, UINT, PDWORD_PTR result)
{
    if (result)
        *result = 0;
    return 0;
}

std::vector<WindowIconImage> GetWindowIcons(HWND)
{
    return {};
}

void ExpireWindowListForTesting() {}
