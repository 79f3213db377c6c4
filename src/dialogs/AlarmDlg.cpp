#include "dialogs/AlarmDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "dialogs/DialogFrame.h"
#include "model/ListEntry.h"

namespace {

constexpr int kLowestThreshold = 0;
constexpr int kHighestThreshold = 100;

// A threshold box that takes digits only, as many as are typed, and keeps its last valid value
// while the text is empty or above the range: that value, not the text, is what OK takes.
class DigitsSpinBox : public QSpinBox {
public:
    QValidator::State validate(QString& input, int& pos) const override
    {
        (void)pos;
        if (input.isEmpty())
            return QValidator::Intermediate;
        for (const QChar c : input) {
            if (!c.isDigit() || c.unicode() > '9')
                return QValidator::Invalid;
        }
        bool fits = false;
        const int value = input.toInt(&fits);
        return fits && value <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
    }
};

}  // namespace

CAlarmDlg::CAlarmDlg(QWidget* parent) : QDialog(parent, kModalDialogFlags)
{
    setWindowTitle("Alarm");
    BuildLayout();
    connect(ok_, &QPushButton::clicked, this, &CAlarmDlg::OnOK);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

CAlarmDlg::~CAlarmDlg() = default;

// The controls in the dialog's tab order: OK, Cancel, the threshold, the check box. The value is
// taken from the box only when the typing ends (OK, Enter, leaving the box), as the arrows' value.
void CAlarmDlg::BuildLayout()
{
    ok_ = new QPushButton("OK");
    ok_->setDefault(true);
    cancel_ = new QPushButton("Cancel");
    spin_ = new DigitsSpinBox;
    spin_->setWrapping(true);
    spin_->setGroupSeparatorShown(false);
    spin_->setKeyboardTracking(false);
    spin_->setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    activate_ = new QCheckBox("Activate Alarm");
    process_ = new QLabel;
    process_->setTextFormat(Qt::PlainText);

    auto* grid = new QGridLayout(this);
    grid->addWidget(process_, 0, 0, 1, 2);
    grid->addWidget(new QLabel("Alarm Threshold %:"), 1, 0);
    grid->addWidget(spin_, 1, 1);
    grid->addWidget(activate_, 2, 0, 1, 2);
    grid->addWidget(ok_, 3, 0);
    grid->addWidget(cancel_, 3, 1);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    setTabOrder(ok_, cancel_);
    setTabOrder(cancel_, spin_);
    setTabOrder(spin_, activate_);
}

BOOL CAlarmDlg::OnInitDialog()
{
    spin_->setRange(kLowestThreshold, kHighestThreshold);
    spin_->setValue(m_threshold & 0xFFFF);
    activate_->setChecked(m_alarmSet != FALSE);
    process_->setText(QString::fromStdString(m_process));
    process_->setVisible(!m_process.empty());
    // The threshold is what the user came to change: typing replaces it at once.
    spin_->setFocus();
    spin_->selectAll();
    return TRUE;
}

int CAlarmDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CAlarmDlg::OnOK()
{
    m_alarmSet = activate_->isChecked() ? TRUE : FALSE;
    spin_->interpretText();
    m_threshold = spin_->value() & 0xFFFF;
    accept();
}

int RunAlarmDialog(CListEntry* const& entry, QWidget* parent)
{
    if (!entry)
        return IDCANCEL;
    CAlarmDlg dialog(parent);
    dialog.m_alarmSet = entry->IsAlarmSet();
    dialog.m_threshold = static_cast<int>(entry->GetAlarmThreshold());
    dialog.m_process = "Process: " + entry->GetLabel() + " (" + std::to_string(entry->GetId()) + ")";
    const int result = dialog.DoModal();
    if (result == IDOK && entry) {
        entry->SetAlarm(dialog.m_alarmSet);
        entry->SetAlarmThreshold(static_cast<DWORD>(dialog.m_threshold));
    }
    return result;
}
