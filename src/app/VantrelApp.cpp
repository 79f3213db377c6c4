#include "app/VantrelApp.h"

#include <QFileDialog>

#include "app/CommandLineInfo.h"
#include "app/Credits.h"
#include "app/MainFrame.h"
#include "settings/Settings.h"
#include "app/SingleDocTemplate.h"
#include "app/SplashWnd.h"
#include "model/ProcessOps.h"
#include "platform/StopSignals.h"
#include "res/Resource.h"

namespace {
constexpr char kRegistryKey[] = "Carvenholt";
constexpr char kAppTitle[] = "Vantrel";
}  // namespace

CVantrelApp::CVantrelApp(int& argc, char** argv, std::unique_ptr<CLocalMachine> machine)
    : QApplication(argc, argv), m_pMachine(std::move(machine))
{
    MapAppCommands();
}

CVantrelApp::~CVantrelApp()
{
    // The frame's destruction reads the settings through this object.
    m_pDocTemplate.reset();
    if (m_bFiltering)
        removeEventFilter(this);
}

CVantrelApp* AfxGetApp()
{
    return qobject_cast<CVantrelApp*>(QCoreApplication::instance());
}

void CVantrelApp::MapAppCommands()
{
    MapCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
    MapCommand(ID_FILE_NEW, [this] { OnFileNew(); });
    MapCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
    MapCommand(ID_APP_EXIT, [this] { OnAppExit(); });
}

BOOL CVantrelApp::InitInstance(const QStringList& arguments)
{
    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo, arguments);
    if (cmdInfo.m_bRunEmbedded || cmdInfo.m_bRunAutomated)
        return TRUE;
    CSplashWnd::EnableSplash(cmdInfo.m_bShowSplash);
    if (!m_pMachine)
        m_pMachine = std::make_unique<CLocalMachine>();
    if (!GetProcessOps()) {
        m_pProcessOps = std::make_unique<ProcessOps>(m_pMachine.get());
        SetProcessOps(m_pProcessOps.get());
    }
    setOrganizationName(QString::fromLatin1(kRegistryKey));
    setApplicationName(QString::fromLatin1(kAppTitle));
    // The program ends when its main window has gone, not when the last window closes: the
    // frame hides itself when minimised, and a dialog may be the last window to close.
    setQuitOnLastWindowClosed(false);
    installEventFilter(this);
    m_bFiltering = true;
    m_pDocTemplate = std::make_unique<CSingleDocTemplate>(IDR_MAINFRAME, *m_pMachine);

    if (!m_pDocTemplate->OpenDocumentFile(cmdInfo.m_nShellCommand == CCommandLineInfo::FileOpen
                                              ? cmdInfo.m_strFileName
                                              : std::string()))
        return FALSE;
    CMainFrame* frame = GetMainWnd();
    frame->ShowWindow(frame->GetShowCommand());
    frame->update();
    return TRUE;
}

// A signal to end, or the session's end, leaves the event loop with the main window still there:
// it then closes as its close box closes it, writing what closing writes.
int CVantrelApp::Run()
{
    if (CMainFrame* frame = GetMainWnd()) {
        connect(frame, &QObject::destroyed, this, &QCoreApplication::quit, Qt::QueuedConnection);
        connect(this, &QGuiApplication::commitDataRequest, frame, &CMainFrame::SaveSettings);
        CStopSignals stopSignals([] { QCoreApplication::exit(0); });
        stopSignals.Install();
        exec();
    }
    if (CMainFrame* frame = GetMainWnd()) {
        frame->close();
        sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return ExitInstance();
}

int CVantrelApp::ExitInstance()
{
    if (m_pProcessOps && GetProcessOps() == m_pProcessOps.get())
        SetProcessOps(nullptr);
    m_pProcessOps.reset();
    // The frame reads the machine: it goes first (it has gone already when the window closed).
    m_pDocTemplate.reset();
    m_pMachine.reset();
    return 0;
}

BOOL CVantrelApp::PreTranslateMessage(QEvent* event)
{
    return CSplashWnd::FilterSplashMessage(event);
}

bool CVantrelApp::eventFilter(QObject* watched, QEvent* event)
{
    if (PreTranslateMessage(event))
        return true;
    return QApplication::eventFilter(watched, event);
}

CMainFrame* CVantrelApp::GetMainWnd() const
{
    return m_pDocTemplate ? m_pDocTemplate->GetFrame() : nullptr;
}

int CVantrelApp::GetProfileInt(const std::string& section, const std::string& key, int defaultValue) const
{
    return ::GetProfileInt(section, key, defaultValue);
}

BOOL CVantrelApp::WriteProfileInt(const std::string& section, const std::string& key, int value) const
{
    return ::WriteProfileInt(section, key, value) ? TRUE : FALSE;
}

std::string CVantrelApp::GetProfileString(const std::string& section, const std::string& key,
                                          const std::string& defaultValue) const
{
    return ::GetProfileString(section, key, defaultValue);
}

BOOL CVantrelApp::WriteProfileString(const std::string& section, const std::string& key,
                                     const std::string& value) const
{
    return ::WriteProfileString(section, key, value) ? TRUE : FALSE;
}

void CVantrelApp::OnAppAbout()
{
    CCredits credits;
    credits.exec();
}

void CVantrelApp::OnFileNew()
{
    if (m_pDocTemplate)
        m_pDocTemplate->OpenDocumentFile(std::string());
}

// A cancelled dialog, or a file that cannot be read, leaves everything as it was.
void CVantrelApp::OnFileOpen()
{
    if (!m_pDocTemplate)
        return;
    const QString path = QFileDialog::getOpenFileName(GetMainWnd());
    if (!path.isEmpty())
        m_pDocTemplate->OpenDocumentFile(path.toStdString());
}

void CVantrelApp::OnAppExit()
{
    if (CMainFrame* frame = GetMainWnd())
        frame->close();
}

int AfxWinMain(CVantrelApp& app)
{
    if (!app.InitInstance(QCoreApplication::arguments())) {
        app.ExitInstance();
        return 1;
    }
    return app.Run();
}
