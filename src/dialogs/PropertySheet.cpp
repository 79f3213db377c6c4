#include "dialogs/PropertySheet.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "dialogs/DialogFrame.h"

CPropertySheet::CPropertySheet(const QString& caption, QWidget* parent, int selectPage)
    : QDialog(parent, kModalDialogFlags),
      tabs_(new QTabWidget(this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply,
                                    this)),
      selectPage_(selectPage)
{
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addWidget(buttons_);
    UpdateApplyButton();
    connect(tabs_, &QTabWidget::currentChanged, this, &CPropertySheet::OnTabChanged);
    connect(OkButton(), &QPushButton::clicked, this, &CPropertySheet::OnOk);
    connect(ApplyButton(), &QPushButton::clicked, this, &CPropertySheet::OnApply);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

CPropertySheet::~CPropertySheet()
{
    for (const QPointer<CPropertyPage>& page : pages_) {
        if (page)
            page->setParent(nullptr);
    }
}

void CPropertySheet::AddPage(CPropertyPage* page)
{
    pages_.emplace_back(page);
    switching_ = true;
    tabs_->addTab(page, page->Caption());
    switching_ = false;
    connect(page, &CPropertyPage::ModifiedChanged, this, &CPropertySheet::UpdateApplyButton);
}

int CPropertySheet::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

CPropertyPage* CPropertySheet::PageAt(int index) const
{
    return index >= 0 && index < static_cast<int>(pages_.size()) ? pages_[index].data() : nullptr;
}

CPropertyPage* CPropertySheet::GetActivePage() const
{
    return PageAt(activeIndex_);
}

QPushButton* CPropertySheet::OkButton() const
{
    return buttons_->button(QDialogButtonBox::Ok);
}

QPushButton* CPropertySheet::ApplyButton() const
{
    return buttons_->button(QDialogButtonBox::Apply);
}

// The first page shown is told on the first show, whatever it answers.
void CPropertySheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (activeIndex_ >= 0 || pages_.empty())
        return;
    const int first = PageAt(selectPage_) ? selectPage_ : 0;
    ShowPage(first);
    activeIndex_ = first;
    if (CPropertyPage* page = PageAt(first))
        page->OnSetActive();
}

void CPropertySheet::ShowPage(int index)
{
    switching_ = true;
    tabs_->setCurrentIndex(index);
    switching_ = false;
}

// The tab has already changed when this runs: a page that refuses puts the old one back.
void CPropertySheet::OnTabChanged(int index)
{
    if (switching_ || activeIndex_ < 0)
        return;
    CPropertyPage* old = GetActivePage();
    if (old && !old->OnKillActive()) {
        ShowPage(activeIndex_);
        return;
    }
    CPropertyPage* page = PageAt(index);
    if (page && !page->OnSetActive()) {
        ShowPage(activeIndex_);
        if (old)
            old->OnSetActive();
        return;
    }
    activeIndex_ = index;
}

bool CPropertySheet::ApplyPages()
{
    CPropertyPage* active = GetActivePage();
    if (active && !active->OnKillActive())
        return false;
    for (const QPointer<CPropertyPage>& page : pages_) {
        if (page && !page->OnApply())
            return false;
    }
    for (const QPointer<CPropertyPage>& page : pages_) {
        if (page)
            page->SetModified(false);
    }
    return true;
}

void CPropertySheet::OnOk()
{
    if (ApplyPages())
        accept();
}

void CPropertySheet::OnApply()
{
    ApplyPages();
}

void CPropertySheet::UpdateApplyButton()
{
    bool modified = false;
    for (const QPointer<CPropertyPage>& page : pages_)
        modified = modified || (page && page->IsModified());
    ApplyButton()->setEnabled(modified);
}
