/*
 * Shows the details of one process on a page of a property sheet. The constructor only builds
 * empty controls; the queries wait for OnSetActive, which collects the values in string members,
 * fills the module list and then has UpdateData copy the strings to the labels. Because that copy
 * comes last, a module list that cannot be read leaves the labels as they were. RunProperties puts
 * the page into a modal sheet and keeps both alive until it closes.
 */
#include "dialogs/PropertiesDlg.h"

#include <algorithm>

#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QTreeWidget>

#include "dialogs/PropertySheet.h"
#include "model/ListEntry.h"
#include "model/ProcessOps.h"
#include "platform/Process.h"
#include "res/Images.h"

namespace {

constexpr int kModuleColumnWidth = 300;
constexpr int kModuleImageSide = 12;
constexpr COLORREF kModuleMaskColour = RGB(255, 0, 255);

// A value of the page: plain text (a process may be named like markup), and never wider than the
// page so a long path is cut rather than stretching the sheet.
QLabel* ValueText()
{
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// Sizes of the page's layout in the units of its font, as the controls were drawn up.
int UnitsAcross(const QFontMetrics& metrics, int units)
{
    // A horizontal unit is a quarter of the average character width, a vertical one an eighth of
    // the font height. Multiplying first keeps the precision: 71 units at a width of 6 give 426 /
    // 4 = 106 pixels.
    return units * metrics.averageCharWidth() / 4;
}

int UnitsDown(const QFontMetrics& metrics, int units)
{
    return units * metrics.height() / 8;
}

}  // namespace

std::string PriorityClassText(long priorityClass)
{
    switch (priorityClass) {
    case NORMAL_PRIORITY_CLASS:
        return "Normal";
    case IDLE_PRIORITY_CLASS:
        return "Idle";
    case HIGH_PRIORITY_CLASS:
        return "High";
    case REALTIME_PRIORITY_CLASS:
        return "Realtime";
    default:
        return "Unknown";
    }
}

std::string WorkingSetText(ULONGLONG bytes)
{
    // The shift divides by 1024 and drops the rest, so 1048575 bytes give 1023.
    return std::to_string(bytes >> 10) + "Kb";
}

BOOL InsertModuleRows(QTreeWidget& list, SAFEARRAY* modules)
{
    LONG lower = 0;
    LONG upper = -1;
    // An array whose bounds cannot be read counts as empty, not as a failure.
    if (SafeArrayGetLBound(modules, 1, &lower) != S_OK || SafeArrayGetUBound(modules, 1, &upper) != S_OK)
        return TRUE;
    for (LONG index = lower; index <= upper; ++index) {
        VARIANT element;
        if (SafeArrayGetElement(modules, &index, &element) != S_OK)
            return FALSE;
        if (element.vt == VT_BSTR && element.bstrVal) {
            auto* row = new QTreeWidgetItem(QStringList(QString::fromUtf8(
                reinterpret_cast<const char*>(element.bstrVal))));
            // The clamp covers arrays that do not start at 0 and gaps left by skipped elements.
            // With a lower bound of 1 and an empty list, index 1 is clamped to row 0 and index 2
            // to row 1, so the order holds.
            const int at = static_cast<int>(std::clamp<LONG>(index, 0, list.topLevelItemCount()));
            list.insertTopLevelItem(at, row);
        }
        // SafeArrayGetElement hands out a copy that the caller must free. The row has its own text
        // by now, and skipped elements are freed here too.
        VariantClear(&element);
    }
    return TRUE;
}

CPropertiesDlg::CPropertiesDlg(CListEntry* entry, QWidget* parent)
    : CPropertyPage("Properties", parent), m_entry(entry)
{
    BuildLayout();
}

CPropertiesDlg::~CPropertiesDlg() = default;

// The controls in the order and places of the page's drawing: the icon beside name, identifier
// and path, the three figures below, the module list across the page.
void CPropertiesDlg::BuildLayout()
{
    // The minimum sizes are worked out once from the font at construction and do not follow a
    // later font change.
    const QFontMetrics metrics(font());
    m_icon = new QLabel;
    m_icon->setMinimumSize(UnitsAcross(metrics, 20), UnitsDown(metrics, 20));
    m_icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_nameText = ValueText();
    m_nameText->setMinimumWidth(UnitsAcross(metrics, 71));
    m_pidText = ValueText();
    m_pidText->setMinimumWidth(UnitsAcross(metrics, 35));
    m_pathText = ValueText();
    m_priorityText = ValueText();
    m_memoryText = ValueText();
    m_durationText = ValueText();
    m_moduleList = new QTreeWidget;
    m_moduleList->setMinimumSize(UnitsAcross(metrics, 286), UnitsDown(metrics, 119));

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_icon, 0, 0, 2, 1);
    grid->addWidget(new QLabel("Process:"), 0, 1);
    grid->addWidget(m_nameText, 0, 2);
    grid->addWidget(new QLabel("PID:"), 0, 3);
    grid->addWidget(m_pidText, 0, 4);
    grid->addWidget(new QLabel("Path:"), 1, 1);
    grid->addWidget(m_pathText, 1, 2, 1, 3);
    grid->addWidget(new QLabel("Priority:"), 2, 0);
    grid->addWidget(m_priorityText, 2, 1, 1, 2);
    grid->addWidget(new QLabel("Memory:"), 3, 0);
    grid->addWidget(m_memoryText, 3, 1, 1, 2);
    grid->addWidget(new QLabel("Duration"), 4, 0);
    grid->addWidget(m_durationText, 4, 1, 1, 2);
    grid->addWidget(m_moduleList, 5, 0, 1, 5);
    grid->setColumnStretch(4, 1);
    grid->setRowStretch(5, 1);
}

QLabel* CPropertiesDlg::Control(int controlId) const
{
    switch (controlId) {
    case 1013: return m_durationText;
    case 1017: return m_pidText;
    case 1018: return m_pathText;
    case 1019: return m_nameText;
    case 1020: return m_priorityText;
    case 1021: return m_memoryText;
    case 1022: return m_icon;
    default: return nullptr;
    }
}

// A one-column report list with single selection that keeps showing its selection.
void CPropertiesDlg::PrepareModuleList()
{
    m_moduleList->setColumnCount(1);
    m_moduleList->setHeaderLabels({"Module"});
    m_moduleList->headerItem()->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    // A stretched last section would fill the list's width and override the fixed column width, as
    // this is the only column.
    m_moduleList->header()->setStretchLastSection(false);
    m_moduleList->setColumnWidth(0, kModuleColumnWidth);
    m_moduleList->setRootIsDecorated(false);
    m_moduleList->setItemsExpandable(false);
    m_moduleList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_moduleList->setIconSize(QSize(kModuleImageSide, kModuleImageSide));
    m_moduleList->setFocusPolicy(Qt::StrongFocus);
    // The page can be activated more than once, so the image list is created only the first time.
    if (!m_moduleImages.GetSafeHandle())
        m_moduleImages.Create(LoadBitmapResource(IDB_MODULE_CHIP), kModuleImageSide, 1, kModuleMaskColour);
}

// The module rows, or the one placeholder row; FALSE when an element could not be read.
BOOL CPropertiesDlg::FillModules()
{
    VARIANT modules;
    VariantInit(&modules);
    SHORT success = 0;
    GetProcessOps()->GetModules(m_entry->GetId(), &modules, &success);
    // A failed query gives the placeholder row, while a successful one without an array gives no
    // rows at all; both return TRUE.
    if (!success) {
        m_moduleList->addTopLevelItem(new QTreeWidgetItem(QStringList("Module List Unavailable")));
    } else {
        const BOOL read = modules.parray ? InsertModuleRows(*m_moduleList, modules.parray) : TRUE;
        // Frees the array before the result is checked, so the early return does not leak it.
        VariantClear(&modules);
        if (!read)
            return FALSE;
    }
    const QIcon chip(QPixmap::fromImage(m_moduleImages.GetImage(0)));
    for (int row = 0; row < m_moduleList->topLevelItemCount(); ++row)
        m_moduleList->topLevelItem(row)->setIcon(0, chip);
    return TRUE;
}

BOOL CPropertiesDlg::OnSetActive()
{
    PrepareModuleList();
    const ProcessOps& ops = *GetProcessOps();
    const DWORD id = m_entry->GetId();
    m_name = m_entry->GetLabel();
    m_pid = std::to_string(id);
    m_path = ops.GetImagePath(id);
    m_priority = PriorityClassText(ops.GetPriority(id));
    // Must stay ahead of UpdateData, so that a failure returns before any label changes.
    if (!FillModules())
        return FALSE;
    m_memory = WorkingSetText(ops.GetWorkingSet(id));
    // A duration of 93784 seconds reads "1.02:03:04".
    m_duration = m_entry->GetDuration().Format("%D.%H:%M:%S");
    m_icon->setPixmap(QPixmap::fromImage(IconImage(m_entry->GetIcon())));
    UpdateData();
    return CPropertyPage::OnSetActive();
}

// Copies one way only, from the strings to the labels.
void CPropertiesDlg::UpdateData()
{
    m_pathText->setText(QString::fromStdString(m_path));
    m_pidText->setText(QString::fromStdString(m_pid));
    m_nameText->setText(QString::fromStdString(m_name));
    m_priorityText->setText(QString::fromStdString(m_priority));
    m_memoryText->setText(QString::fromStdString(m_memory));
    m_durationText->setText(QString::fromStdString(m_duration));
}

int RunProperties(CListEntry& entry, QWidget* parent)
{
    CPropertySheet sheet("General", parent, 0);
    // Declared after the sheet, so the page is destroyed first. A Qt parent destroyed before a
    // child on the stack would try to delete that child.
    CPropertiesDlg page(&entry);
    sheet.AddPage(&page);
    return sheet.DoModal();
}
