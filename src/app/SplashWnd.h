#pragma once
// The splash picture shown over the work area while the program starts, above every window for
// its whole life (the main window included, shown after it). It goes away by itself
// after 2750 ms, or at the first key or mouse-button press anywhere in the program, and that
// press does nothing else.
//
// Contract:
// - EnableSplash during start-up, ShowSplash(frame) at the end of the frame's creation; at most
//   one splash is up at a time, and ShowSplash does nothing while one is or when not enabled.
// - The application offers every event to FilterSplashMessage before anything else sees it
//   (an application-wide event filter) and drops the event when it returns TRUE.
// - The splash deletes itself when it goes; ShownSplash() is null from then on. Destroying its
//   parent with it takes it away too.
// - No "SPLASH" picture: no splash, start-up goes on.

#include <QBasicTimer>
#include <QImage>
#include <QWidget>

#include "platform/WinTypes.h"

class QEvent;

class CSplashWnd : public QWidget {
    Q_OBJECT
public:
    ~CSplashWnd() override;

    static void EnableSplash(BOOL enable = TRUE);
    static void ShowSplash(QWidget* parent);
    static BOOL FilterSplashMessage(QEvent* message);
    // The splash that is up, or null.
    static const CSplashWnd* ShownSplash() { return c_pSplashWnd; }

    void HideSplash();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    explicit CSplashWnd(QWidget* parent);
    BOOL Create();

    QImage m_bitmap;       // the "SPLASH" picture; the window is exactly its size
    QBasicTimer m_timer;   // timer 1: takes the splash away once

    static BOOL c_bShowSplashWnd;      // whether ShowSplash may show one
    static CSplashWnd* c_pSplashWnd;   // the splash that is up, null when none
};
