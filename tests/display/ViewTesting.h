#pragma once
// The main view on a machine of the test's own making: snapshots, memory figures and settings
// from ModelMachine, a frame that records what the view tells it, and the view shown on Qt's
// offscreen platform with the frame's router routing to it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "display/QuillonView.h"
#include "res/Resource.h"
#include "support/ModelMachine.h"
#include "support/RecordingFrame.h"

class ViewTest : public ::testing::Test {
protected:
    // Processes with identifiers from kFakeId up, named p0, p1, ...
    static std::vector<fake_perf::Process> Processes(int count)
    {
        std::vector<fake_perf::Process> processes;
        for (int i = 0; i < count; ++i)
            processes.push_back({"p" + std::to_string(i), kFakeId + static_cast<DWORD>(i), 0, 1});
        return processes;
    }

    // Makes the view with the snapshot being served already, shows it and runs its initial
    // update; paused keeps the timer from ticking behind the test's back afterwards.
    void Open(int width = 640, int height = HeightForRows(10), bool paused = true)
    {
        // A child of a window of its own, so that resizing it reaches it at once.
        host = std::make_unique<QWidget>();
        host->resize(width + 100, height + 100);
        view = std::make_unique<CQuillonView>(machine, host.get());
        // Rows in identifier order, so a test knows which row is where.
        view->GetProcessList().SetSortDirection(0);
        view->GetProcessList().SetSortType(kSortById);
        view->GetThreadList().SetSortDirection(0);
        view->GetThreadList().SetSortType(kSortById);
        frame.router.SetRoute({view.get()});
        view->setGeometry(0, 0, width, height);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        view->OnInitialUpdate(&frame);
        if (paused)
            view->SetUpdateSpeed(kSpeedPaused);
    }

    CBaseList& Current() const { return *view->GetCurrentList(); }
    CListEntry* Row(int position) const { return Current().GetAt(position); }

    // The state a menu would show for the command.
    QAction* Updated(UINT id)
    {
        QAction* action = frame.router.Action(id);
        frame.router.Update(action);
        return action;
    }

    // Runs the check on the popup menu the next statement opens, then closes it.
    void OnNextPopup(std::function<void(QMenu*)> check)
    {
        QTimer::singleShot(0, [check] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            check(menu);
            if (menu)
                menu->close();
        });
    }

    // Runs the action on the modal dialog the next statement opens; the action must end it.
    void OnNextDialog(std::function<void(QWidget*)> action)
    {
        QTimer::singleShot(0, [action] { action(QApplication::activeModalWidget()); });
    }

    ~ViewTest() override
    {
        view.reset();
        host.reset();
        QCoreApplication::processEvents();
    }

    ModelMachine machine;
    RecordingFrame frame;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<CQuillonView> view;  // a child of host, going first
};
