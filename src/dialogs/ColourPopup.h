#pragma once
// The palette popup of a colour button: an "Automatic" box on top, a grid of 40 colours and a
// "More Colours..." box at the bottom that leads to the colour dialog.
//
// Contract:
// - The constructor builds and shows the popup with the mouse and keyboard grabbed; there is no
//   other operation. The popup follows the mouse and the arrow keys and previews each new hot
//   cell (ColourPreview), then ends exactly once: with a choice (ColourChosen with the colour) or
//   a cancel (ColourCancelled with the colour it was opened with). It then hides and deletes
//   itself; nobody keeps a pointer to it.
// - All signals are emitted synchronously from the popup's event handling, the ending's before
//   the popup hides.
// - User-interface thread only.

#include <string>

#include <QPoint>
#include <QWidget>

#include "platform/Gdi.h"

class CDC;

// Cell indexes besides the colour cells 0 to 39.
constexpr int CELL_DEFAULT = -3;  // the "Automatic" box
constexpr int CELL_CUSTOM = -2;   // the "More Colours..." box
constexpr int CELL_NONE = -1;     // no cell

class CColourPopup : public QWidget {
    Q_OBJECT

public:
    // Shows the popup with its top-left corner at the screen point, kept on that point's screen.
    // owner (may be null) parents the popup; its height is how far the popup jumps to sit above
    // it at the bottom of the screen. An empty text leaves its box out.
    CColourPopup(QPoint screenPoint, COLORREF initialColour, QWidget* owner, const std::string& defaultText,
                 const std::string& customText);

    // The fixed colour of table cell 0 to 39.
    static COLORREF TableColour(int cell);

signals:
    void ColourPreview(COLORREF colour);
    void ColourChosen(COLORREF colour);
    void ColourCancelled(COLORREF colour);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void SizeWindow(QPoint topLeft);
    void MeasureTexts(int& textWidth, int& textHeight);
    RECT KeptOnScreen(RECT rect, QPoint anchor) const;
    int FindCell(COLORREF colour) const;
    bool HasDefaultBox() const { return !m_defaultText.empty(); }
    bool HasCustomBox() const { return !m_customText.empty(); }
    RECT CellRect(int cell) const;
    int CellAt(POINT point) const;
    int NextCell(int key) const;
    void ChangeHotCell(int cell);
    void EndPopup(bool choice);
    bool RunColourDialog();

    void DrawColourCell(CDC& dc, int cell) const;
    void DrawDefaultBox(CDC& dc);
    void DrawCustomBox(CDC& dc);
    void FillBoxGround(CDC& dc, const RECT& rect, int cell) const;
    void DrawBoxState(CDC& dc, RECT rect, int cell) const;
    void DrawBoxText(CDC& dc, RECT rect, const std::string& text);

    int m_colourCount = 40;           // number of colour cells
    int m_columnCount = 0;            // cells per row; 8 once sized
    int m_rowCount = 0;               // rows of cells; m_colourCount / 8 rounded up once sized
    int m_boxSize = 18;               // side of a colour cell in pixels
    int m_margin = 0;                 // spacing unit of the layout: the edge width
    int m_hotCell = CELL_NONE;        // under the mouse or keyboard cursor, drawn raised
    int m_chosenCell = CELL_NONE;     // cell of the opening colour, drawn sunken
    std::string m_defaultText;        // "Automatic"; empty: no default box
    std::string m_customText;         // "More Colours..."; empty: no custom box
    RECT m_customBox;                 // client rectangle of the custom box, when it exists
    RECT m_defaultBox;                // client rectangle of the default box, when it exists
    RECT m_windowRect;                // the popup's screen rectangle
    CFont m_font;                     // the system message font
    COLORREF m_initialColour = 0;     // colour given at creation
    COLORREF m_currentColour = 0;     // what a choice reports
    QWidget* m_owner = nullptr;       // the button that opened the popup, or null
    bool m_ending = false;            // set once the ending has begun; it never runs twice
};
