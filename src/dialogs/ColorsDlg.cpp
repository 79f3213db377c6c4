#include "dialogs/ColorsDlg.h"

#include <algorithm>
#include <array>

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "app/Settings.h"
#include "dialogs/ColourPicker.h"
#include "dialogs/ColourSink.h"
#include "dialogs/PropertySheet.h"

namespace {

// A button that edits its fill colour, with the stored colour it shows.
struct FillBinding {
    CColourPicker* picker;
    const char* key;
    const char* defaultText;
};

CColourPicker* AddPicker(QGridLayout* grid, int row, int column, int controlId, const char* caption)
{
    auto* picker = new CColourPicker(controlId, caption);
    grid->addWidget(picker, row, column);
    return picker;
}

}  // namespace

CColorsDlg::CColorsDlg(QWidget* parent) : CPropertyPage("Color Settings", parent)
{
    BuildLayout();
    for (int id = 1018; id <= 1026; ++id)
        connect(Picker(id), &CColourPicker::ColourChosen, this, &CColorsDlg::OnColourChosen);
}

// The controls are made in their tab order: the process colours by row, then the screen colours.
void CColorsDlg::BuildLayout()
{
    auto* processGroup = new QGroupBox("Process Colors");
    auto* process = new QGridLayout(processGroup);
    const std::array<QLabel*, 3> labels = {new QLabel("Activity"), new QLabel("Memory"),
                                           new QLabel("Not Resonding")};
    process->addWidget(labels[0], 0, 0);
    activityLo_ = AddPicker(process, 0, 1, 1018, "Low");
    activityHi_ = AddPicker(process, 0, 2, 1019, "High");
    process->addWidget(labels[1], 1, 0);
    memoryLo_ = AddPicker(process, 1, 1, 1020, "Low");
    memoryHi_ = AddPicker(process, 1, 2, 1021, "High");
    process->addWidget(labels[2], 2, 0);
    hungLo_ = AddPicker(process, 2, 1, 1025, "Low");
    hungHi_ = AddPicker(process, 2, 2, 1026, "High");

    auto* screenGroup = new QGroupBox("Screen Colors");
    auto* screen = new QGridLayout(screenGroup);
    textSample_ = AddPicker(screen, 0, 0, 1022, "Text");
    backSample_ = AddPicker(screen, 0, 1, 1023, "Bkgnd");
    grid_ = AddPicker(screen, 0, 2, 1024, "Grid");

    // Both groups share their column widths, so Bkgnd and Grid stand under Low and High.
    int firstColumn = textSample_->sizeHint().width();
    for (const QLabel* label : labels)
        firstColumn = std::max(firstColumn, label->sizeHint().width());
    for (QGridLayout* grid : {process, screen}) {
        grid->setColumnMinimumWidth(0, firstColumn);
        grid->setColumnStretch(1, 1);
        grid->setColumnStretch(2, 1);
    }

    auto* page = new QVBoxLayout(this);
    page->addWidget(processGroup);
    page->addWidget(screenGroup);
    page->addStretch();

    const std::array<QWidget*, 9> tabOrder = {activityLo_, activityHi_, memoryLo_, memoryHi_, hungLo_,
                                              hungHi_,     textSample_, backSample_, grid_};
    for (std::size_t i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
}

CColourPicker* CColorsDlg::Picker(int controlId) const
{
    for (CColourPicker* picker : {textSample_, backSample_, grid_, activityLo_, activityHi_, memoryLo_,
                                  memoryHi_, hungLo_, hungHi_}) {
        if (picker->ControlId() == controlId)
            return picker;
    }
    return nullptr;
}

BOOL CColorsDlg::OnSetActive()
{
    using namespace colour_keys;
    textSample_->SetPickMode(PICK_CAPTION);
    backSample_->SetPickMode(PICK_FILL);
    textSample_->SetLivePreview(TRUE);
    backSample_->SetLivePreview(TRUE);

    const COLORREF text = ReadColour(kText, kTextDefault);
    const COLORREF back = ReadColour(kBack, kBackDefault);
    for (CColourPicker* sample : {textSample_, backSample_}) {
        sample->SetCaptionColour(text);
        sample->SetFillColour(back);
    }
    const std::array<FillBinding, 7> fills = {{
        {grid_, kGrid, kGridDefault},
        {activityLo_, kActivityLo, kActivityLoDefault},
        {activityHi_, kActivityHi, kActivityHiDefault},
        {memoryLo_, kMemoryLo, kMemoryLoDefault},
        {memoryHi_, kMemoryHi, kMemoryHiDefault},
        {hungLo_, kHungLo, kHungLoDefault},
        {hungHi_, kHungHi, kHungHiDefault},
    }};
    for (const FillBinding& fill : fills)
        fill.picker->SetFillColour(ReadColour(fill.key, fill.defaultText));
    return CPropertyPage::OnSetActive();
}

BOOL CColorsDlg::OnKillActive()
{
    using namespace colour_keys;
    const std::array<std::pair<const char*, COLORREF>, 9> stored = {{
        {kText, textSample_->GetCaptionColour()},
        {kBack, backSample_->GetFillColour()},
        {kGrid, grid_->GetFillColour()},
        {kActivityLo, activityLo_->GetFillColour()},
        {kActivityHi, activityHi_->GetFillColour()},
        {kMemoryLo, memoryLo_->GetFillColour()},
        {kMemoryHi, memoryHi_->GetFillColour()},
        {kHungLo, hungLo_->GetFillColour()},
        {kHungHi, hungHi_->GetFillColour()},
    }};
    for (const auto& [key, colour] : stored)
        WriteProfileString(kSection, key, ValueToHexText(colour));
    return CPropertyPage::OnKillActive();
}

// After every choice both samples show the same text colour on the same background.
void CColorsDlg::OnColourChosen()
{
    backSample_->SetCaptionColour(textSample_->GetCaptionColour());
    textSample_->SetFillColour(backSample_->GetFillColour());
}

int RunColourSettings(IColourSink& sink)
{
    CPropertySheet sheet("Settings", nullptr, 0);
    CColorsDlg page;
    sheet.AddPage(&page);
    const int result = sheet.DoModal();
    if (result == IDOK)
        sink.ColoursStored();
    return result;
}
