#pragma once
// The application object: starts the program, carries the application's commands (About,
// File New, File Open, Exit), sees every event first for the splash, and owns the process
// operations from start to exit. The settings store is reached through its four profile calls.
//
// Life (main):
//   CVantrelApp app(argc, argv);   nothing starts yet
//   app.InitInstance(arguments)    the start: FALSE when it failed; TRUE with no main window
//                                  for an embedded or automated start, which ends at once
//   app.Run()                      the event loop while the main window lives, then ExitInstance;
//                                  SIGTERM, SIGHUP and SIGINT close the main window as its close
//                                  box does, and the session's end writes its settings
// AfxWinMain runs these in that order and gives the program's exit status.
//
// Closing the main window ends the event loop once the window has been deleted.
//
// User-interface thread only; there is one application object.

#include <memory>
#include <string>

#include <QApplication>
#include <QStringList>

#include "platform/CmdTarget.h"
#include "platform/LocalMachine.h"
#include "platform/WinTypes.h"

class CMainFrame;
class CSingleDocTemplate;
class ProcessOps;

class CVantrelApp : public QApplication, public CCmdTarget {
    Q_OBJECT
public:
    // machine: what the lists read from the start on; null for this machine as it is.
    CVantrelApp(int& argc, char** argv, std::unique_ptr<CLocalMachine> machine = nullptr);
    ~CVantrelApp() override;

    BOOL InitInstance(const QStringList& arguments);
    int Run();
    int ExitInstance();
    // TRUE when the event is consumed: a press while the splash is up only takes the splash away.
    BOOL PreTranslateMessage(QEvent* event);

    // The settings store.
    int GetProfileInt(const std::string& section, const std::string& key, int defaultValue) const;
    BOOL WriteProfileInt(const std::string& section, const std::string& key, int value) const;
    std::string GetProfileString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const;
    BOOL WriteProfileString(const std::string& section, const std::string& key, const std::string& value) const;

    // The main window; null before the start, after it has closed, and for an embedded start.
    CMainFrame* GetMainWnd() const;
    CSingleDocTemplate* GetDocTemplate() const { return m_pDocTemplate.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MapAppCommands();
    void OnAppAbout();
    void OnFileNew();
    void OnFileOpen();
    void OnAppExit();

    // What the lists read: made by the start unless given, deleted at exit after the frame and
    // the operations.
    std::unique_ptr<CLocalMachine> m_pMachine;
    // The process operations the start made, deleted at exit; a set of them that was already in
    // place when the start ran belongs to whoever put it there.
    std::unique_ptr<ProcessOps> m_pProcessOps;
    std::unique_ptr<CSingleDocTemplate> m_pDocTemplate;  // made by the start
    bool m_bFiltering = false;                           // the event filter is installed
};

// The application object; null before it is made.
CVantrelApp* AfxGetApp();

// Runs the program: the start, the event loop, the exit. The exit status: 0, or 1 when the start failed.
int AfxWinMain(CVantrelApp& app);
