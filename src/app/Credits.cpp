#include "app/Credits.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include <QFrame>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTimerEvent>

#include "dialogs/DialogFrame.h"
#include "res/Images.h"

namespace {

constexpr int kTickMs = 40;

// Dialog units of the About box's 8-point dialog font: 6 by 13 pixels per four by eight units.
int DluX(int x) { return (x * 6 + 2) / 4; }
int DluY(int y) { return (y * 13 + 4) / 8; }
QRect DluRect(int x, int y, int width, int height)
{
    return QRect(DluX(x), DluY(y), DluX(width), DluY(height));
}

// The first lines of every run; "Readme.txt" follows them.
const char* const kFixedLines[] = {
    "SPLASH\b",
    "",
    "",
    "",
    "Developed By...\n",
    "",
    "The Vantrel Project\r",
    "Copyright (C) 2000\f",
    "Carvenholt\f",
    "All rights reserved.\f",
    "vantrel@example.org\f",
    "Thanks to\t",
    "",
    "The Qt Project, for the widgets the monitor is built with\f",
    "",
    "The X.Org Project, for the X Window System\f",
    "",
    "The Linux kernel's procfs, for every process figure\f",
};

// Shows the band's image inside the bordered scrolling area.
class CreditsArea : public QFrame {
public:
    CreditsArea(QWidget* parent, const QImage& band) : QFrame(parent), m_band(band)
    {
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QFrame::paintEvent(event);
        QPainter(this).drawImage(contentsRect().topLeft(), m_band);
    }

private:
    const QImage& m_band;  // the dialog's band, which outlives this child
};

}  // namespace

CCredits::CCredits(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Vantrel"));
    setWindowFlags(kModalDialogFlags);
    QFont dialogFont(QStringLiteral("MS Sans Serif"));
    dialogFont.setPointSize(8);
    setFont(dialogFont);
    setFixedSize(DluX(280), DluY(113));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setGeometry(DluRect(112, 96, 50, 14));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CCredits::OnOK);

    m_area = new CreditsArea(this, m_band);
    m_area->setGeometry(DluRect(4, 4, 272, 88));
    OnInitDialog();
}

CCredits::~CCredits() = default;

void CCredits::OnInitDialog()
{
    m_nLineHeight = 15;
    m_bBitmapShowing = FALSE;
    m_nCurrentLine = 0;
    m_nCounter = 1;
    m_nScrolled = 0;
    m_bFirstPaint = TRUE;
    m_arrCredit.assign(std::begin(kFixedLines), std::end(kFixedLines));
    AddReadmeLines();
    m_band = QImage(m_area->contentsRect().size(), QImage::Format_RGB32);
    m_band.fill(Qt::black);
    m_timer.start(kTickMs, this);
}

// Read as text: a line ends at "\n" or "\r\n", and a last line without an ending counts too.
void CCredits::AddReadmeLines()
{
    std::ifstream readme("Readme.txt");
    std::string line;
    while (std::getline(readme, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        m_arrCredit.push_back(line + '\f');
    }
}

void CCredits::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer.timerId())
        OnTimer(IDT_CREDITS);
    else
        QDialog::timerEvent(event);
}

void CCredits::OnTimer(UINT nIDEvent)
{
    if (nIDEvent != IDT_CREDITS)
        return;
    if (!m_bBitmapShowing) {
        if (m_nCounter % m_nLineHeight == 0) {
            m_nCounter = 1;
            m_szWork = m_arrCredit[m_nCurrentLine++];
            if (m_nCurrentLine >= static_cast<int>(m_arrCredit.size()))
                m_nCurrentLine = 0;
            m_nScrolled = 0;
        } else {
            ++m_nCounter;
        }
    }
    const int rowBytes = static_cast<int>(m_band.bytesPerLine());
    if (m_band.height() > 1)
        std::memmove(m_band.bits(), m_band.constBits() + rowBytes, rowBytes * (m_band.height() - 1));
    ++m_nScrolled;
    PaintBand();
    m_area->update();
}

void CCredits::OnOK()
{
    m_timer.stop();
    accept();
}

void CCredits::PaintBand()
{
    CFont font;
    if (!m_szWork.empty()) {
        const char format = m_szWork.back();
        if (format == '\b') {
            if (!ShowBitmapLine())
                return;
        } else {
            SetLineStyle(format, &font);
        }
    }
    QPainter painter(&m_band);
    CDC dc(&painter);
    dc.SetBkMode(TRANSPARENT);
    CFont* oldFont = font.IsCreated() ? dc.SelectObject(&font) : nullptr;
    dc.SetTextColor(m_crText);
    CBrush black(RGB(0, 0, 0));
    RECT band = {0, 0, m_band.width(), m_band.height()};
    RECT bottomRow = band;
    bottomRow.top = band.bottom - 1;
    if (m_bFirstPaint) {
        m_bFirstPaint = FALSE;
        dc.FillRect(&band, &black);
    } else {
        dc.FillRect(&bottomRow, &black);
    }
    RECT work = band;
    work.top = band.bottom - m_nScrolled;
    if (m_bBitmapShowing)
        DrawBitmapRows(&dc);
    else if (!m_szWork.empty())
        dc.DrawText(m_szWork.substr(0, m_szWork.size() - 1), &work, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (oldFont)
        dc.SelectObject(oldFont);
}

// Starts the picture that the current line names, placed in the middle of the band with its
// top at the band's bottom edge. A missing picture stops the credits where they are.
BOOL CCredits::ShowBitmapLine()
{
    if (m_bBitmapShowing)
        return TRUE;
    const std::string name = m_szWork.substr(0, m_szWork.size() - 1);
    const QImage picture = LoadBitmapResource(name);
    if (picture.isNull()) {
        m_timer.stop();
        const QString text = QStringLiteral(
            "Could not find bitmap resource \"%1\". Be sure to assign the bitmap a QUOTED resource name")
                                 .arg(QString::fromLocal8Bit(name.c_str()));
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Vantrel"), text, QMessageBox::Ok, this);
        box.exec();
        return FALSE;
    }
    m_bitmap = picture.convertToFormat(QImage::Format_RGB32);
    const int width = m_band.width();
    m_bitmapPos = QPoint(width - width / 2 - m_bitmap.width() / 2, m_band.height());
    m_bBitmapShowing = TRUE;
    return TRUE;
}

// Height, font and colour of a text line by its format character.
void CCredits::SetLineStyle(char format, CFont* font)
{
    LONG weight = FW_THIN;
    BYTE underline = FALSE;
    switch (format) {
    case '\n':
        m_nLineHeight = 21;
        weight = FW_BOLD;
        underline = TRUE;
        m_crText = RGB(0, 255, 0);
        break;
    case '\r':
        m_nLineHeight = 19;
        weight = FW_BOLD;
        m_crText = RGB(0, 255, 0);
        break;
    case '\t':
        m_nLineHeight = 17;
        weight = FW_BOLD;
        m_crText = RGB(255, 255, 0);
        break;
    default:
        m_nLineHeight = 15;
        m_crText = RGB(255, 255, 255);
        break;
    }
    constexpr BYTE kProofQuality = 2, kSwissVariablePitch = 6;
    font->CreateFont(m_nLineHeight, 0, 0, 0, weight, FALSE, underline, FALSE, 0, 0, 0, kProofQuality,
                     kSwissVariablePitch, "Arial");
    font->GetLogFont(&m_lfLine);
}

// The picture's top rows, as many as it has risen, taken one column narrower than the picture
// and stretched to its width. Once it has risen past its own height the next line may start.
void CCredits::DrawBitmapRows(CDC* dc)
{
    const int rows = std::min(m_nScrolled, m_bitmap.height());
    QPainter source(&m_bitmap);
    CDC memory(&source);
    dc->StretchBlt(m_bitmapPos.x(), m_bitmapPos.y() - m_nScrolled, m_bitmap.width(), rows, &memory, 0, 0,
                   m_bitmap.width() - 1, rows, SRCCOPY);
    source.end();
    if (m_nScrolled > m_bitmap.height()) {
        m_bitmap = QImage();
        m_bBitmapShowing = FALSE;
        m_nScrolled = 0;
        m_szWork.clear();
        m_nCounter = 1;
    }
}
