#pragma once
// The program's one top-level window. Around the view, which fills it, it carries the menu,
// toolbar 101, the dialog bar with the machine-name box and the running time, and a status bar
// whose panes show the machine summary the view pushes on every refresh. It owns the
// notification icon and its twelve load gauges, remembers its placement in "Window", can fill
// the screen, can hide itself when minimised, keeps the machine names in "Mach Names", and shows
// the splash at the end of its creation. The machine names are stored without passwords.
//
// Life, driven by the document template:
//   CMainFrame()        reads "Hide When Minimized", loads the icons;
//   PreCreateWindow()   reads the placement from "Window" and works out where to open and how
//                       to show (GetShowCommand); FALSE when no screen can be asked (after the
//                       "GetMonitorInfo failed" message);
//   OnCreate(id, doc)   makes the view, the bars, the machine box and its names, the find box,
//                       the icon (which also shows fired alarms) and the splash; -1 when it
//                       cannot;
//   InitialUpdateFrame  hands the view this frame: the view starts refreshing;
//   ShowWindow(cmd)     shows it as the show command says;
//   close               writes the machine names, the placement and every option in one batch
//                       (SaveSettings), then the window is deleted (WA_DeleteOnClose): the view
//                       first, which writes its options, then "Hide When Minimized"; the
//                       notification icon goes with it.
//
// Placement: the stored rectangle is the window's normal (restored) geometry without the window
// manager's decorations, in work-area coordinates of the screen nearest its corner. The first run
// opens maximised over a normal rectangle of three quarters of the work area in its middle (or
// what the bars need, if more); a stored rectangle that is none or does not fit the work area
// gives way to that one. A normal window keeps its whole frame inside the work area when it is
// shown or restored. Hidden when minimised, the window comes back (through the notification
// icon) in the state it was hidden in.
//
// Options reach the store after every command, so nothing set is lost when the program ends
// without closing its window.
//
// Without a notification area the frame runs without the icon, and minimising never hides the
// window, which would then have no way back.
//
// User-interface thread only.

#include <array>
#include <memory>
#include <string>

#include <QMainWindow>
#include <QPointer>
#include <QRect>

#include "dialogs/AlarmNotice.h"
#include "dialogs/SystemTray.h"
#include "display/FrameSink.h"
#include "platform/CmdTarget.h"
#include "platform/CommandRouter.h"
#include "platform/GdiObjects.h"
#include "platform/WinTypes.h"
#include "res/Images.h"

class CAutoComplete;
class CDialogBar;
class CFindBox;
class CLocalMachine;
class CMachinePane;
class CQuillonDoc;
class CQuillonView;
class QLabel;
class QToolBar;

// Show commands of a window, as "Window"/"Show" stores them.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;

// The callback message and identifier of the notification icon.
constexpr UINT WM_TRAY_NOTIFY = WM_USER + 10;
constexpr UINT IDC_TRAY_ICON = 107;

// Widths in pixels of the status bar's six panes at the templates' font, widened in proportion
// for a larger font (DialogUnits::ScaleWidth); pane 0, where prompts would go, stays empty.
inline constexpr std::array<int, 6> kStatusPaneWidths = {0, 160, 100, 80, 200, 100};
// The widest the machine pane (1) grows to fit its text, at the templates' font.
inline constexpr int kMachinePaneMaxWidth = 520;

// The most machine names read back: the box holds names typed by hand, so a stored count past
// this is damage, and reading it whole would keep the program from ever starting.
constexpr int kMaxStoredMachineNames = 1000;

// A window's show command and normal rectangle, as "Window" stores them.
struct WINDOWPLACEMENT {
    int showCmd = SW_SHOWNORMAL;
    RECT rcNormalPosition;
};

class CMainFrame : public QMainWindow, public CCmdTarget, public IFrameSink {
    Q_OBJECT
public:
    // The view reads this machine, which outlives the frame.
    explicit CMainFrame(CLocalMachine& machine);
    ~CMainFrame() override;

    BOOL PreCreateWindow();
    int OnCreate(UINT resourceId, CQuillonDoc* document);
    void InitialUpdateFrame();
    // Shows the window as a show command says: minimised (2, 6, 7), maximised (3), else normal.
    void ShowWindow(int showCmd);
    // The show command PreCreateWindow worked out: "Window"/"Show", maximised (3) by default.
    int GetShowCommand() const { return m_nCmdShow; }

    // IFrameSink: the machine summary.
    void SetLoad(int processorLoad, int memoryLoad) override;
    void SetDuration(const std::string& text) override;
    void SetMachineText(const std::string& text) override;
    void SetProcessorText(const std::string& text) override;
    void SetMemoryText(const std::string& text) override;
    void SetProcessCountText(const std::string& text) override;
    // "Processes: 12 of 3,428".
    void SetFilteredCount(int shown, int total) override;
    BOOL IsFullScreen() const override { return m_bFullScreen; }
    void PostCommand(UINT id) override;
    CCommandRouter& GetCommandRouter() override { return m_router; }
    RECT GetToolBarButtonRect(UINT id) const override;

    // The normal (restored) geometry and show command, as closing would store them.
    WINDOWPLACEMENT GetWindowPlacement() const;
    // Writes what closing writes: the machine names, the placement and every option, in one
    // batch. For the session's end and the signals that end the program.
    void SaveSettings();
    // Writes every option of the view, its lists and this frame, in one batch.
    void WriteOptions() const;
    void OnFullScreen();
    void OnHideWhenMinimized();
    // Command ID_MACHINE_CONNECT (the button, or Enter in the box): the view shows the machine
    // the box names, blanks around it trimmed first; the box then shows the name without its
    // password, and a remote machine's name (without password) joins the box's list once that
    // machine has answered, unless the list holds that whole name already.
    void OnConnect();
    BOOL GetHideWhenMinimized() const { return m_bHideWhenMinimized; }

    CQuillonView* GetView() const { return m_pView; }
    QToolBar* GetToolBar() const { return m_wndToolBar; }
    CDialogBar* GetDialogBar() const { return m_wndDlgBar; }
    CAutoComplete* GetMachineBox() const { return m_machineBox; }
    CFindBox* GetFindBox() const { return m_findBox; }
    // The pane's text; for the machine pane (1) the whole of it, as its tip shows it.
    std::string GetPaneText(int pane) const;
    // The floating one-button window of full-screen mode; null outside it.
    QWidget* GetFullScreenBar() const { return m_pFullScreenBar; }
    const CSystemTray& GetTrayIcon() const { return m_TrayIcon; }
    HICON GetLoadIcon(int index) const { return m_hLoadIcons[index]; }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    QMenu* createPopupMenu() override;

private:
    void MapFrameCommands();
    BOOL CreateBars(UINT resourceId);
    void CreateStatusBar();
    void InstallAccelerators();
    void InitMachineBox();
    // Enabled unless the box names the machine shown, and that machine answers (or is being
    // reached); a failed one can be tried again.
    void OnUpdateConnect(CCmdUI* ui) const;
    void NoteConnectedMachine();
    void LoadMachineNames();
    void SaveMachineNames();
    void SaveWindowPlacement();
    // The restored geometry: the present one while neither maximised nor full screen.
    QRect NormalGeometry() const;
    void SetPaneText(int pane, const std::string& text);
    void FitProcessesPane(bool filtered);
    void EnterFullScreen();
    void LeaveFullScreen();
    BOOL CreateFullScreenBar();
    void SetBarsVisible(bool visible);
    // A normal window is moved (and if need be made smaller) so that its whole frame, title bar
    // included, lies inside the work area.
    void KeepFrameInWorkArea();
    void KeepFrameInWorkAreaSoon();
    void CentreAtLeastAsLargeAsTheBars();
    void OnBarCheck(QWidget* bar);

    CLocalMachine& m_machine;                              // what the view reads
    CSystemTray m_TrayIcon;                                // the one notification icon
    CAlarmNotice m_alarmNotice{m_TrayIcon};                // fired alarms, shown from the icon
    std::array<HICON, LOAD_ICON_COUNT> m_hLoadIcons{};     // gauges 110 to 121; owned
    HICON m_hAppIcon = nullptr;                            // the icon's first picture; owned
    BOOL m_bHideWhenMinimized;                             // "Options"/"Hide When Minimized"
    CCommandRouter m_router;                               // one action per command of this window
    CQuillonView* m_pView = nullptr;                       // the central widget; deleted first
    QToolBar* m_wndToolBar = nullptr;                      // toolbar 101; child
    CDialogBar* m_wndDlgBar = nullptr;                     // template 103; child
    CAutoComplete* m_machineBox = nullptr;                 // control 1005 of the dialog bar
    CFindBox* m_findBox = nullptr;                         // control 1014 of the dialog bar
    std::array<QLabel*, kStatusPaneWidths.size()> m_panes{};  // the status bar's panes; children
    CMachinePane* m_machinePane = nullptr;                 // m_panes[1]
    BOOL m_bFullScreen = FALSE;                            // TRUE exactly while the screen is filled
    WINDOWPLACEMENT m_savedPlacement;                      // the placement before full-screen mode
    QRect m_savedNormalGeometry;                           // its normal geometry on the screen
    QRect m_normalBeforeFullScreen;                        // valid while maximised after full screen
    QPointer<QWidget> m_pFullScreenBar;                    // exists exactly while full screen
    int m_nCmdShow = SW_SHOWMAXIMIZED;                     // how InitInstance shows the window
    std::string m_connectingName;  // the remote machine asked for, until it answers; "" otherwise
    bool m_bDefaultPlacement = false;                      // the first run's rectangle was taken
};
