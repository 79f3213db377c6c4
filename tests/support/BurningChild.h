#pragma once
// For the helper programs: the tests' child program run from a copy under a name of the
// helper's choosing, burning processor time on one thread until it is ended (by its id, when
// this goes), and the row a list holds for it.

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "model/BaseList.h"
#include "support/HelperQProcess.h"

class BurningChild {
public:
    // child: the path of the tests' child program.
    BurningChild(const QString& child, const QString& name)
    {
        if (!QFile::copy(child, m_dir.filePath(name)))
            return;
        m_process.start(m_dir.filePath(name), {});
        m_burning = m_process.waitForStarted() && ReadHelperLine(m_process, 20000) == "ready" &&
                   m_process.write("burn\n") == 5 && ReadHelperLine(m_process, 20000) == "burning";
    }
    ~BurningChild() { EndHelper(m_process); }
    BurningChild(const BurningChild&) = delete;
    BurningChild& operator=(const BurningChild&) = delete;

    bool Burning() const { return m_burning; }
    qint64 Pid() const { return m_process.processId(); }

    // The list's row for the child; null when it has none.
    CListEntry* RowIn(const CBaseList& list) const
    {
        for (CListEntry* row : list.Entries())
            if (row->GetId() == static_cast<DWORD>(Pid()))
                return row;
        return nullptr;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    bool m_burning = false;
};
