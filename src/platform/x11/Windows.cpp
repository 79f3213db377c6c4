#include "platform/Windows.h"

#include <algorithm>

#include "platform/x11/WindowMap.h"
#include "platform/x11/X11Connection.h"

namespace {

constexpr std::uint32_t MaxIconValues = 4u << 20;

// The process's windows, top first; with onePerClient only the top one of each of its clients.
std::vector<HWND> ProcessWindows(DWORD processId, bool onePerClient)
{
    X11Display* display = OpenX11Display();
    if (!display || processId == 0)
        return {};
    const WindowMap& map = CurrentWindowMap(*display);
    const auto found = map.byOwner.find(processId);
    if (found == map.byOwner.end())
        return {};
    std::vector<HWND> windows;
    std::vector<std::uint32_t> clients;
    for (xcb_window_t window : found->second) {
        const std::uint32_t client = ClientBase(*display, window);
        if (onePerClient && std::find(clients.begin(), clients.end(), client) != clients.end())
            continue;
        clients.push_back(client);
        windows.push_back(HWND(window));
    }
    return windows;
}

}  // namespace

BOOL EnumWindows(WNDENUMPROC proc, LPARAM data)
{
    X11Display* display = OpenX11Display();
    if (!display || !proc)
        return FALSE;
    const std::vector<xcb_window_t> windows = CurrentWindowMap(*display).windows;
    for (xcb_window_t window : windows)
        if (!proc(HWND(window), data))
            break;
    return TRUE;
}

DWORD GetWindowThreadProcessId(HWND window, DWORD* threadId)
{
    if (threadId)
        *threadId = 0;
    X11Display* display = OpenX11Display();
    if (!display || !window)
        return 0;
    return OwnersOfWindows(*display, {window.id}).owners.front();
}

std::vector<HWND> GetProcessWindows(DWORD processId) { return ProcessWindows(processId, false); }

std::vector<HWND> GetProcessClientWindows(DWORD processId) { return ProcessWindows(processId, true); }

std::vector<WindowIconImage> GetWindowIcons(HWND window)
{
    X11Display* display = OpenX11Display();
    if (!display || !window)
        return {};
    const X11Property icon = TakeProperty32(
        *display, RequestProperty32(*display, window.id, display->atoms.netWmIcon, XCB_ATOM_CARDINAL, MaxIconValues));
    return icon.truncated ? std::vector<WindowIconImage>() : ParseWindowIcons(icon.values);
}
