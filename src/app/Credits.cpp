#include "app/Credits.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include <QFontMetrics>
#include <QFrame>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTimerEvent>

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
    CreditsArea(QWidget* parent, const QImage& band) : QFrame(parent), band_(band)
    {
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QFrame::paintEvent(event);
        QPainter(this).drawImage(contentsRect().topLeft(), band_);
    }

private:
    const QImage& band_;  // the dialog's band, which outlives this child
};

// A font whose whole cell, ascent to descent, is at most `height` pixels, as a font asked for by
// its cell height is. Drawn without smoothing: a line is drawn again over itself on every tick,
// and smoothed edges would darken or brighten with each pass.
QFont CellFont(int height, QFont::Weight weight, bool underline)
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleStrategy(QFont::NoAntialias);
    font.setWeight(weight);
    font.setUnderline(underline);
    for (int pixels = height; pixels > 1; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).height() <= height)
            break;
    }
    return font;
}

}  // namespace

CCredits::CCredits(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Vantrel"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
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
    if (!m_szWork.empty()) {
        const char format = m_szWork.back();
        if (format == '\b') {
            if (!ShowBitmapLine())
                return;
        } else {
            SetLineStyle(format);
        }
    }
    QPainter painter(&m_band);
    const QRect band = m_band.rect();
    if (m_bFirstPaint) {
        m_bFirstPaint = FALSE;
        painter.fillRect(band, Qt::black);
    } else {
        painter.fillRect(QRect(0, band.height() - 1, band.width(), 1), Qt::black);
    }
    painter.end();
    if (m_bBitmapShowing) {
        DrawBitmapRows();
        return;
    }
    if (m_szWork.empty())
        return;
    painter.begin(&m_band);
    const QRect work(0, band.height() - m_nScrolled, band.width(), m_nScrolled);
    painter.setFont(m_font);
    painter.setPen(m_textColour);
    painter.drawText(work, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                     QString::fromLocal8Bit(m_szWork.data(), static_cast<int>(m_szWork.size()) - 1));
}

// Starts the picture that the current line names, placed in the middle of the band with its
// top at the band's bottom edge. A missing picture stops the credits where they are.
BOOL CCredits::ShowBitmapLine()
{
    if (m_bBitmapShowing)
        return TRUE;
    const std::string name = m_szWork.substr(0, m_szWork.size() - 1);
    m_bitmap = LoadBitmapResource(name);
    if (m_bitmap.isNull()) {
        m_timer.stop();
        const QString text = QStringLiteral(
            "Could not find bitmap resource \"%1\". Be sure to assign the bitmap a QUOTED resource name")
                                 .arg(QString::fromLocal8Bit(name.c_str()));
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Vantrel"), text, QMessageBox::Ok, this);
        box.exec();
        return FALSE;
    }
    const int width = m_band.width();
    m_bitmapPos = QPoint(width - width / 2 - m_bitmap.width() / 2, m_band.height());
    m_bBitmapShowing = TRUE;
    return TRUE;
}

void CCredits::SetLineStyle(char format)
{
    switch (format) {
    case '\n':
        m_nLineHeight = 21;
        m_font = CellFont(21, QFont::Bold, true);
        m_textColour = QColor(0, 255, 0);
        break;
    case '\r':
        m_nLineHeight = 19;
        m_font = CellFont(19, QFont::Bold, false);
        m_textColour = QColor(0, 255, 0);
        break;
    case '\t':
        m_nLineHeight = 17;
        m_font = CellFont(17, QFont::Bold, false);
        m_textColour = QColor(255, 255, 0);
        break;
    default:
        m_nLineHeight = 15;
        m_font = CellFont(15, QFont::Thin, false);
        m_textColour = QColor(255, 255, 255);
        break;
    }
}

// The picture's top rows, as many as it has risen, taken one column narrower than the picture
// and stretched to its width. Once it has risen past its own height the next line may start.
void CCredits::DrawBitmapRows()
{
    const int rows = std::min(m_nScrolled, m_bitmap.height());
    QPainter painter(&m_band);
    painter.drawImage(QRect(m_bitmapPos.x(), m_bitmapPos.y() - m_nScrolled, m_bitmap.width(), rows), m_bitmap,
                      QRect(0, 0, m_bitmap.width() - 1, rows));
    painter.end();
    if (m_nScrolled > m_bitmap.height()) {
        m_bitmap = QImage();
        m_bBitmapShowing = FALSE;
        m_nScrolled = 0;
        m_szWork.clear();
        m_nCounter = 1;
    }
}
