/*
 * Rings the X server's bell by changing the keyboard's pitch and duration for one ring, then
 * restoring the values read beforehand.
 */
#include "platform/DisplayBell.h"

#include <algorithm>
#include <cstdlib>

#include "platform/x11/X11Connection.h"

namespace {

// The X protocol carries both settings as signed 16-bit numbers, so larger requests are clamped.
constexpr DWORD MaxBellSetting = 32767;

}  // namespace

bool RingDisplayBell(DWORD frequency, DWORD duration)
{
    X11Display* display = OpenX11Display();
    if (!display)
        return false;
    xcb_connection_t* c = display->connection;
    xcb_get_keyboard_control_reply_t* before =
        xcb_get_keyboard_control_reply(c, xcb_get_keyboard_control(c), nullptr);
    const std::uint32_t ring[] = {std::min(frequency, MaxBellSetting), std::min(duration, MaxBellSetting)};
    xcb_change_keyboard_control(c, XCB_KB_BELL_PITCH | XCB_KB_BELL_DURATION, ring);
    // Zero percent means the keyboard's base volume, not silence.
    xcb_bell(c, 0);
    if (before) {
        const std::uint32_t restore[] = {before->bell_pitch, before->bell_duration};
        xcb_change_keyboard_control(c, XCB_KB_BELL_PITCH | XCB_KB_BELL_DURATION, restore);
        std::free(before);
    }
    // Requests wait in a buffer until flushed; the result speaks for the connection, not for a
    // sound heard.
    xcb_flush(c);
    return !xcb_connection_has_error(c);
}
