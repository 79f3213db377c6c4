#pragma once
// The About box: credit lines scrolling up out of the bottom of a black band without end, one
// pixel per 40 ms tick. Each line's last character picks how it is drawn (and is never drawn):
//   '\n' 21-pixel bold underlined green, '\r' 19-pixel bold green, '\t' 17-pixel bold yellow,
//   '\b' the line names a bitmap resource that rises as a picture, anything else ('\f' and the
//   lines of "Readme.txt") 15-pixel thin white. An empty line keeps the height of the one before.
// A line starts once the previous one has risen its own height; a picture holds the next line
// back until it has risen completely.
//
// The band is drawn into an image of its own on every tick, and the window shows that image, so
// what the band holds never depends on how often the window gets painted.

#include <string>
#include <vector>

#include <QBasicTimer>
#include <QDialog>
#include <QImage>
#include <QPoint>

#include "platform/DC.h"
#include "platform/Gdi.h"
#include "platform/WinTypes.h"

class QFrame;

constexpr UINT IDT_CREDITS = 150;  // the scrolling timer
constexpr int IDC_CREDITS_AREA = 1002;

class CCredits : public QDialog {
    Q_OBJECT
public:
    explicit CCredits(QWidget* parent = nullptr);
    ~CCredits() override;

    // One tick of the scrolling timer; other timers are left alone.
    void OnTimer(UINT nIDEvent);
    void OnOK();

    // What the band is showing, for those who check it.
    const std::vector<std::string>& Lines() const { return m_arrCredit; }
    const std::string& CurrentLine() const { return m_szWork; }
    int LineIndex() const { return m_nCurrentLine; }
    int LineHeight() const { return m_nLineHeight; }
    // How the font of the last text line drawn was asked for.
    const LOGFONT& LineFont() const { return m_lfLine; }
    COLORREF TextColor() const { return m_crText; }
    BOOL BitmapShowing() const { return m_bBitmapShowing; }
    bool Scrolling() const { return m_timer.isActive(); }
    const QImage& Band() const { return m_band; }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void OnInitDialog();
    void AddReadmeLines();
    void PaintBand();
    BOOL ShowBitmapLine();
    void SetLineStyle(char format, CFont* font);
    void DrawBitmapRows(CDC* dc);

    QFrame* m_area = nullptr;          // control 1002: shows m_band inside its border
    QImage m_band;                     // the scrolling area's pixels, its client size
    int m_nCurrentLine = 0;            // next line of m_arrCredit to start; always a valid index
    int m_nCounter = 1;                // ticks counted for the current line
    std::string m_szWork;              // the line rising now, format character included
    BOOL m_bFirstPaint = TRUE;         // TRUE until the whole band has been blackened
    int m_nScrolled = 0;               // pixels the current line has risen
    int m_nLineHeight = 15;            // pixels the current line takes; the next starts after it
    LOGFONT m_lfLine;                  // the last text line's font as asked for
    COLORREF m_crText = 0;             // the last text line's colour
    QImage m_bitmap;                   // the rising picture in 32 bits, null while none
    QPoint m_bitmapPos;                // where the picture's bottom row ends up: its left, the band's bottom
    BOOL m_bBitmapShowing = FALSE;     // TRUE while a picture rises; the counter stands still
    std::vector<std::string> m_arrCredit;  // every line, in order; never empty
    QBasicTimer m_timer;               // timer 150
};
