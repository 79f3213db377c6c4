#include "dialogs/ColourPopup.h"

#include <algorithm>
#include <array>

#include <QApplication>
#include <QColorDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>

#include "dialogs/SystemLook.h"

using namespace look;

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

RECT Offset(const RECT& r, LONG dx, LONG dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

}  // namespace

CColourPopup::CColourPopup(QPoint screenPoint, COLORREF initialColour, QWidget* owner,
                           const QString& defaultText, const QString& customText)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint),
      margin_(GetSystemMetrics(SM_CXEDGE)),
      defaultText_(defaultText),
      customText_(customText),
      font_(QApplication::font()),
      initialColour_(initialColour),
      currentColour_(initialColour),
      owner_(owner)
{
    if (boxSize_ - (2 * margin_ + 2) < 5)
        boxSize_ = 2 * margin_ + 7;
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    SizeWindow(screenPoint);
    chosenCell_ = FindCell(initialColour);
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
    return cell >= 0 && cell < static_cast<int>(kColourTable.size()) ? kColourTable[cell] : 0;
}

void CColourPopup::MeasureTexts(int& textWidth, int& textHeight) const
{
    const QFontMetrics metrics(font_);
    int widest = 0;
    for (const QString* text : {&defaultText_, &customText_}) {
        if (!text->isEmpty())
            widest = std::max(widest, metrics.horizontalAdvance(*text));
    }
    textWidth = widest + 2 * margin_;
    textHeight = metrics.height() + 4 * margin_ + 2;
}

void CColourPopup::SizeWindow(QPoint topLeft)
{
    const int m = margin_;
    int textWidth = 0;
    int textHeight = 0;
    if (HasDefaultBox() || HasCustomBox())
        MeasureTexts(textWidth, textHeight);

    columnCount_ = 8;
    rowCount_ = (colourCount_ + columnCount_ - 1) / columnCount_;
    RECT rect{topLeft.x(), topLeft.y(), topLeft.x() + columnCount_ * boxSize_ + 2 * m,
              topLeft.y() + rowCount_ * boxSize_ + 2 * m};

    if (HasDefaultBox()) {
        if (textWidth > Width(rect))
            rect.right = rect.left + textWidth;
        textWidth = Width(rect) - 2 * m;
        defaultBox_ = {m, m, m + textWidth, textHeight + 2 * m};
        rect.bottom += Height(defaultBox_) + 2 * m;
    }
    if (HasCustomBox()) {
        if (textWidth > Width(rect))
            rect.right = rect.left + textWidth;
        customBox_ = {m, Height(rect), Width(rect) - m, Height(rect) + m + textHeight};
        rect.bottom += Height(customBox_) + 2 * m;
    }

    windowRect_ = KeptOnScreen(rect, topLeft);
    setGeometry(ToQRect(windowRect_));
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
    if (rect.right > screenRight)
        rect = Offset(rect, screenRight - rect.right, 0);
    if (rect.left < area.x())
        rect = Offset(rect, area.x() - rect.left, 0);
    if (rect.bottom > screenBottom)
        rect = Offset(rect, 0, -(Height(rect) + (owner_ ? owner_->height() : 0)));
    return rect;
}

int CColourPopup::FindCell(COLORREF colour) const
{
    if (colour == CLR_DEFAULT && HasDefaultBox())
        return CELL_DEFAULT;
    for (int cell = 0; cell < colourCount_; ++cell) {
        if (TableColour(cell) == colour)
            return cell;
    }
    return HasCustomBox() ? CELL_CUSTOM : CELL_NONE;
}

RECT CColourPopup::CellRect(int cell) const
{
    if (cell == CELL_DEFAULT)
        return defaultBox_;
    if (cell == CELL_CUSTOM)
        return customBox_;
    const int row = cell / columnCount_;
    const int column = cell % columnCount_;
    LONG top = row * boxSize_ + margin_;
    if (HasDefaultBox())
        top += Height(defaultBox_) + margin_;
    const LONG left = column * boxSize_ + margin_;
    return {left, top, left + boxSize_, top + boxSize_};
}

int CColourPopup::CellAt(POINT point) const
{
    if (HasCustomBox() && PtInRect(customBox_, point))
        return CELL_CUSTOM;
    if (HasDefaultBox() && PtInRect(defaultBox_, point))
        return CELL_DEFAULT;
    for (int cell = 0; cell < colourCount_; ++cell) {
        if (PtInRect(CellRect(cell), point))
            return cell;
    }
    return CELL_NONE;
}

// The keyboard cursor runs in a ring: "Automatic", the colour cells in order, "More Colours...",
// then "Automatic" again; Up and Down move by rows. A box that does not exist is skipped.
int CColourPopup::NextCell(int key) const
{
    const int first = 0;
    const int last = colourCount_ - 1;
    const int row = hotCell_ >= 0 ? hotCell_ / columnCount_ : -1;
    const int column = hotCell_ >= 0 ? hotCell_ % columnCount_ : -1;
    const auto colourCell = [&](int r, int c) {
        const bool inside = r >= 0 && c >= 0 && c < columnCount_ && r * columnCount_ + c < colourCount_;
        return inside ? r * columnCount_ + c : CELL_NONE;
    };
    const int pastLast = HasCustomBox() ? CELL_CUSTOM : HasDefaultBox() ? CELL_DEFAULT : first;
    const int beforeFirst = HasDefaultBox() ? CELL_DEFAULT : HasCustomBox() ? CELL_CUSTOM : last;
    const int afterCustom = HasDefaultBox() ? CELL_DEFAULT : first;
    const int beforeDefault = HasCustomBox() ? CELL_CUSTOM : last;
    const auto orElse = [](int cell, int fallback) { return cell != CELL_NONE ? cell : fallback; };

    switch (key) {
    case Qt::Key_Down:
        if (hotCell_ == CELL_DEFAULT || hotCell_ == CELL_CUSTOM)
            return hotCell_ == CELL_DEFAULT ? first : afterCustom;
        return orElse(colourCell(row + 1, column), pastLast);
    case Qt::Key_Up:
        if (hotCell_ == CELL_DEFAULT || hotCell_ == CELL_CUSTOM)
            return hotCell_ == CELL_DEFAULT ? beforeDefault : last;
        return row > 0 ? colourCell(row - 1, column) : beforeFirst;
    case Qt::Key_Right:
        if (hotCell_ == CELL_DEFAULT || hotCell_ == CELL_CUSTOM)
            return hotCell_ == CELL_DEFAULT ? first : afterCustom;
        return orElse(column < columnCount_ - 1 ? colourCell(row, column + 1) : colourCell(row + 1, 0),
                      pastLast);
    case Qt::Key_Left:
        if (hotCell_ == CELL_DEFAULT || hotCell_ == CELL_CUSTOM)
            return hotCell_ == CELL_DEFAULT ? beforeDefault : last;
        return orElse(column > 0   ? colourCell(row, column - 1)
                      : row > 0    ? colourCell(row - 1, columnCount_ - 1)
                                   : CELL_NONE,
                      beforeFirst);
    default:
        return hotCell_;
    }
}

void CColourPopup::ChangeHotCell(int cell)
{
    const int old = hotCell_;
    if (old >= 0 || (old == CELL_CUSTOM && HasCustomBox()) || (old == CELL_DEFAULT && HasDefaultBox())) {
        hotCell_ = CELL_NONE;
        update(ToQRect(CellRect(old)));
    }
    hotCell_ = cell;
    update(ToQRect(CellRect(cell)));

    if (cell == CELL_CUSTOM) {
        emit ColourPreview(initialColour_);
        return;
    }
    currentColour_ = cell == CELL_DEFAULT ? CLR_DEFAULT : TableColour(cell);
    emit ColourPreview(currentColour_);
}

void CColourPopup::EndPopup(bool choice)
{
    if (ending_)
        return;
    ending_ = true;
    const QPointer<CColourPopup> alive(this);
    releaseMouse();
    releaseKeyboard();
    if (!choice)
        currentColour_ = initialColour_;
    else if (hotCell_ == CELL_CUSTOM)
        choice = RunColourDialog();
    if (!alive)
        return;

    if (choice)
        emit ColourChosen(currentColour_);
    else
        emit ColourCancelled(currentColour_);
    if (!alive)
        return;
    hide();
    deleteLater();
}

// False when the dialog is cancelled; the current colour is then the initial one again. The popup
// hides first: while it is shown it would take the dialog's mouse and keys.
bool CColourPopup::RunColourDialog()
{
    hide();
    const QPointer<QColorDialog> dialog = new QColorDialog(ToQColor(initialColour_), this);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog)
        return false;  // the dialog went with the popup
    currentColour_ = accepted ? FromQColor(dialog->selectedColor()) : initialColour_;
    delete dialog;
    return accepted;
}

void CColourPopup::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const RECT client{0, 0, width(), height()};
    FillRect(painter, client, GetSysColor(COLOR_BTNFACE));
    if (HasDefaultBox())
        DrawDefaultBox(painter);
    for (int cell = 0; cell < colourCount_; ++cell) {
        if (event->region().intersects(ToQRect(CellRect(cell))))
            DrawColourCell(painter, cell);
    }
    if (HasCustomBox())
        DrawCustomBox(painter);
    DrawEdge(painter, client, EDGE_RAISED);
}

void CColourPopup::DrawColourCell(QPainter& painter, int cell) const
{
    const RECT rect = CellRect(cell);
    const bool hot = cell == hotCell_;
    const bool chosen = cell == chosenCell_;
    FillRect(painter, rect, GetSysColor(chosen && !hot ? COLOR_BTNHIGHLIGHT : COLOR_BTNFACE));
    if (hot)
        DrawEdge(painter, rect, BDR_RAISEDINNER);
    else if (chosen)
        DrawEdge(painter, rect, BDR_SUNKENOUTER);

    const RECT swatch = Inflated(rect, -(margin_ + 1), -(margin_ + 1));
    FrameRect(painter, swatch, GetSysColor(COLOR_BTNSHADOW));
    FillRect(painter, Inflated(swatch, -1, -1), TableColour(cell));
}

void CColourPopup::DrawDefaultBox(QPainter& painter) const
{
    FillRect(painter, defaultBox_, GetSysColor(COLOR_BTNFACE));
    const RECT inner = Inflated(defaultBox_, -1, -1);
    FillRect(painter, inner, GetSysColor(chosenCell_ == CELL_DEFAULT && hotCell_ != CELL_DEFAULT
                                             ? COLOR_3DLIGHT
                                             : COLOR_BTNFACE));
    FrameRect(painter, Inflated(inner, -2 * margin_, -2 * margin_), GetSysColor(COLOR_BTNSHADOW));
    DrawBoxState(painter, inner, CELL_DEFAULT);
    DrawBoxText(painter, inner, defaultText_);
}

void CColourPopup::DrawCustomBox(QPainter& painter) const
{
    RECT filled = customBox_;
    filled.top += 2 * margin_;
    FillRect(painter, filled, GetSysColor(COLOR_BTNFACE));

    const LONG left = customBox_.left + 2 * margin_;
    const LONG right = left + Width(customBox_) - 4 * margin_;
    const LONG top = customBox_.top;
    FillRect(painter, {left, top, right, top + 1}, GetSysColor(COLOR_BTNSHADOW));
    FillRect(painter, {left, top + 1, right, top + 2}, GetSysColor(COLOR_BTNHIGHLIGHT));

    const RECT inner = Inflated(filled, -1, -1);
    FillRect(painter, inner, GetSysColor(chosenCell_ == CELL_CUSTOM && hotCell_ != CELL_CUSTOM
                                             ? COLOR_3DLIGHT
                                             : COLOR_BTNFACE));
    DrawBoxState(painter, inner, CELL_CUSTOM);
    DrawBoxText(painter, inner, customText_);
}

void CColourPopup::DrawBoxState(QPainter& painter, const RECT& rect, int cell) const
{
    if (hotCell_ == cell)
        DrawEdge(painter, rect, BDR_RAISEDINNER);
    else if (chosenCell_ == cell)
        DrawEdge(painter, rect, BDR_SUNKENOUTER);
}

// The texts take the button-text colour, so they stay readable on any button face.
void CColourPopup::DrawBoxText(QPainter& painter, const RECT& rect, const QString& text) const
{
    painter.setFont(font_);
    painter.setPen(ToQColor(GetSysColor(COLOR_BTNTEXT)));
    painter.drawText(ToQRect(rect), Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, text);
}

void CColourPopup::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const int cell = CellAt({at.x(), at.y()});
    if (cell != CELL_NONE && cell != hotCell_)
        ChangeHotCell(cell);
    QWidget::mouseMoveEvent(event);
}

// The button-up decides between a choice and a cancel, so a press, even outside, keeps the popup.
void CColourPopup::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void CColourPopup::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->globalPosition().toPoint();
    EndPopup(PtInRect(windowRect_, {at.x(), at.y()}));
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
        currentColour_ = initialColour_;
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
    EndPopup(false);
    QWidget::closeEvent(event);
}
