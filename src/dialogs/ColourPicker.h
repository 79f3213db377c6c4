#pragma once
// A colour button: a sunken swatch of its colour with its caption on it and a drop-down arrow at
// its right end. A click opens the palette popup under it; the button then tells whoever listens
// through five signals, each with the colour and the button's control identifier:
// - ColourOpened (the picked colour) when the popup has just opened;
// - ColourPreview (the hot colour) whenever the popup's hot cell changes;
// - ColourClosed (the final colour) when the popup has ended, always just before
// - ColourChosen (the chosen colour) or ColourCancelled (the colour the popup opened with).
// All are emitted synchronously, in that order. User-interface thread only.

#include <string>

#include <QPushButton>
#include <QString>

#include "platform/Gdi.h"

class CDC;

// Which of its two colours a button edits.
constexpr int PICK_CAPTION = 1;  // the caption colour
constexpr int PICK_FILL = 2;     // the fill colour; also any value other than PICK_CAPTION

class CColourPicker : public QPushButton {
    Q_OBJECT

public:
    CColourPicker(int controlId, const QString& caption, QWidget* parent = nullptr);

    // Each setter repaints the button at once when it is shown.
    void SetFillColour(COLORREF colour);
    void SetCaptionColour(COLORREF colour);
    COLORREF GetFillColour() const { return m_fillColour; }
    COLORREF GetCaptionColour() const { return m_captionColour; }

    // The colour the pick mode edits.
    COLORREF GetPickedColour() const;
    void SetPickedColour(COLORREF colour);

    void SetPickMode(int mode) { m_pickMode = mode; }
    void SetLivePreview(BOOL livePreview) { m_livePreview = livePreview; }

    int ControlId() const { return m_controlId; }

signals:
    void ColourPreview(COLORREF colour, int controlId);
    void ColourOpened(COLORREF colour, int controlId);
    void ColourClosed(COLORREF colour, int controlId);
    void ColourChosen(COLORREF colour, int controlId);
    void ColourCancelled(COLORREF colour, int controlId);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static int ArrowSide();
    void OpenPopup();
    void OnPopupPreview(COLORREF colour);
    void OnPopupChosen(COLORREF colour);
    void OnPopupCancelled(COLORREF colour);
    void DrawCaption(CDC& dc, RECT swatch, bool disabled) const;

    const int m_controlId;             // identifies the button to its listeners
    BOOL m_active = FALSE;             // TRUE from the click that opens the popup until it ends
    BOOL m_livePreview = FALSE;        // apply every hot colour while the popup is open
    COLORREF m_fillColour;             // colour of the swatch
    COLORREF m_captionColour;          // colour of the caption text
    int m_pickMode = PICK_FILL;        // PICK_CAPTION edits the caption colour, else the fill
    RECT m_arrowRect;                  // client rectangle of the drop-down arrow
    std::string m_defaultText = "Automatic";        // the popup's top box
    std::string m_customText = "More Colours...";   // the popup's bottom box
};
