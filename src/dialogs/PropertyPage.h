#pragma once
// One page of a property sheet: a widget whose tab label is its caption, told by its sheet when
// it becomes the shown page (OnSetActive) and when it is about to stop being it (OnKillActive).
//
// Contract (kept by CPropertySheet):
// - OnSetActive runs when the page becomes the shown page: when the sheet first shows, and when
//   the user switches to it. FALSE keeps the page from being shown (the previous one stays).
// - OnKillActive runs before the page stops being shown: on OK and Apply before anything else,
//   and before the user switches away. FALSE keeps the page and the sheet as they are.
// - Cancel, Escape and closing the window call neither.
// - OnApply runs for every page after the shown page agreed to OK or Apply.

#include <QString>
#include <QWidget>

#include "platform/WinTypes.h"

class CPropertyPage : public QWidget {
    Q_OBJECT

public:
    explicit CPropertyPage(const QString& caption, QWidget* parent = nullptr);

    QString Caption() const { return windowTitle(); }

    virtual BOOL OnSetActive() { return TRUE; }
    virtual BOOL OnKillActive() { return TRUE; }
    virtual BOOL OnApply() { return TRUE; }

    // Marks the page as holding changes that Apply would commit; the sheet enables Apply.
    void SetModified(bool modified = true);
    bool IsModified() const { return m_modified; }

signals:
    void ModifiedChanged();

private:
    bool m_modified = false;  // changes not yet applied
};
