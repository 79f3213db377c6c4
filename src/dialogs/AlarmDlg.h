#pragma once
// The processor alarm of one process row: the threshold in percent (0 to 100, its up and down
// arrows wrapping from one end to the other) and whether the alarm is armed. The caller sets the
// two values (and names the process), runs the dialog and takes them back only when it returns
// IDOK. The dialog opens with the keyboard in the threshold box, its number selected.

#include <string>

#include <QDialog>

#include "platform/WinTypes.h"

class CListEntry;
class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

class CAlarmDlg : public QDialog {
    Q_OBJECT

public:
    explicit CAlarmDlg(QWidget* parent = nullptr);
    ~CAlarmDlg() override;

    // Shows the two values, runs the dialog modally: IDOK when left with OK, IDCANCEL otherwise.
    int DoModal();

    // The threshold box (1013 with its arrows 1015), the check box 1004 and the two buttons.
    QSpinBox* ThresholdBox() const { return m_spin; }
    QCheckBox* ActivateBox() const { return m_activate; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

    BOOL m_alarmSet = FALSE;  // the alarm-set flag, shown as "Activate Alarm"
    int m_threshold = 0;      // percent, 0 to 100 once the dialog has been left with OK
    std::string m_process;    // the process the alarm is for, shown as it is above the threshold

private:
    void BuildLayout();
    BOOL OnInitDialog();
    void OnOK();

    QSpinBox* m_spin = nullptr;        // the threshold; keeps its last valid value
    QCheckBox* m_activate = nullptr;   // "Activate Alarm"
    QLabel* m_processLabel = nullptr;       // m_process, hidden when empty
    QPushButton* m_ok = nullptr;       // the default button
    QPushButton* m_cancel = nullptr;
};

// The "Set &Alarm..." command on the view's context row. `entry` is where the view keeps that row,
// which it empties when the row leaves its list (CListView::EntryLeaving): the lists go on
// refreshing while the dialog is open and may delete the row, so the values go back on OK only
// into a row that is still there. Returns IDOK or IDCANCEL.
int RunAlarmDialog(CListEntry* const& entry, QWidget* parent);
