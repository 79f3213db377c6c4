#pragma once
// A modal dialog of tabbed pages with OK, Cancel and Apply. It calls its pages as
// CPropertyPage describes.
//
// Pages are not owned: each is shown inside the sheet while both live, and the sheet hands any
// page still alive back (without a parent) when it is destroyed, so pages may live on the stack
// of the code that runs the sheet, declared before or after it.

#include <vector>

#include <QDialog>
#include <QPointer>
#include <QString>

#include "dialogs/PropertyPage.h"
#include "platform/WinTypes.h"

class QDialogButtonBox;
class QPushButton;
class QTabWidget;

class CPropertySheet : public QDialog {
    Q_OBJECT

public:
    // selectPage: the index of the page shown first.
    explicit CPropertySheet(const QString& caption, QWidget* parent = nullptr, int selectPage = 0);
    ~CPropertySheet() override;

    void AddPage(CPropertyPage* page);

    // Runs the sheet modally: IDOK when it was left with OK, IDCANCEL otherwise.
    int DoModal();

    CPropertyPage* GetActivePage() const;
    QPushButton* OkButton() const;
    QPushButton* ApplyButton() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    CPropertyPage* PageAt(int index) const;
    void ShowPage(int index);
    void OnTabChanged(int index);
    bool ApplyPages();
    void OnOk();
    void OnApply();
    void UpdateApplyButton();

    QTabWidget* m_tabs;                            // one tab per page, in the order added
    QDialogButtonBox* m_buttons;                   // OK, Cancel and Apply
    std::vector<QPointer<CPropertyPage>> m_pages;  // the pages added; null once a page is gone
    int m_selectPage;                              // index of the page shown first
    int m_activeIndex = -1;                        // the shown page; -1 until the first show
    bool m_switching = false;                      // set while the sheet changes the tab itself
};
