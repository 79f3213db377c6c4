#pragma once
// A span of whole seconds: how long a process or the view has been running.

#include <string>

#include "platform/WinTypes.h"

class CTimeSpan {
public:
    constexpr CTimeSpan() = default;
    constexpr CTimeSpan(LONGLONG days, int hours, int minutes, int seconds)
        : m_seconds(((days * 24 + hours) * 60 + minutes) * 60 + seconds)
    {
    }

    static constexpr CTimeSpan FromSeconds(LONGLONG seconds)
    {
        CTimeSpan span;
        span.m_seconds = seconds < 0 ? 0 : seconds;
        return span;
    }

    constexpr LONGLONG GetTotalSeconds() const { return m_seconds; }
    constexpr LONGLONG GetDays() const { return m_seconds / 86400; }
    constexpr int GetHours() const { return static_cast<int>(m_seconds / 3600 % 24); }
    constexpr int GetMinutes() const { return static_cast<int>(m_seconds / 60 % 60); }
    constexpr int GetSeconds() const { return static_cast<int>(m_seconds % 60); }

    CTimeSpan& operator+=(const CTimeSpan& other)
    {
        m_seconds += other.m_seconds;
        return *this;
    }
    friend constexpr bool operator==(const CTimeSpan&, const CTimeSpan&) = default;

    // %D the whole days, %H the hours within the day, %M the minutes and %S the seconds (two
    // digits each), %% a percent sign; every other character is copied.
    std::string Format(const char* format) const;

private:
    LONGLONG m_seconds = 0;  // never negative in the program's use
};
