#pragma once
// The state an update handler gives one command: enabled or not, ticked, bulleted, its text.
// Handlers write it; the command router reads it back and shows it on the command's action
// (menu item and toolbar button alike). Whatever a handler leaves unset keeps its default:
// enabled as the router decides, no tick, no bullet, the text unchanged.

#include <optional>
#include <string>

#include "platform/WinTypes.h"

class CCmdUI {
public:
    explicit CCmdUI(UINT id) : m_nID(id) {}

    void Enable(BOOL on = TRUE) { m_enabled = on != FALSE; }
    // 0 clear, 1 ticked, 2 indeterminate (shown ticked).
    void SetCheck(int check = 1)
    {
        m_check = check;
        m_radio = false;
    }
    // A bullet instead of a tick.
    void SetRadio(BOOL on = TRUE)
    {
        m_check = on ? 1 : 0;
        m_radio = true;
    }
    void SetText(const std::string& text) { m_text = text; }

    const UINT m_nID;  // the command being updated

    // What the handlers asked for; unset when no handler said.
    std::optional<bool> GetEnabled() const { return m_enabled; }
    std::optional<int> GetCheck() const { return m_check; }
    bool IsRadio() const { return m_radio; }
    const std::optional<std::string>& GetText() const { return m_text; }

private:
    std::optional<bool> m_enabled;
    std::optional<int> m_check;  // set by SetCheck or SetRadio
    bool m_radio = false;        // the check is shown as a bullet
    std::optional<std::string> m_text;
};
