// Draws every picture of src/res/images: the application icon, the twelve load gauges, the list
// icons, the module chip and the splash picture. The PNG files it writes are committed beside it,
// so a build never needs it; run `cmake --build build --target art` after changing a picture.
//
// Usage: vantrel_make_art OUTPUT_DIRECTORY

#include "ArtTool.h"

#include <cstdio>
#include <vector>

#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// The sixteen colours of the classic colour display adapter: the palette of the 16-colour pictures.
const std::vector<QRgb> kSixteenColours = {
    qRgb(0, 0, 0),       qRgb(128, 0, 0),     qRgb(0, 128, 0),   qRgb(128, 128, 0),
    qRgb(0, 0, 128),     qRgb(128, 0, 128),   qRgb(0, 128, 128), qRgb(192, 192, 192),
    qRgb(128, 128, 128), qRgb(255, 0, 0),     qRgb(0, 255, 0),   qRgb(255, 255, 0),
    qRgb(0, 0, 255),     qRgb(255, 0, 255),   qRgb(0, 255, 255), qRgb(255, 255, 255),
};

int Distance(QRgb a, QRgb b)
{
    const int r = qRed(a) - qRed(b), g = qGreen(a) - qGreen(b), bl = qBlue(a) - qBlue(b);
    return r * r + g * g + bl * bl;
}

// Maps every pixel to the nearest palette colour; fully transparent pixels to the transparent
// entry when the palette has one (appended last).
QImage ToPalette(const QImage& source, std::vector<QRgb> palette, bool transparent)
{
    if (transparent)
        palette.push_back(qRgba(0, 0, 0, 0));
    QImage out(source.size(), QImage::Format_Indexed8);
    out.setColorTable(QList<QRgb>(palette.begin(), palette.end()));
    const int opaqueCount = static_cast<int>(palette.size()) - (transparent ? 1 : 0);
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            const QRgb pixel = source.pixel(x, y);
            int best = 0;
            if (transparent && qAlpha(pixel) < 128) {
                best = opaqueCount;
            } else {
                for (int i = 1; i < opaqueCount; ++i)
                    if (Distance(pixel, palette[i]) < Distance(pixel, palette[best]))
                        best = i;
            }
            out.setPixel(x, y, best);
        }
    }
    return out;
}

QImage Blank(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// Load gauge k: a sunken frame from (2,1) to (13,13), grey on top and left, white on bottom and
// right (the bottom and right edges take the two shared corners), around a black well of 10 x 11
// pixels whose lowest k rows are lit: green for the first eight, red above them.
QImage DrawGauge(int k)
{
    QImage image = Blank(16, 16);
    const QRgb grey = qRgb(128, 128, 128), white = qRgb(255, 255, 255);
    for (int x = 2; x <= 12; ++x)
        image.setPixel(x, 1, grey);
    for (int y = 1; y <= 12; ++y)
        image.setPixel(2, y, grey);
    for (int x = 2; x <= 13; ++x)
        image.setPixel(x, 13, white);
    for (int y = 1; y <= 13; ++y)
        image.setPixel(13, y, white);
    for (int row = 0; row < 11; ++row) {
        const int y = 12 - row;
        QRgb colour = qRgb(0, 0, 0);
        if (row < k)
            colour = row < 8 ? qRgb(0, 255, 0) : qRgb(255, 0, 0);
        for (int x = 3; x <= 12; ++x)
            image.setPixel(x, y, colour);
    }
    return ToPalette(image, {qRgb(0, 0, 0), qRgb(128, 128, 128), qRgb(255, 255, 255), qRgb(0, 255, 0),
                             qRgb(255, 0, 0)},
                     true);
}

// Draws in a 32 x 32 design space scaled to the picture's size.
class Canvas {
public:
    explicit Canvas(int size) : m_image(Blank(size, size)), m_painter(&m_image)
    {
        m_painter.setRenderHint(QPainter::Antialiasing);
        m_painter.scale(size / 32.0, size / 32.0);
    }
    QPainter& Paint() { return m_painter; }
    QImage Take()
    {
        m_painter.end();
        return m_image;
    }

private:
    QImage m_image;
    QPainter m_painter;
};

// The application icon: a dark rounded panel holding a sunken well with five rising load bars.
QImage DrawAppIcon(int size)
{
    Canvas canvas(size);
    QPainter& p = canvas.Paint();
    QLinearGradient panel(0, 0, 0, 32);
    panel.setColorAt(0, QColor(40, 56, 90));
    panel.setColorAt(1, QColor(14, 20, 38));
    p.setPen(QPen(QColor(8, 10, 20), 1));
    p.setBrush(panel);
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 5, 5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0));
    p.drawRect(QRectF(5, 6, 22, 21));
    const double heights[] = {6, 10, 14, 11, 18};
    for (int i = 0; i < 5; ++i) {
        const double h = heights[i];
        const QRectF bar(6.5 + i * 4, 26 - h, 3, h);
        QLinearGradient fill(0, 26, 0, 8);
        fill.setColorAt(0, QColor(0, 200, 0));
        fill.setColorAt(0.6, QColor(0, 255, 0));
        fill.setColorAt(0.85, QColor(255, 220, 0));
        fill.setColorAt(1, QColor(255, 0, 0));
        p.setBrush(fill);
        p.drawRect(bar);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(128, 128, 128), 1));
    p.drawLine(QPointF(4.5, 27.5), QPointF(4.5, 5.5));
    p.drawLine(QPointF(4.5, 5.5), QPointF(27.5, 5.5));
    p.setPen(QPen(QColor(255, 255, 255), 1));
    p.drawLine(QPointF(27.5, 5.5), QPointF(27.5, 27.5));
    p.drawLine(QPointF(27.5, 27.5), QPointF(4.5, 27.5));
    return canvas.Take();
}

// A small application window: frame, blue title bar with a close box, white client area.
void DrawWindow(QPainter& p, const QRectF& frame)
{
    p.setPen(QPen(QColor(64, 64, 64), 1));
    p.setBrush(QColor(192, 192, 192));
    p.drawRect(frame);
    QLinearGradient title(frame.left(), 0, frame.right(), 0);
    title.setColorAt(0, QColor(0, 0, 128));
    title.setColorAt(1, QColor(16, 132, 208));
    p.setPen(Qt::NoPen);
    p.setBrush(title);
    const double bar = frame.height() * 0.22;
    p.drawRect(QRectF(frame.left() + 1, frame.top() + 1, frame.width() - 2, bar));
    p.setBrush(QColor(192, 192, 192));
    p.drawRect(QRectF(frame.right() - bar, frame.top() + 1.5, bar - 1.5, bar - 1));
    p.setBrush(QColor(255, 255, 255));
    p.drawRect(QRectF(frame.left() + 1.5, frame.top() + bar + 2, frame.width() - 3, frame.height() - bar - 3.5));
}

QImage DrawProcessIcon(int size)
{
    Canvas canvas(size);
    DrawWindow(canvas.Paint(), QRectF(2.5, 4.5, 27, 23));
    return canvas.Take();
}

// A monitor with a teal screen on a stand, a keyboard in front of it.
QImage DrawComputerIcon(int size)
{
    Canvas canvas(size);
    QPainter& p = canvas.Paint();
    p.setPen(QPen(QColor(64, 64, 64), 1));
    p.setBrush(QColor(200, 200, 196));
    p.drawRoundedRect(QRectF(4.5, 1.5, 23, 18), 1.5, 1.5);
    p.setBrush(QColor(0, 128, 128));
    p.drawRect(QRectF(7.5, 4, 18, 12.5));
    p.setBrush(QColor(170, 170, 166));
    p.drawRect(QRectF(13.5, 19.5, 5, 3));
    p.drawRect(QRectF(9.5, 22, 13, 2));
    p.setBrush(QColor(220, 220, 216));
    QPainterPath keyboard;
    keyboard.moveTo(3, 30.5);
    keyboard.lineTo(6, 25.5);
    keyboard.lineTo(26, 25.5);
    keyboard.lineTo(29, 30.5);
    keyboard.closeSubpath();
    p.drawPath(keyboard);
    p.setPen(QPen(QColor(120, 120, 120), 0.8));
    for (double x = 8; x <= 24; x += 3)
        p.drawLine(QPointF(x, 27), QPointF(x + 0.5, 29.5));
    return canvas.Take();
}

// A window with a wooden spool of red thread before it, a loose end trailing off.
QImage DrawThreadIcon(int size)
{
    Canvas canvas(size);
    QPainter& p = canvas.Paint();
    DrawWindow(p, QRectF(1.5, 1.5, 22, 19));
    p.setPen(QPen(QColor(92, 52, 20), 1));
    p.setBrush(QColor(196, 140, 80));
    p.drawRoundedRect(QRectF(13.5, 12.5, 15, 3), 1, 1);
    p.drawRoundedRect(QRectF(13.5, 27, 15, 3), 1, 1);
    p.setPen(QPen(QColor(110, 0, 0), 1));
    p.setBrush(QColor(220, 0, 0));
    p.drawRect(QRectF(15.5, 15.5, 11, 11.5));
    p.setPen(QPen(QColor(150, 0, 0), 0.8));
    for (double y = 17; y < 27; y += 2)
        p.drawLine(QPointF(15.5, y), QPointF(26.5, y + 1));
    p.setPen(QPen(QColor(220, 0, 0), 1.2));
    p.setBrush(Qt::NoBrush);
    QPainterPath loose;
    loose.moveTo(15.5, 24);
    loose.cubicTo(10, 25, 12, 30, 4, 30);
    p.drawPath(loose);
    return canvas.Take();
}

// Twelve by twelve: a black chip with silver legs on magenta, the colour that stands for
// transparent in the module image list.
QImage DrawModuleChip()
{
    QImage image(12, 12, QImage::Format_ARGB32);
    image.fill(qRgb(255, 0, 255));
    QPainter p(&image);
    p.fillRect(QRect(2, 3, 8, 6), QColor(0, 0, 0));
    for (int x = 3; x <= 8; x += 2) {
        p.fillRect(QRect(x, 1, 1, 2), QColor(192, 192, 192));
        p.fillRect(QRect(x, 9, 1, 2), QColor(192, 192, 192));
    }
    p.fillRect(QRect(3, 4, 1, 1), QColor(128, 128, 128));
    p.end();
    return ToPalette(image, kSixteenColours, false);
}

// 400 x 247 in sixteen colours: the name over a row of twelve load gauges filling left to right.
QImage DrawSplash()
{
    QImage image(400, 247, QImage::Format_ARGB32);
    image.fill(qRgb(0, 0, 128));
    QPainter p(&image);
    p.fillRect(QRect(0, 0, 400, 8), QColor(0, 128, 128));
    p.fillRect(QRect(0, 239, 400, 8), QColor(0, 128, 128));
    QFont title("DejaVu Sans", 1, QFont::Bold);
    title.setPixelSize(64);
    title.setStyleStrategy(QFont::NoAntialias);
    p.setFont(title);
    p.setPen(QColor(0, 0, 0));
    p.drawText(QRect(4, 22, 400, 80), Qt::AlignCenter, "Vantrel");
    p.setPen(QColor(255, 255, 0));
    p.drawText(QRect(0, 18, 400, 80), Qt::AlignCenter, "Vantrel");
    QFont subtitle("DejaVu Sans", 1);
    subtitle.setPixelSize(18);
    subtitle.setStyleStrategy(QFont::NoAntialias);
    p.setFont(subtitle);
    p.setPen(QColor(255, 255, 255));
    p.drawText(QRect(0, 96, 400, 24), Qt::AlignCenter, "Process Monitor");
    for (int k = 0; k < 12; ++k) {
        const QImage gauge = DrawGauge(k).convertToFormat(QImage::Format_ARGB32);
        p.drawImage(QRect(8 + k * 32, 140, 32, 32), gauge);
        p.drawImage(QRect(8 + k * 32, 176, 32, 32), DrawGauge(11 - k).convertToFormat(QImage::Format_ARGB32));
    }
    p.setPen(QColor(192, 192, 192));
    subtitle.setPixelSize(12);
    p.setFont(subtitle);
    p.drawText(QRect(0, 214, 400, 20), Qt::AlignCenter, "Carvenholt");
    p.end();
    return ToPalette(image, kSixteenColours, false);
}

bool DrawAll(const QDir& dir)
{
    bool ok = true;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        ok &= SaveArt(DrawAppIcon(size), dir, QString("app-%1.png").arg(size));
    for (int k = 0; k < 12; ++k)
        ok &= SaveArt(DrawGauge(k), dir, QString("load-%1.png").arg(k));
    for (int size : {16, 32}) {
        ok &= SaveArt(DrawProcessIcon(size), dir, QString("process-%1.png").arg(size));
        ok &= SaveArt(DrawComputerIcon(size), dir, QString("computer-%1.png").arg(size));
        ok &= SaveArt(DrawThreadIcon(size), dir, QString("thread-%1.png").arg(size));
    }
    ok &= SaveArt(DrawModuleChip(), dir, "module-chip.png");
    ok &= SaveArt(DrawSplash(), dir, "splash.png");
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    return RunArtTool(argc, argv, DrawAll);
}
