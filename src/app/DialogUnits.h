#pragma once
// Dialog units: the sizes of the window's templates are given in quarters of the average
// character width (horizontally) and eighths of the character height (vertically) of the
// window's font, so a layout grows with the font it is shown in.

#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QString>

class DialogUnits {
public:
    // The average character width and the height of the font the templates were laid out in:
    // the pixel sizes given for the status bar's panes are for this font.
    static constexpr int kTemplateBaseX = 6;
    static constexpr int kTemplateBaseY = 13;

    explicit DialogUnits(const QFont& font)
    {
        const QFontMetrics metrics(font);
        const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        m_baseX = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
        m_baseY = metrics.height();
    }

    QRect Map(const QRect& units) const
    {
        return QRect(units.x() * m_baseX / 4, units.y() * m_baseY / 8, units.width() * m_baseX / 4,
                     units.height() * m_baseY / 8);
    }

    // A width in pixels of the template font, for this font; never narrower than given.
    int ScaleWidth(int pixels) const
    {
        return m_baseX > kTemplateBaseX ? pixels * m_baseX / kTemplateBaseX : pixels;
    }

private:
    int m_baseX = 0;  // average character width in pixels
    int m_baseY = 0;  // character height in pixels
};
