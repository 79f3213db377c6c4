#pragma once
// The colour settings page: nine colour buttons, one per colour of the stored colour set. It
// shows the stored colours every time it becomes active and writes all nine back when the sheet
// is left with OK, never otherwise.

#include <array>

#include "dialogs/PropertyPage.h"
#include "platform/Gdi.h"

class CColourPicker;
class IColourSink;

class CColorsDlg : public CPropertyPage {
    Q_OBJECT

public:
    explicit CColorsDlg(QWidget* parent = nullptr);

    BOOL OnSetActive() override;
    BOOL OnKillActive() override;

    // The buttons by control identifier (1018 to 1026), null for any other number.
    CColourPicker* Picker(int controlId) const;

private:
    struct Binding;
    void BuildLayout();
    // Every button with its key and default, in the order the colours are stored.
    std::array<Binding, 9> Bindings() const;
    void ShowAutomaticAsDefault(COLORREF colour, int controlId);
    void OnColourChosen(COLORREF colour, int controlId);

    // In the order the page reads and stores them; each owned by the page's widget tree.
    CColourPicker* m_textSample = nullptr;   // 1022 "Text": edits the caption colour, the text colour
    CColourPicker* m_backSample = nullptr;   // 1023 "Bkgnd": edits the fill colour, the background
    CColourPicker* m_grid = nullptr;         // 1024 "Grid"
    CColourPicker* m_activityLo = nullptr;   // 1018
    CColourPicker* m_activityHi = nullptr;   // 1019
    CColourPicker* m_memoryLo = nullptr;     // 1020
    CColourPicker* m_memoryHi = nullptr;     // 1021
    CColourPicker* m_hungLo = nullptr;       // 1025
    CColourPicker* m_hungHi = nullptr;       // 1026
};

// The "&Colors..." command: runs the "Settings" sheet with the colour page and, when it is left
// with OK, tells the sink. Returns what the sheet returned (IDOK or IDCANCEL).
int RunColourSettings(IColourSink& sink);
