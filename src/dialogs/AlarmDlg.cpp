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
    connect(m_ok, &QPushButton::clicked, this, &CAlarmDlg::OnOK);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

CAlarmDlg::~CAlarmDlg() = default;

// The controls in the dialog's tab order: OK, Cancel, the threshold, the check box. The value is
// taken from the box only when the typing ends (OK, Enter, leaving the box), as the arrows' value.
void CAlarmDlg::BuildLayout()
{
    m_ok = new QPushButton("OK");
    m_ok->setDefault(true);
    m_cancel = new QPushButton("Cancel");
    m_spin = new DigitsSpinBox;
    m_spin->setWrapping(true);
    m_spin->setGroupSeparatorShown(false);
    m_spin->setKeyboardTracking(false);
    m_spin->setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    m_activate = new QCheckBox("Activate Alarm");
    m_processLabel = new QLabel;
    m_processLabel->setTextFormat(Qt::PlainText);

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_processLabel, 0, 0, 1, 2);
    grid->addWidget(new QLabel("Alarm Threshold %:"), 1, 0);
    grid->addWidget(m_spin, 1, 1);
    grid->addWidget(m_activate, 2, 0, 1, 2);
    grid->addWidget(m_ok, 3, 0);
    grid->addWidget(m_cancel, 3, 1);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    setTabOrder(m_ok, m_cancel);
    setTabOrder(m_cancel, m_spin);
    setTabOrder(m_spin, m_activate);
}

BOOL CAlarmDlg::OnInitDialog()
{
    m_spin->setRange(kLowestThreshold, kHighestThreshold);
    m_spin->setValue(m_threshold & 0xFFFF);
    m_activate->setChecked(m_alarmSet != FALSE);
    m_processLabel->setText(QString::fromStdString(m_process));
    m_processLabel->setVisible(!m_process.empty());
    // The threshold is what the user came to change: typing replaces it at once.
    m_spin->setFocus();
    m_spin->selectAll();
    return TRUE;
}

int CAlarmDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CAlarmDlg::OnOK()
{
    m_alarmSet = m_activate->isChecked() ? TRUE : FALSE;
    m_spin->interpretText();
    m_threshold = m_spin->value() & 0xFFFF;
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
