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
    return std::to_string(bytes >> 10) + "Kb";
}

BOOL InsertModuleRows(QTreeWidget& list, SAFEARRAY* modules)
{
    LONG lower = 0;
    LONG upper = -1;
    if (SafeArrayGetLBound(modules, 1, &lower) != S_OK || SafeArrayGetUBound(modules, 1, &upper) != S_OK)
        return TRUE;
    for (LONG index = lower; index <= upper; ++index) {
        VARIANT element;
        if (SafeArrayGetElement(modules, &index, &element) != S_OK)
            return FALSE;
        if (element.vt == VT_BSTR && element.bstrVal) {
            auto* row = new QTreeWidgetItem(QStringList(QString::fromUtf8(
                reinterpret_cast<const char*>(element.bstrVal))));
            const int at = static_cast<int>(std::clamp<LONG>(index, 0, list.topLevelItemCount()));
            list.insertTopLevelItem(at, row);
        }
        VariantClear(&element);
    }
    return TRUE;
}

CPropertiesDlg::CPropertiesDlg(CListEntry* entry, QWidget* parent)
    : CPropertyPage("Properties", parent), entry_(entry)
{
    BuildLayout();
}

CPropertiesDlg::~CPropertiesDlg() = default;

// The controls in the order and places of the page's drawing: the icon beside name, identifier
// and path, the three figures below, the module list across the page.
void CPropertiesDlg::BuildLayout()
{
    const QFontMetrics metrics(font());
    icon_ = new QLabel;
    icon_->setMinimumSize(UnitsAcross(metrics, 20), UnitsDown(metrics, 20));
    icon_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    nameText_ = ValueText();
    nameText_->setMinimumWidth(UnitsAcross(metrics, 71));
    pidText_ = ValueText();
    pidText_->setMinimumWidth(UnitsAcross(metrics, 35));
    pathText_ = ValueText();
    priorityText_ = ValueText();
    memoryText_ = ValueText();
    durationText_ = ValueText();
    moduleList_ = new QTreeWidget;
    moduleList_->setMinimumSize(UnitsAcross(metrics, 286), UnitsDown(metrics, 119));

    auto* grid = new QGridLayout(this);
    grid->addWidget(icon_, 0, 0, 2, 1);
    grid->addWidget(new QLabel("Process:"), 0, 1);
    grid->addWidget(nameText_, 0, 2);
    grid->addWidget(new QLabel("PID:"), 0, 3);
    grid->addWidget(pidText_, 0, 4);
    grid->addWidget(new QLabel("Path:"), 1, 1);
    grid->addWidget(pathText_, 1, 2, 1, 3);
    grid->addWidget(new QLabel("Priority:"), 2, 0);
    grid->addWidget(priorityText_, 2, 1, 1, 2);
    grid->addWidget(new QLabel("Memory:"), 3, 0);
    grid->addWidget(memoryText_, 3, 1, 1, 2);
    grid->addWidget(new QLabel("Duration"), 4, 0);
    grid->addWidget(durationText_, 4, 1, 1, 2);
    grid->addWidget(moduleList_, 5, 0, 1, 5);
    grid->setColumnStretch(4, 1);
    grid->setRowStretch(5, 1);
}

QLabel* CPropertiesDlg::Control(int controlId) const
{
    switch (controlId) {
    case 1013: return durationText_;
    case 1017: return pidText_;
    case 1018: return pathText_;
    case 1019: return nameText_;
    case 1020: return priorityText_;
    case 1021: return memoryText_;
    case 1022: return icon_;
    default: return nullptr;
    }
}

// A one-column report list with single selection that keeps showing its selection.
void CPropertiesDlg::PrepareModuleList()
{
    moduleList_->setColumnCount(1);
    moduleList_->setHeaderLabels({"Module"});
    moduleList_->headerItem()->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    moduleList_->header()->setStretchLastSection(false);
    moduleList_->setColumnWidth(0, kModuleColumnWidth);
    moduleList_->setRootIsDecorated(false);
    moduleList_->setItemsExpandable(false);
    moduleList_->setSelectionMode(QAbstractItemView::SingleSelection);
    moduleList_->setIconSize(QSize(kModuleImageSide, kModuleImageSide));
    moduleList_->setFocusPolicy(Qt::StrongFocus);
    if (!moduleImages_.GetSafeHandle())
        moduleImages_.Create(LoadBitmapResource(IDB_MODULE_CHIP), kModuleImageSide, 1, kModuleMaskColour);
}

// The module rows, or the one placeholder row; FALSE when an element could not be read.
BOOL CPropertiesDlg::FillModules()
{
    VARIANT modules;
    VariantInit(&modules);
    SHORT success = 0;
    GetProcessOps()->GetModules(entry_->GetId(), &modules, &success);
    if (!success) {
        moduleList_->addTopLevelItem(new QTreeWidgetItem(QStringList("Module List Unavailable")));
    } else {
        const BOOL read = modules.parray ? InsertModuleRows(*moduleList_, modules.parray) : TRUE;
        VariantClear(&modules);
        if (!read)
            return FALSE;
    }
    const QIcon chip(QPixmap::fromImage(moduleImages_.GetImage(0)));
    for (int row = 0; row < moduleList_->topLevelItemCount(); ++row)
        moduleList_->topLevelItem(row)->setIcon(0, chip);
    return TRUE;
}

BOOL CPropertiesDlg::OnSetActive()
{
    PrepareModuleList();
    const ProcessOps& ops = *GetProcessOps();
    const DWORD id = entry_->GetId();
    name_ = entry_->GetLabel();
    pid_ = std::to_string(id);
    path_ = ops.GetImagePath(id);
    priority_ = PriorityClassText(ops.GetPriority(id));
    if (!FillModules())
        return FALSE;
    memory_ = WorkingSetText(ops.GetWorkingSet(id));
    duration_ = entry_->GetDuration().Format("%D.%H:%M:%S");
    icon_->setPixmap(QPixmap::fromImage(IconImage(entry_->GetIcon())));
    UpdateData();
    return CPropertyPage::OnSetActive();
}

void CPropertiesDlg::UpdateData()
{
    pathText_->setText(QString::fromStdString(path_));
    pidText_->setText(QString::fromStdString(pid_));
    nameText_->setText(QString::fromStdString(name_));
    priorityText_->setText(QString::fromStdString(priority_));
    memoryText_->setText(QString::fromStdString(memory_));
    durationText_->setText(QString::fromStdString(duration_));
}

int RunProperties(CListEntry& entry, QWidget* parent)
{
    CPropertySheet sheet("General", parent, 0);
    CPropertiesDlg page(&entry);
    sheet.AddPage(&page);
    return sheet.DoModal();
}
