#include "app/DialogBar.h"

#include <algorithm>

#include <QFontMetrics>
#include <QLabel>
#include <QRect>

#include "app/AutoComplete.h"

namespace {

// Template 103 in dialog units: the page, and each control's position and size.
constexpr QRect kPage(0, 0, 331, 15);
constexpr QRect kMachineLabel(5, 5, 51, 8);
constexpr QRect kMachineBox(57, 1, 113, 49);
constexpr QRect kDurationLabel(176, 5, 30, 8);
constexpr QRect kDurationField(213, 5, 86, 8);

class DialogUnits {
public:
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

private:
    int m_baseX = 0;  // average character width in pixels
    int m_baseY = 0;  // character height in pixels
};

}  // namespace

CDialogBar::CDialogBar(QWidget* parent) : QToolBar(parent)
{
    setMovable(false);
    setFloatable(false);
    setAllowedAreas(Qt::TopToolBarArea | Qt::LeftToolBarArea);

    auto* page = new QWidget(this);
    const DialogUnits units(page->font());
    page->setFixedSize(units.Map(kPage).size());

    auto* machineLabel = new QLabel(QStringLiteral("Machine Name:"), page);
    machineLabel->setGeometry(units.Map(kMachineLabel));
    m_machine = new CAutoComplete(page);
    // The template's height includes the drop-down list; the closed box is as high as it needs.
    const QRect box = units.Map(kMachineBox);
    m_machine->setGeometry(box.x(), box.y(), box.width(), m_machine->sizeHint().height());
    auto* durationLabel = new QLabel(QStringLiteral("Duration:"), page);
    durationLabel->setGeometry(units.Map(kDurationLabel));
    m_duration = new QLabel(QStringLiteral("000:00:00"), page);
    m_duration->setGeometry(units.Map(kDurationField));
    page->setFixedHeight(std::max(page->height(), box.y() + m_machine->sizeHint().height() + 1));
    addWidget(page);
}

QWidget* CDialogBar::GetDlgItem(int id) const
{
    switch (id) {
    case IDC_MACHINE_NAME: return m_machine;
    case IDC_DURATION: return m_duration;
    default: return nullptr;
    }
}
