#pragma once
// The program started in the test's own process, as main starts it, on a settings store of the
// test's own: Start runs the application's start with a command line, Close closes the main
// window as the close box does and lets it be deleted.

#include <QApplication>
#include <QCoreApplication>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

#include "app/MainFrame.h"
#include "app/VantrelApp.h"
#include "support/TempSettings.h"

class ProgramTest : public testing::Test {
protected:
    void TearDown() override
    {
        Close();
        AfxGetApp()->ExitInstance();
    }

    BOOL Start(QStringList arguments = {})
    {
        arguments.prepend(QStringLiteral("vantrel"));
        const BOOL started = AfxGetApp()->InitInstance(arguments);
        if (CMainFrame* frame = Frame()) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(frame));
            // The first press only takes the splash away.
            QTest::keyClick(frame, Qt::Key_Shift);
        }
        return started;
    }

    static CMainFrame* Frame() { return AfxGetApp()->GetMainWnd(); }

    static void Close()
    {
        if (CMainFrame* frame = Frame())
            frame->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Closes the program and starts it again on the same settings.
    void Restart()
    {
        Close();
        AfxGetApp()->ExitInstance();
        ASSERT_TRUE(Start());
    }

    TempSettings settings;
};
