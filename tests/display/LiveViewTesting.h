#pragma once
// The main view on this machine, as it is: real processes started by the test (copies of the
// child program under names of the test's own, so no other test's child takes their rows), the
// live performance source, process operations in place, settings in a temporary home, and the
// view shown on Qt's offscreen platform with a recording frame's router routing to it.

#include <memory>
#include <string>
#include <vector>

#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "display/ViewTesting.h"
#include "model/ProcessOps.h"
#include "support/ChildProcess.h"
#include "support/TempSettings.h"

class LiveViewTest : public ::testing::Test {
protected:
    // Shows the view with room for that many rows, the process list sorted by identifier, at
    // the speed given.
    void Open(int rows, int speed)
    {
        SetProcessOps(&ops);
        host.resize(800, 700);
        view = std::make_unique<CQuillonView>(machine, &host);
        view->GetProcessList().SetSortDirection(0);
        view->GetProcessList().SetSortType(kSortById);
        frame.router.SetRoute({view.get()});
        view->setGeometry(0, 0, 700, HeightForRows(rows));
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        view->OnInitialUpdate(&frame);
        view->SetUpdateSpeed(speed);
    }

    void TearDown() override
    {
        view.reset();
        SetProcessOps(nullptr);
    }

    // A copy of the child program under a name of the test's own, started and ready.
    ChildProcess& Start(const char* name, std::vector<std::string> args = {})
    {
        const std::string path = ChildProcess::CopyOfHelper("child", dir.path().toStdString(), name);
        children.push_back(std::make_unique<ChildProcess>(path, std::move(args), std::nullopt, std::nullopt, 0));
        EXPECT_EQ(children.back()->ReadLine(), "ready");
        return *children.back();
    }

    // The child's row in the list; null when it has none.
    static CListEntry* RowOf(const CBaseList& list, const ChildProcess& child)
    {
        for (CListEntry* row : list.Entries())
            if (row->GetId() == static_cast<DWORD>(child.Pid()))
                return row;
        return nullptr;
    }

    TempSettings settings;
    CLocalMachine machine;
    ProcessOps ops{&machine};
    QTemporaryDir dir;
    QWidget host;
    RecordingFrame frame;
    std::unique_ptr<CQuillonView> view;
    std::vector<std::unique_ptr<ChildProcess>> children;
};
