/*
 * Offers a palette in a small popup and reports the outcome through signals. The constructor lays
 * the window out once, shows it and grabs the input; events drive the rest. Mouse moves and arrow
 * keys lead to ChangeHotCell, which moves the hot cell and emits the preview, while a left
 * release, the ending keys, deactivation and closing lead to EndPopup. Drawing, hit testing and
 * repainting share the rectangles set by SizeWindow and those CellRect derives, so a layout change
 * belongs in these two methods.
 */
#include "dialogs/ColourPopup.h"

#include <algorithm>
#include <array>

#include <QColorDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>

#include "dialogs/DialogFrame.h"
#include "platform/DC.h"
#include "platform/Metrics.h"

namespace {

// Cell index = 8 x row + column.
constexpr std::array<COLORREF, 40> kColourTable = {
    RGB(0, 0, 0),       RGB(165, 42, 0),    RGB(0, 64, 64),     RGB(0, 85, 0),
    RGB(0, 0, 94),      RGB(0, 0, 139),     RGB(75, 0, 130),    RGB(40, 40, 40),
    RGB(139, 0, 0),     RGB(255, 104, 32),  RGB(139, 139, 0),   RGB(0, 147, 0),
    RGB(56, 142, 142),  RGB(0, 0, 255),     RGB(123, 123, 192), RGB(102, 102, 102),
    RGB(255, 0, 0),     RGB(255, 173, 91),  RGB(50, 205, 50),   RGB(60, 179, 113),
    RGB(127, 255, 212), RGB(125, 158, 192), RGB(128, 0, 128),   RGB(127, 127, 127),
    RGB(255, 192, 203), RGB(255, 215, 0),   RGB(255, 255, 0),   RGB(0, 255, 0),
    RGB(64, 224, 208),  RGB(192, 255, 255), RGB(72, 0, 72),     RGB(192, 192, 192),
    RGB(255, 228, 225), RGB(210, 180, 140), RGB(255, 255, 224), RGB(152, 251, 152),
    RGB(175, 238, 238), RGB(104, 131, 139), RGB(230, 230, 250), RGB(255, 255, 255),
};

LONG Width(const RECT& r) { return r.right - r.left; }
LONG Height(const RECT& r) { return r.bottom - r.top; }

QRect ToQRect(const RECT& r) { return QRect(r.left, r.top, Width(r), Height(r)); }

// The application's font stands for the system message font.
void CreateMessageFont(CFont& font)
{
    LOGFONT description;
    static_cast<CFont*>(CGdiObject::FromStock(DEFAULT_GUI_FONT))->GetLogFont(&description);
    font.CreateFontIndirect(&description);
}

}  // namespace

CColourPopup::CColourPopup(QPoint screenPoint, COLORREF initialColour, QWidget* owner,
                           const std::string& defaultText, const std::string& customText)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint),
      m_margin(GetSystemMetrics(SM_CXEDGE)),
      m_defaultText(defaultText),
      m_customText(customText),
      m_initialColour(initialColour),
      m_currentColour(initialColour),
      m_owner(owner)
{
    // DrawColourCell insets the swatch by m_margin + 1 on each side, so this keeps at least 5
    // pixels of colour. With a margin of 2 the box stays at 18 and the swatch is 12 wide; with a
    // margin of 6 only 4 would remain, so the box grows to 19.
    if (m_boxSize - (2 * m_margin + 2) < 5)
        m_boxSize = 2 * m_margin + 7;
    CreateMessageFont(m_font);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    SizeWindow(screenPoint);
    m_chosenCell = FindCell(initialColour);
    // Qt lets only a visible widget grab the mouse, so the popup is shown before the grabs.
    show();
    setFocus(Qt::PopupFocusReason);
    grabMouse();
    grabKeyboard();
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            EndPopup(false);
    });
}

COLORREF CColourPopup::TableColour(int cell)
{
    // An index outside the table, such as CELL_NONE, gives 0, the same value as the black of cell
    // 0.
    return cell >= 0 && cell < static_cast<int>(kColourTable.size()) ? kColourTable[cell] : 0;
}

void CColourPopup::MeasureTexts(int& textWidth, int& textHeight)
{
    CDC dc;
    dc.SelectObject(&m_font);
    SIZE largest;
    for (const std::string* text : {&m_defaultText, &m_customText}) {
        if (text->empty())
            continue;
        const SIZE size = dc.GetTextExtent(*text);
        largest.cx = std::max(largest.cx, size.cx);
        largest.cy = std::max(largest.cy, size.cy);
    }
    textWidth = largest.cx + 2 * m_margin;
    textHeight = largest.cy + 4 * m_margin + 2;
}

// Stacks the default box, the grid and the custom box downwards; rect is in screen coordinates,
// the boxes in client coordinates. With a margin of 2, cells of 18 and a measured text height of
// 23, the grid alone needs 148 by 94. The default box takes y 2 to 27 and adds 29, the custom box
// takes y 123 to 148 and adds 29, which makes the window 152 high.
void CColourPopup::SizeWindow(QPoint topLeft)
{
    const int m = m_margin;
    int textWidth = 0;
    int textHeight = 0;
    if (HasDefaultBox() || HasCustomBox())
        MeasureTexts(textWidth, textHeight);

    m_columnCount = 8;
    m_rowCount = (m_colourCount + m_columnCount - 1) / m_columnCount;
    RECT rect{topLeft.x(), topLeft.y(), topLeft.x() + m_columnCount * m_boxSize + 2 * m,
              topLeft.y() + m_rowCount * m_boxSize + 2 * m};

    if (HasDefaultBox()) {
        if (textWidth > Width(rect))
            rect.right = rect.left + textWidth;
        // From here textWidth no longer exceeds Width(rect), so the custom box does not widen the
        // window again. MeasureTexts has already taken the wider of both texts.
        textWidth = Width(rect) - 2 * m;
        m_defaultBox = {m, m, m + textWidth, textHeight + 2 * m};
        rect.bottom += Height(m_defaultBox) + 2 * m;
    }
    if (HasCustomBox()) {
        if (textWidth > Width(rect))
            rect.right = rect.left + textWidth;
        m_customBox = {m, Height(rect), Width(rect) - m, Height(rect) + m + textHeight};
        rect.bottom += Height(m_customBox) + 2 * m;
    }

    m_windowRect = KeptOnScreen(rect, topLeft);
    setGeometry(ToQRect(m_windowRect));
}

// The screen is the one holding the anchor point, so a popup on a second monitor stays there.
RECT CColourPopup::KeptOnScreen(RECT rect, QPoint anchor) const
{
    const QScreen* screen = QGuiApplication::screenAt(anchor);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return rect;
    const QRect area = screen->geometry();
    const LONG screenRight = area.x() + area.width();
    const LONG screenBottom = area.y() + area.height();
    // The left check follows the right one, so a popup wider than the screen keeps its left edge
    // visible.
    if (rect.right > screenRight)
        OffsetRect(&rect, screenRight - rect.right, 0);
    if (rect.left < area.x())
        OffsetRect(&rect, area.x() - rect.left, 0);
    // Moves up by the popup's height plus the owner's, so a popup opened at a button's lower edge
    // ends at its upper edge. On a screen 1000 high, a popup 152 high at y 900 with an owner 24
    // high moves to 724 to 876.
    if (rect.bottom > screenBottom)
        OffsetRect(&rect, 0, -(Height(rect) + (m_owner ? m_owner->height() : 0)));
    return rect;
}

// A colour that is not in the table counts as the custom box's when that box exists, so the box is
// drawn as the chosen one.
int CColourPopup::FindCell(COLORREF colour) const
{
    if (colour == CLR_DEFAULT && HasDefaultBox())
        return CELL_DEFAULT;
    for (int cell = 0; cell < m_colourCount; ++cell) {
        if (TableColour(cell) == colour)
            return cell;
    }
    return HasCustomBox() ? CELL_CUSTOM : CELL_NONE;
}

// SizeWindow must have run, since m_columnCount is 0 before it and the division would fail. Cell
// 10 is row 1, column 2: with a margin of 2, cells of 18 and a default box 25 high, left is 38 and
// top is 18 + 2 + 25 + 2 = 47.
RECT CColourPopup::CellRect(int cell) const
{
    if (cell == CELL_DEFAULT)
        return m_defaultBox;
    if (cell == CELL_CUSTOM)
        return m_customBox;
    const int row = cell / m_columnCount;
    const int column = cell % m_columnCount;
    LONG top = row * m_boxSize + m_margin;
    if (HasDefaultBox())
        top += Height(m_defaultBox) + m_margin;
    const LONG left = column * m_boxSize + m_margin;
    return {left, top, left + m_boxSize, top + m_boxSize};
}

int CColourPopup::CellAt(POINT point) const
{
    if (HasCustomBox() && PtInRect(&m_customBox, point))
        return CELL_CUSTOM;
    if (HasDefaultBox() && PtInRect(&m_defaultBox, point))
        return CELL_DEFAULT;
    for (int cell = 0; cell < m_colourCount; ++cell) {
        const RECT rect = CellRect(cell);
        if (PtInRect(&rect, point))
            return cell;
    }
    return CELL_NONE;
}

// The keyboard cursor runs in a ring: "Automatic", the colour cells in order, "More Colours...",
// then "Automatic" again; Up and Down move by rows. A box that does not exist is skipped.
int CColourPopup::NextCell(int key) const
{
    const int first = 0;
    const int last = m_colourCount - 1;
    // Without a hot cell both are -1; Up and Left then lead to beforeFirst, Down and Right to
    // pastLast.
    const int row = m_hotCell >= 0 ? m_hotCell / m_columnCount : -1;
    const int column = m_hotCell >= 0 ? m_hotCell % m_columnCount : -1;
    // Gives CELL_NONE for a place outside the grid, which orElse turns into the next stop of the
    // ring. Down from cell 35 asks for row 5, column 3, which is index 43 of 40, and so goes to
    // pastLast.
    const auto colourCell = [&](int r, int c) {
        const bool inside = r >= 0 && c >= 0 && c < m_columnCount && r * m_columnCount + c < m_colourCount;
        return inside ? r * m_columnCount + c : CELL_NONE;
    };
    // These four fit the ring to the boxes that exist. With neither box, pastLast is 0 and
    // beforeFirst is 39, so the grid wraps onto itself.
    const int pastLast = HasCustomBox() ? CELL_CUSTOM : HasDefaultBox() ? CELL_DEFAULT : first;
    const int beforeFirst = HasDefaultBox() ? CELL_DEFAULT : HasCustomBox() ? CELL_CUSTOM : last;
    const int afterCustom = HasDefaultBox() ? CELL_DEFAULT : first;
    const int beforeDefault = HasCustomBox() ? CELL_CUSTOM : last;
    const auto orElse = [](int cell, int fallback) { return cell != CELL_NONE ? cell : fallback; };

    switch (key) {
    case Qt::Key_Down:
        if (m_hotCell == CELL_DEFAULT || m_hotCell == CELL_CUSTOM)
            return m_hotCell == CELL_DEFAULT ? first : afterCustom;
        return orElse(colourCell(row + 1, column), pastLast);
    case Qt::Key_Up:
        if (m_hotCell == CELL_DEFAULT || m_hotCell == CELL_CUSTOM)
            return m_hotCell == CELL_DEFAULT ? beforeDefault : last;
        return row > 0 ? colourCell(row - 1, column) : beforeFirst;
    case Qt::Key_Right:
        if (m_hotCell == CELL_DEFAULT || m_hotCell == CELL_CUSTOM)
            return m_hotCell == CELL_DEFAULT ? first : afterCustom;
        // Runs on into the next row: from cell 7 to row 1, column 0, which is cell 8. From cell 39
        // it falls through to pastLast.
        return orElse(column < m_columnCount - 1 ? colourCell(row, column + 1) : colourCell(row + 1, 0),
                      pastLast);
    case Qt::Key_Left:
        if (m_hotCell == CELL_DEFAULT || m_hotCell == CELL_CUSTOM)
            return m_hotCell == CELL_DEFAULT ? beforeDefault : last;
        return orElse(column > 0   ? colourCell(row, column - 1)
                      : row > 0    ? colourCell(row - 1, m_columnCount - 1)
                                   : CELL_NONE,
                      beforeFirst);
    default:
        return m_hotCell;
    }
}

void CColourPopup::ChangeHotCell(int cell)
{
    const int old = m_hotCell;
    if (old >= 0 || (old == CELL_CUSTOM && HasCustomBox()) || (old == CELL_DEFAULT && HasDefaultBox())) {
        m_hotCell = CELL_NONE;
        // update() only schedules painting, so the old cell is redrawn after m_hotCell has moved
        // on and loses its raised edge.
        update(ToQRect(CellRect(old)));
    }
    m_hotCell = cell;
    update(ToQRect(CellRect(cell)));

    // The custom box has no colour of its own yet, so the preview goes back to the opening colour.
    // m_currentColour is left alone; RunColourDialog sets it if this box is chosen.
    if (cell == CELL_CUSTOM) {
        emit ColourPreview(m_initialColour);
        return;
    }
    m_currentColour = cell == CELL_DEFAULT ? CLR_DEFAULT : TableColour(cell);
    emit ColourPreview(m_currentColour);
}

// A choice made before any cell was hot reports the opening colour, because m_currentColour starts
// as that. Choosing the custom box runs the colour dialog first, and cancelling the dialog turns
// the choice into a cancel.
void CColourPopup::EndPopup(bool choice)
{
    // Hiding the popup or showing the colour dialog can bring a deactivation or close that calls
    // this again; just the first call gets through.
    if (m_ending)
        return;
    m_ending = true;
    // The colour dialog runs its own event loop and slots run inside each emit, so the popup may
    // be destroyed meanwhile. Members are used again only after alive has been checked.
    const QPointer<CColourPopup> alive(this);
    releaseMouse();
    releaseKeyboard();
    if (!choice)
        m_currentColour = m_initialColour;
    else if (m_hotCell == CELL_CUSTOM)
        choice = RunColourDialog();
    if (!alive)
        return;

    if (choice)
        emit ColourChosen(m_currentColour);
    else
        emit ColourCancelled(m_currentColour);
    if (!alive)
        return;
    hide();
    // Deletion waits for the event loop, because the event handler that called this may still be
    // running.
    deleteLater();
}

// False when the dialog is cancelled; the current colour is then the initial one again. The popup
// hides first: while it is shown it would take the dialog's mouse and keys.
bool CColourPopup::RunColourDialog()
{
    hide();
    // The dialog is a child of the popup and dies with it, possibly during exec(). It therefore
    // lives on the heap behind a QPointer; a stack object would be destroyed twice.
    const QPointer<QColorDialog> dialog = new QColorDialog(ToQColor(m_initialColour), this);
    dialog->setWindowFlags(kModalDialogFlags);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog)
        return false;  // the dialog went with the popup
    m_currentColour = accepted ? FromQColor(dialog->selectedColor()) : m_initialColour;
    delete dialog;
    return accepted;
}

void CColourPopup::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    CDC dc(&painter);
    RECT client{0, 0, width(), height()};
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    if (HasDefaultBox())
        DrawDefaultBox(dc);
    // Cells outside the damaged region are skipped, so moving the hot cell redraws few of them.
    for (int cell = 0; cell < m_colourCount; ++cell) {
        if (event->region().intersects(ToQRect(CellRect(cell))))
            DrawColourCell(dc, cell);
    }
    if (HasCustomBox())
        DrawCustomBox(dc);
    dc.DrawEdge(&client, EDGE_RAISED, BF_RECT);
}

// On a true-colour display there is no palette to realise: the cell draws its colour directly.
void CColourPopup::DrawColourCell(CDC& dc, int cell) const
{
    RECT rect = CellRect(cell);
    const bool hot = cell == m_hotCell;
    const bool chosen = cell == m_chosenCell;
    dc.FillSolidRect(&rect, GetSysColor(chosen && !hot ? COLOR_BTNHIGHLIGHT : COLOR_BTNFACE));
    if (hot)
        dc.DrawEdge(&rect, BDR_RAISEDINNER, BF_RECT);
    else if (chosen)
        dc.DrawEdge(&rect, BDR_SUNKENOUTER, BF_RECT);

    InflateRect(&rect, -(m_margin + 1), -(m_margin + 1));
    CBrush brush(TableColour(cell));
    CPen pen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    CBrush* oldBrush = dc.SelectObject(&brush);
    CPen* oldPen = dc.SelectObject(&pen);
    dc.Rectangle(&rect);
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
}

void CColourPopup::DrawDefaultBox(CDC& dc)
{
    RECT rect = m_defaultBox;
    dc.FillSolidRect(&rect, GetSysColor(COLOR_BTNFACE));
    InflateRect(&rect, -1, -1);
    FillBoxGround(dc, rect, CELL_DEFAULT);

    RECT frame = rect;
    InflateRect(&frame, -2 * m_margin, -2 * m_margin);
    CPen pen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    CPen* oldPen = dc.SelectObject(&pen);
    CGdiObject* oldBrush = dc.SelectStockObject(NULL_BRUSH);
    dc.Rectangle(&frame);
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);

    DrawBoxState(dc, rect, CELL_DEFAULT);
    DrawBoxText(dc, rect, m_defaultText);
}

void CColourPopup::DrawCustomBox(CDC& dc)
{
    RECT rect = m_customBox;
    // The strip above holds the separator, a dark line over a light one; with a margin of 2 the
    // lines lie at offsets 0 and 1 and the button part starts at 4.
    rect.top += 2 * m_margin;
    dc.FillSolidRect(&rect, GetSysColor(COLOR_BTNFACE));

    const int left = m_customBox.left + 2 * m_margin;
    const int length = Width(m_customBox) - 4 * m_margin;
    dc.FillSolidRect(left, m_customBox.top, length, 1, GetSysColor(COLOR_BTNSHADOW));
    dc.FillSolidRect(left, m_customBox.top + 1, length, 1, GetSysColor(COLOR_BTNHIGHLIGHT));

    InflateRect(&rect, -1, -1);
    FillBoxGround(dc, rect, CELL_CUSTOM);
    DrawBoxState(dc, rect, CELL_CUSTOM);
    DrawBoxText(dc, rect, m_customText);
}

void CColourPopup::FillBoxGround(CDC& dc, const RECT& rect, int cell) const
{
    dc.FillSolidRect(&rect, GetSysColor(m_chosenCell == cell && m_hotCell != cell ? COLOR_3DLIGHT : COLOR_BTNFACE));
}

void CColourPopup::DrawBoxState(CDC& dc, RECT rect, int cell) const
{
    if (m_hotCell == cell)
        dc.DrawEdge(&rect, BDR_RAISEDINNER, BF_RECT);
    else if (m_chosenCell == cell)
        dc.DrawEdge(&rect, BDR_SUNKENOUTER, BF_RECT);
}

// The texts take the button-text colour, so they stay readable on any button face.
void CColourPopup::DrawBoxText(CDC& dc, RECT rect, const std::string& text)
{
    CFont* oldFont = dc.SelectObject(&m_font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
    dc.DrawText(text, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc.SelectObject(oldFont);
}

void CColourPopup::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const int cell = CellAt({at.x(), at.y()});
    // Off the cells the last hot cell stays hot, so a release on a margin or gap still chooses it.
    if (cell != CELL_NONE && cell != m_hotCell)
        ChangeHotCell(cell);
    QWidget::mouseMoveEvent(event);
}

// The button-up decides between a choice and a cancel, so a press, even outside, keeps the popup.
void CColourPopup::mousePressEvent(QMouseEvent* event)
{
    // The base handler is not called: QWidget closes a popup on a press outside it, which would
    // cancel this one before the release.
    event->accept();
}

void CColourPopup::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->globalPosition().toPoint();
    // m_windowRect is in screen coordinates, hence the global position. The point only decides
    // between inside and outside; the hot cell decides what is chosen.
    EndPopup(PtInRect(&m_windowRect, {at.x(), at.y()}));
}

void CColourPopup::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Left:
        ChangeHotCell(NextCell(event->key()));
        event->accept();
        return;
    case Qt::Key_Escape:
        m_currentColour = m_initialColour;
        EndPopup(false);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        EndPopup(true);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void CColourPopup::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    releaseMouse();
}

// Closed from outside (the window system, the application closing its popups): a cancel.
void CColourPopup::closeEvent(QCloseEvent* event)
{
    // Has no effect when the popup is already ending, so a close after a choice adds no cancel.
    EndPopup(false);
    QWidget::closeEvent(event);
}
