/*
 * Expands the format in one pass, building each replacement in a small buffer; 90061 seconds with
 * "%D %H:%M:%S" gives "1 01:01:01".
 */
#include "platform/TimeSpan.h"

#include <cstdio>

std::string CTimeSpan::Format(const char* format) const
{
    std::string text;
    char field[24];
    for (const char* at = format; *at; ++at) {
        // A lone % at the end is copied as it stands, which keeps ++at below from consuming the
        // terminator.
        if (*at != '%' || at[1] == '\0') {
            text += *at;
            continue;
        }
        switch (*++at) {
        case 'D':
            std::snprintf(field, sizeof field, "%lld", static_cast<long long>(GetDays()));
            break;
        case 'H':
            std::snprintf(field, sizeof field, "%02d", GetHours());
            break;
        case 'M':
            std::snprintf(field, sizeof field, "%02d", GetMinutes());
            break;
        case 'S':
            std::snprintf(field, sizeof field, "%02d", GetSeconds());
            break;
        default:
            // Both %% and unknown letters lose the leading %, so %x gives x.
            field[0] = *at;
            field[1] = '\0';
            break;
        }
        text += field;
    }
    return text;
}
