// Draws the display's pictures into src/res/images/display: the state-marker strip (bitmap 134)
// and the main toolbar's button images. The PNG files it writes are committed beside it, so a
// build never needs it; run `cmake --build build --target display_art` after changing one.
//
// Usage: vantrel_make_display_art OUTPUT_DIRECTORY

#include "ArtTool.h"

#include <cstdio>
#include <functional>
#include <map>
#include <vector>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

// The state markers, 10 x 10 each, one character per pixel: '.' is the magenta mask colour.
// 0: a white dot in brackets (fired alarm), 1: a red octagon with an exclamation mark (not
// responding), 2: a green musical note (alarm set), 3: a red cross (process gone).
const char* const kMarkers[4][10] = {
    {
        "GG......GG",
        "G........G",
        "G...WW...G",
        "G..WWWW..G",
        "G..WWWW..G",
        "G...WW...G",
        "G........G",
        "G........G",
        "GG......GG",
        "..........",
    },
    {
        "...dddd...",
        "..dRRRRd..",
        ".dRRWWRRd.",
        "dRRRWWRRRd",
        "dRRRWWRRRd",
        "dRRRWWRRRd",
        "dRRRRRRRRd",
        ".dRRWWRRd.",
        "..dRRRRd..",
        "...dddd...",
    },
    {
        ".....gg...",
        ".....ggg..",
        ".....g.gg.",
        ".....g..g.",
        ".....g..g.",
        ".....g....",
        "..gggg....",
        ".ggggg....",
        ".gggg.....",
        "..gg......",
    },
    {
        "RR......RR",
        "RRR....RRR",
        ".RRR..RRR.",
        "..RRRRRR..",
        "...RRRR...",
        "...RRRR...",
        "..RRRRRR..",
        ".RRR..RRR.",
        "RRR....RRR",
        "RR......RR",
    },
};

QRgb MarkerColour(char c)
{
    switch (c) {
    case 'W': return qRgb(255, 255, 255);
    case 'G': return qRgb(192, 192, 192);
    case 'R': return qRgb(255, 0, 0);
    case 'd': return qRgb(128, 0, 0);
    case 'g': return qRgb(0, 255, 0);
    default: return qRgb(255, 0, 255);
    }
}

QImage StateMarkers()
{
    QImage strip(40, 10, QImage::Format_RGB32);
    for (int image = 0; image < 4; ++image)
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                strip.setPixel(10 * image + x, y, MarkerColour(kMarkers[image][y][x]));
    return strip;
}

// Toolbar pictures are drawn on a 16-unit square and rendered at each size.
using Drawing = std::function<void(QPainter&)>;

const QColor kInk(40, 40, 40);
const QColor kCpu(0, 170, 0);
const QColor kMemory(0, 150, 200);

QPen InkPen(qreal width = 1.5, QColor colour = kInk)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void ArrowHead(QPainter& p, QPointF tip, QPointF direction, QColor colour)
{
    const QPointF side(-direction.y(), direction.x());
    QPainterPath head;
    head.moveTo(tip);
    head.lineTo(tip - 3 * direction + 2.5 * side);
    head.lineTo(tip - 3 * direction - 2.5 * side);
    head.closeSubpath();
    p.fillPath(head, colour);
}

// A dial with its needle far to the right: how fast the list refreshes.
void DrawSpeed(QPainter& p)
{
    p.setPen(InkPen());
    p.setBrush(QColor(250, 250, 250));
    p.drawEllipse(QRectF(1.5, 2.5, 13, 13));
    p.setPen(InkPen(1, QColor(120, 120, 120)));
    for (int tick = 0; tick < 5; ++tick) {
        p.save();
        p.translate(8, 9);
        p.rotate(-90 + 45 * (tick - 2));
        p.drawLine(QPointF(4.2, 0), QPointF(5.4, 0));
        p.restore();
    }
    p.setPen(InkPen(1.6, QColor(200, 30, 30)));
    p.drawLine(QPointF(8, 9), QPointF(12, 5.5));
    p.setBrush(kInk);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(8, 9), 1.3, 1.3);
}

// Two arrows chasing each other round a circle.
void DrawRefresh(QPainter& p)
{
    const QColor green(20, 140, 40);
    p.setPen(InkPen(2, green));
    p.setBrush(Qt::NoBrush);
    const QRectF circle(3, 3, 10, 10);
    p.drawArc(circle, 30 * 16, 150 * 16);
    p.drawArc(circle, 210 * 16, 150 * 16);
    ArrowHead(p, QPointF(3.2, 10.5), QPointF(0, 1), green);
    ArrowHead(p, QPointF(12.8, 5.5), QPointF(0, -1), green);
}

// A list of rows with an arrow pointing back up out of it.
void DrawShowProcesses(QPainter& p)
{
    p.setPen(Qt::NoPen);
    for (int row = 0; row < 4; ++row) {
        p.fillRect(QRectF(1, 3 + 3.2 * row, 3, 2), QColor(90, 120, 200));
        p.fillRect(QRectF(5, 3 + 3.2 * row, 6, 2), kInk);
    }
    p.setPen(InkPen(1.8, QColor(200, 120, 0)));
    p.drawLine(QPointF(13.5, 14), QPointF(13.5, 4));
    ArrowHead(p, QPointF(13.5, 1.5), QPointF(0, -1), QColor(200, 120, 0));
}

// Bars of rising length: the sort key.
void DrawSortBy(QPainter& p)
{
    p.setPen(Qt::NoPen);
    const qreal lengths[] = {4, 7, 10, 13};
    for (int row = 0; row < 4; ++row)
        p.fillRect(QRectF(1.5, 2 + 3.3 * row, lengths[row], 2.2), row == 3 ? kCpu : kInk);
}

// One arrow up and one down: the sort direction.
void DrawDirection(QPainter& p)
{
    const QColor blue(40, 80, 190);
    p.setPen(InkPen(1.8, blue));
    p.drawLine(QPointF(4.5, 14), QPointF(4.5, 5));
    ArrowHead(p, QPointF(4.5, 2), QPointF(0, -1), blue);
    p.drawLine(QPointF(11.5, 2), QPointF(11.5, 11));
    ArrowHead(p, QPointF(11.5, 14), QPointF(0, 1), blue);
}

// A framed bar filled in a colour ramp, as the list draws its bars (in the default colours),
// over a line in the colour of its history graph.
void DrawBar(QPainter& p, QColor low, QColor high, qreal fill)
{
    const QRectF frame(1.5, 5.5, 13, 6);
    p.setPen(InkPen(1, QColor(110, 110, 110)));
    p.setBrush(QColor(20, 20, 20));
    p.drawRect(frame);
    QLinearGradient ramp(frame.topLeft(), frame.topRight());
    ramp.setColorAt(0, low);
    ramp.setColorAt(1, high);
    p.fillRect(QRectF(2, 6, 12 * fill, 5), ramp);
}

void DrawCpuBars(QPainter& p)
{
    DrawBar(p, QColor(255, 255, 0), QColor(255, 0, 0), 0.7);
    p.setPen(Qt::NoPen);
    p.fillRect(QRectF(2, 12.5, 12, 2), kCpu);
}

void DrawMemoryBars(QPainter& p)
{
    DrawBar(p, QColor(0, 255, 255), QColor(255, 255, 255), 0.5);
    p.setPen(Qt::NoPen);
    p.fillRect(QRectF(2, 12.5, 12, 2), kMemory);
}

// A screen with arrows out to its corners.
void DrawFullScreen(QPainter& p)
{
    p.setPen(InkPen(1.2));
    p.setBrush(QColor(230, 240, 255));
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    p.setPen(InkPen(1.4, QColor(30, 90, 200)));
    const QPointF centre(8, 8);
    for (QPointF corner : {QPointF(3.5, 4.5), QPointF(12.5, 4.5), QPointF(3.5, 11.5), QPointF(12.5, 11.5)}) {
        p.drawLine(centre + (corner - centre) * 0.35, corner);
        p.drawLine(corner, corner + QPointF((centre - corner).x() > 0 ? 2 : -2, 0));
        p.drawLine(corner, corner + QPointF(0, (centre - corner).y() > 0 ? 2 : -2));
    }
}

// Two overlapping windows, the front one with a pin.
void DrawAlwaysOnTop(QPainter& p)
{
    p.setPen(InkPen(1));
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRectF(1.5, 5.5, 9, 8));
    p.setBrush(QColor(250, 250, 250));
    p.drawRect(QRectF(5.5, 2.5, 9, 8));
    p.fillRect(QRectF(6, 3, 8, 2), QColor(30, 90, 200));
    p.setPen(InkPen(1.4, QColor(200, 30, 30)));
    p.drawLine(QPointF(10, 14.5), QPointF(10, 10));
    p.setBrush(QColor(200, 30, 30));
    p.drawEllipse(QPointF(10, 8.5), 1.8, 1.8);
}

// An "i" in a blue disc.
void DrawAbout(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 90, 190));
    p.drawEllipse(QRectF(1, 1, 14, 14));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(8, 4.8), 1.3, 1.3);
    p.drawRoundedRect(QRectF(6.9, 7, 2.2, 6), 0.8, 0.8);
}

QImage Render(const Drawing& drawing, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 16.0, size / 16.0);
    drawing(painter);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

bool DrawAll(const QDir& dir)
{
    bool ok = SaveArt(StateMarkers(), dir, QStringLiteral("statemarks.png"));
    const std::map<QString, Drawing> buttons = {
        {QStringLiteral("speed"), DrawSpeed},          {QStringLiteral("refresh"), DrawRefresh},
        {QStringLiteral("processes"), DrawShowProcesses}, {QStringLiteral("sort"), DrawSortBy},
        {QStringLiteral("direction"), DrawDirection},  {QStringLiteral("cpu"), DrawCpuBars},
        {QStringLiteral("memory"), DrawMemoryBars},    {QStringLiteral("fullscreen"), DrawFullScreen},
        {QStringLiteral("ontop"), DrawAlwaysOnTop},    {QStringLiteral("about"), DrawAbout},
    };
    for (const auto& [name, drawing] : buttons)
        for (int size : {16, 32})
            ok = SaveArt(Render(drawing, size), dir, QStringLiteral("%1-%2.png").arg(name).arg(size)) && ok;
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    return RunArtTool(argc, argv, DrawAll);
}
