/*
 * Keeps one error code per thread and derives the short machine name from what uname reports.
 */
#include "platform/System.h"

#include <sys/utsname.h>

#include <cstring>
#include <string_view>

namespace {
thread_local DWORD t_lastError = 0;
}

DWORD GetLastError() { return t_lastError; }

void SetLastError(DWORD error) { t_lastError = error; }

BOOL GetComputerNameA(char* buffer, DWORD* size)
{
    utsname names{};
    if (size == nullptr || uname(&names) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string_view name(names.nodename);
    // Without a dot, find gives npos and the whole name stays; "desk.lan" becomes "desk".
    name = name.substr(0, name.find('.'));
    // A null buffer also ends here, so a caller can ask for the size first: "desk" needs 5.
    if (buffer == nullptr || *size < name.size() + 1) {
        *size = static_cast<DWORD>(name.size() + 1);
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    std::memcpy(buffer, name.data(), name.size());
    buffer[name.size()] = '\0';
    *size = static_cast<DWORD>(name.size());
    return TRUE;
}
