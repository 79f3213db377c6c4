#include "app/MainFrame.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindowStateChangeEvent>

#include "app/AutoComplete.h"
#include "app/DialogBar.h"
#include "app/DialogUnits.h"
#include "app/FindBox.h"
#include "app/MachinePane.h"
#include "app/QuillonDoc.h"
#include "settings/Settings.h"
#include "app/SplashWnd.h"
#include "app/VantrelApp.h"
#include "display/QuillonView.h"
#include "display/ResourceMenus.h"
#include "platform/MachineSpec.h"
#include "platform/Monitors.h"
#include "platform/SecretText.h"
#include "platform/System.h"
#include "res/Accelerators.h"
#include "res/Resource.h"

namespace {

constexpr char kOptions[] = "Options";
constexpr char kHideWhenMinimized[] = "Hide When Minimized";
constexpr char kWindow[] = "Window";
constexpr char kMachNames[] = "Mach Names";
constexpr char kAppTitle[] = "Vantrel";

// Room for any host name: Linux names run to 64 characters.
constexpr DWORD kComputerNameChars = 64 + 1;

// The fixed text each summary pane starts with.
constexpr const char* kMachinePrefix = "Machine:  ";
constexpr const char* kProcessorPrefix = "Processors:  ";
constexpr const char* kMemoryPrefix = "Memory(Kb): ";
constexpr const char* kProcessesPrefix = "Processes:  ";
constexpr const char* kFilteredPrefix = "Processes: ";

enum Pane { kPanePrompt = 0, kPaneMachine, kPaneProcessors, kPaneLoad, kPaneMemory, kPaneProcesses };

// Where the full-screen window goes: its bottom-right corner this far in from the screen's
// bottom edge and from the scroll bar.
constexpr int kFullScreenBarInset = 50;

QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string EntryKey(int number)
{
    char key[32];
    std::snprintf(key, sizeof key, "Entry#%d", number);
    return key;
}

// The offset from a screen's corner to its work area's corner.
QPoint WorkAreaOffset(const MONITORINFO& info)
{
    return {info.rcWork.left - info.rcMonitor.left, info.rcWork.top - info.rcMonitor.top};
}

std::string ComputerName()
{
    char name[kComputerNameChars] = {};
    DWORD size = kComputerNameChars;
    return GetComputerNameA(name, &size) ? name : "";
}

// A damaged store can hold any numbers: sums and differences of stored coordinates are taken
// without overflow. A stored corner moved past the int range is outside every work area anyway.
int Shifted(int coordinate, int offset)
{
    const long long shifted = static_cast<long long>(coordinate) + offset;
    return static_cast<int>(std::clamp<long long>(shifted, INT_MIN, INT_MAX));
}

// The size between two stored edges, kept to the sizes a window can have.
int StoredExtent(int from, int to)
{
    const long long extent = static_cast<long long>(to) - from;
    return static_cast<int>(std::clamp<long long>(extent, 0, QWIDGETSIZE_MAX));
}

QRect ToQRect(const RECT& rect)
{
    return QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
}

// The first run's normal rectangle: three quarters of the work area each way, in its middle.
QRect DefaultNormalRect(const QRect& work)
{
    QRect placed(QPoint(0, 0), work.size() * 3 / 4);
    placed.moveCenter(work.center());
    return placed;
}

// The rectangle moved, and cut where it is larger, so that it lies inside the area.
QRect FittedInto(QRect rect, const QRect& area)
{
    rect.setSize(rect.size().boundedTo(area.size()));
    rect.moveLeft(std::clamp(rect.left(), area.left(), area.right() + 1 - rect.width()));
    rect.moveTop(std::clamp(rect.top(), area.top(), area.bottom() + 1 - rect.height()));
    return rect;
}

// When a shown or restored window's frame is checked, in ms: once the window manager has
// answered, and again for a slow answer.
constexpr int kFrameFittingMs[] = {300, 1200};

}  // namespace

CMainFrame::CMainFrame(CLocalMachine& machine)
    : m_machine(machine),
      m_TrayIcon(this),
      m_bHideWhenMinimized(AfxGetApp()->GetProfileInt(kOptions, kHideWhenMinimized, 0))
{
    for (int k = 0; k < LOAD_ICON_COUNT; ++k)
        m_hLoadIcons[k] = LoadResourceIcon(IDI_LOAD_FIRST + k, 16);
    m_hAppIcon = LoadResourceIcon(IDI_VANTREL, 32);
    setAttribute(Qt::WA_DeleteOnClose);
    MapFrameCommands();
    // Every option reaches the store as soon as a command has changed it, so a session that
    // ends without closing the window (a signal, the X server going away) keeps it.
    m_router.SetAfterCommand([this] { WriteOptions(); });
}

CMainFrame::~CMainFrame()
{
    // The view and its lists write their options before the frame writes its own.
    delete m_pView;
    m_pView = nullptr;
    AfxGetApp()->WriteProfileInt(kOptions, kHideWhenMinimized, m_bHideWhenMinimized);
    m_TrayIcon.RemoveFromTray();
    for (HICON icon : m_hLoadIcons)
        DestroyIcon(icon);
    DestroyIcon(m_hAppIcon);
}

void CMainFrame::MapFrameCommands()
{
    MapCommand(ID_VIEW_FULLSCREEN, [this] { OnFullScreen(); });
    MapUpdate(ID_VIEW_FULLSCREEN, [this](CCmdUI* ui) {
        ui->Enable(TRUE);
        ui->SetCheck(m_bFullScreen);
    });
    MapCommand(ID_VIEW_HIDE_WHEN_MINIMIZED, [this] { OnHideWhenMinimized(); });
    MapUpdate(ID_VIEW_HIDE_WHEN_MINIMIZED, [this](CCmdUI* ui) { ui->SetCheck(m_bHideWhenMinimized); });
    MapCommand(ID_VIEW_TOOLBAR, [this] { OnBarCheck(m_wndToolBar); });
    MapUpdate(ID_VIEW_TOOLBAR, [this](CCmdUI* ui) { ui->SetCheck(m_wndToolBar && !m_wndToolBar->isHidden()); });
    MapCommand(ID_VIEW_STATUS_BAR, [this] { OnBarCheck(statusBar()); });
    MapUpdate(ID_VIEW_STATUS_BAR, [this](CCmdUI* ui) { ui->SetCheck(!statusBar()->isHidden()); });
    MapCommand(ID_MACHINE_CONNECT, [this] { OnConnect(); });
    MapUpdate(ID_MACHINE_CONNECT, [this](CCmdUI* ui) { OnUpdateConnect(ui); });
    MapCommand(ID_EDIT_FIND, [this] {
        if (m_findBox)
            m_findBox->Focus();
    });
}

// The typed text may hold a password: both strings that held it are wiped once the view has
// passed it on to the connection, which keeps the one copy it needs.
void CMainFrame::OnConnect()
{
    if (!m_machineBox || !m_pView)
        return;
    std::string typed = m_machineBox->GetWindowText();
    std::string target(TrimMachineName(typed));
    WipeBytes(typed.data(), typed.size());
    const std::string shown = WithoutCredentials(target);
    m_machineBox->SetWindowText(shown);
    m_connectingName = NamesLocalMachine(target, ComputerName()) ? std::string() : shown;
    m_pView->ConnectTo(target);
    WipeBytes(target.data(), target.size());
}

// A remote machine's name joins the box's list once that machine has answered, and only then.
void CMainFrame::NoteConnectedMachine()
{
    if (m_connectingName.empty() || !m_pView)
        return;
    const CProcessList& list = m_pView->GetProcessList();
    if (!list.IsRemote() || list.GetMachineName() != "\\\\" + m_connectingName) {
        m_connectingName.clear();
        return;
    }
    const MachineStatus status = list.GetMachineStatus();
    if (status.state != MachineState::kAnswering && status.hostName.empty())
        return;
    if (m_machineBox->FindStringExact(m_connectingName) == CB_ERR)
        m_machineBox->AddString(m_connectingName);
    m_connectingName.clear();
}

void CMainFrame::OnUpdateConnect(CCmdUI* ui) const
{
    if (!m_machineBox || !m_pView) {
        ui->Enable(FALSE);
        return;
    }
    std::string typed = m_machineBox->GetWindowText();
    CProcessList& shown = m_pView->GetProcessList();
    const MachineState state = shown.GetMachineStatus().state;
    const std::string name = "\\\\" + WithoutCredentials(TrimMachineName(typed));
    const bool same = shown.IsRemote() ? name == shown.GetMachineName() : NamesLocalMachine(typed, ComputerName());
    WipeBytes(typed.data(), typed.size());
    ui->Enable(!same || state == MachineState::kFailed);
}

// Works out where the window opens and how it is shown, from "Window". A stored rectangle that
// is no rectangle or larger than the work area (damage, or a screen since made smaller) gives
// way to the first run's; one whose corner lies outside the work area moves to its corner.
BOOL CMainFrame::PreCreateWindow()
{
    setWindowTitle(QString::fromLatin1(kAppTitle));
    CVantrelApp* app = AfxGetApp();
    const int show = app->GetProfileInt(kWindow, "Show", SW_SHOWMAXIMIZED);
    m_nCmdShow = show == -1 ? SW_SHOWMAXIMIZED : show;
    POINT corner{app->GetProfileInt(kWindow, "Left", 0), app->GetProfileInt(kWindow, "Top", 0)};
    const int width = StoredExtent(corner.x, app->GetProfileInt(kWindow, "Right", 0));
    const int height = StoredExtent(corner.y, app->GetProfileInt(kWindow, "Bottom", 0));

    MONITORINFO info;
    if (!GetMonitorInfo(MonitorFromPoint(corner, MONITOR_DEFAULTTONEAREST), &info)) {
        QMessageBox::warning(nullptr, QString::fromLatin1(kAppTitle), QStringLiteral("GetMonitorInfo failed"),
                             QMessageBox::Ok);
        return FALSE;
    }
    const QRect work = ToQRect(info.rcWork);
    const QPoint offset = WorkAreaOffset(info);
    corner = {Shifted(corner.x, offset.x()), Shifted(corner.y, offset.y())};
    if (!PtInRect(info.rcWork, corner))
        corner = {info.rcWork.left, info.rcWork.top};
    const bool fits = show != -1 && width > 0 && height > 0 && width <= work.width() && height <= work.height();
    m_bDefaultPlacement = !fits;
    setGeometry(fits ? FittedInto(QRect(corner.x, corner.y, width, height), work) : DefaultNormalRect(work));
    return TRUE;
}

int CMainFrame::OnCreate(UINT resourceId, CQuillonDoc* document)
{
    setWindowIcon(LoadIconResource(static_cast<int>(resourceId)));
    m_pView = new CQuillonView(m_machine, this);
    setCentralWidget(m_pView);
    m_router.SetRoute({m_pView, document, this, AfxGetApp()});
    if (!LoadMenuBar(menuBar(), resourceId, m_router) || !CreateBars(resourceId))
        return -1;
    InstallAccelerators();
    InitMachineBox();
    if (m_bDefaultPlacement)
        CentreAtLeastAsLargeAsTheBars();
    // A desktop without a notification area is common: the program runs without the icon.
    m_TrayIcon.AddToTray(WM_TRAY_NOTIFY, kAppTitle, m_hAppIcon, IDC_TRAY_ICON);
    m_pView->SetAlarmSink(&m_alarmNotice);
    CSplashWnd::ShowSplash(this);
    return 0;
}

// The bars may need more than the first run's rectangle on a small screen: the window then takes
// what they need and stays in the middle of the work area.
void CMainFrame::CentreAtLeastAsLargeAsTheBars()
{
    if (!screen())
        return;
    const QRect work = screen()->availableGeometry();
    QRect placed = geometry();
    placed.setSize(placed.size().expandedTo(minimumSizeHint()));
    placed.moveCenter(work.center());
    setGeometry(FittedInto(placed, work));
}

BOOL CMainFrame::CreateBars(UINT resourceId)
{
    m_wndToolBar = new QToolBar(QStringLiteral("Toolbar"), this);
    m_wndToolBar->setObjectName(QStringLiteral("toolbar101"));
    if (!LoadToolBar(m_wndToolBar, resourceId, m_router))
        return FALSE;
    m_wndToolBar->setAllowedAreas(Qt::AllToolBarAreas);
    addToolBar(Qt::TopToolBarArea, m_wndToolBar);
    addToolBarBreak(Qt::TopToolBarArea);
    m_wndDlgBar = new CDialogBar(this);
    m_wndDlgBar->setObjectName(QStringLiteral("dialogbar103"));
    addToolBar(Qt::TopToolBarArea, m_wndDlgBar);
    m_machineBox = m_wndDlgBar->MachineBox();
    QAction* connect = m_router.Action(ID_MACHINE_CONNECT);
    connect->setText(QStringLiteral("Connect"));
    m_wndDlgBar->ConnectButton()->setDefaultAction(connect);
    QObject::connect(m_machineBox, &QComboBox::editTextChanged, this, [this, connect] { m_router.Update(connect); });
    // Enter in the box connects, as the button does.
    QObject::connect(m_machineBox->lineEdit(), &QLineEdit::returnPressed, this, [this, connect] {
        m_router.Update(connect);
        if (connect->isEnabled())
            connect->trigger();
    });
    // The lists follow the find box as it is typed in.
    m_findBox = m_wndDlgBar->FindBox();
    QObject::connect(m_findBox, &QLineEdit::textChanged, this,
                     [this](const QString& text) { m_pView->SetFindText(text); });
    CreateStatusBar();
    return TRUE;
}

void CMainFrame::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    const DialogUnits units(bar->font());
    for (size_t i = 0; i < m_panes.size(); ++i) {
        QLabel* pane = nullptr;
        // The machine pane grows with its text, up to a limit past which the name is shortened.
        if (i == kPaneMachine) {
            m_machinePane = new CMachinePane(bar);
            m_machinePane->setMinimumWidth(units.ScaleWidth(kStatusPaneWidths[i]));
            m_machinePane->setMaximumWidth(units.ScaleWidth(kMachinePaneMaxWidth));
            pane = m_machinePane;
        } else {
            pane = new QLabel(bar);
            pane->setFixedWidth(units.ScaleWidth(kStatusPaneWidths[i]));
        }
        // Machine names are shown as they are typed, never read as markup.
        pane->setTextFormat(Qt::PlainText);
        if (kStatusPaneWidths[i] > 0)
            pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        bar->addWidget(pane);
        m_panes[i] = pane;
    }
}

// The keys work wherever the keyboard is in the window, also while the menu bar is hidden.
void CMainFrame::InstallAccelerators()
{
    for (const Accelerator& accelerator : kMainAccelerators) {
        QAction* action = m_router.Action(accelerator.command);
        action->setShortcut(QKeySequence(accelerator.key));
        addAction(action);
    }
}

void CMainFrame::InitMachineBox()
{
    const std::string computer = ComputerName();
    LoadMachineNames();
    m_machineBox->setCurrentIndex(-1);
    m_machineBox->SetWindowText(computer);
}

// Names that are no host string, or that came before, are left out: older versions stored
// whatever was typed.
void CMainFrame::LoadMachineNames()
{
    const CProfileBatch batch;
    CVantrelApp* app = AfxGetApp();
    const int count = std::min(app->GetProfileInt(kMachNames, "Entries", 0), kMaxStoredMachineNames);
    for (int i = 1; i <= count; ++i) {
        const std::string stored = app->GetProfileString(kMachNames, EntryKey(i), "");
        const std::string name = WithoutCredentials(TrimMachineName(stored));
        MachineSpec parsed;
        if (ParseMachineSpec(name, parsed) && m_machineBox->FindStringExact(name) == CB_ERR)
            m_machineBox->InsertString(-1, name);
    }
}

// The section is written anew, so names left from an earlier, longer list go.
void CMainFrame::SaveMachineNames()
{
    CProfileBatch batch;
    CVantrelApp* app = AfxGetApp();
    const int count = m_machineBox->count();
    RemoveProfileSection(kMachNames);
    app->WriteProfileInt(kMachNames, "Entries", count);
    for (int i = 0; i < count; ++i)
        app->WriteProfileString(kMachNames, EntryKey(i + 1), WithoutCredentials(m_machineBox->GetLBText(i)));
}

void CMainFrame::InitialUpdateFrame()
{
    m_pView->OnInitialUpdate(this);
    m_router.UpdateAll();
    m_pView->setFocus();
}

void CMainFrame::ShowWindow(int showCmd)
{
    switch (showCmd) {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE: showMinimized(); break;
    case SW_SHOWMAXIMIZED: showMaximized(); break;
    // A stored SW_HIDE would leave a program with no window to come back to.
    default:
        showNormal();
        KeepFrameInWorkAreaSoon();
        break;
    }
}

WINDOWPLACEMENT CMainFrame::GetWindowPlacement() const
{
    WINDOWPLACEMENT placement;
    if (windowState() & Qt::WindowMinimized)
        placement.showCmd = SW_SHOWMINIMIZED;
    else if (windowState() & Qt::WindowMaximized)
        placement.showCmd = SW_SHOWMAXIMIZED;
    const QRect normal = NormalGeometry();
    POINT corner{normal.left(), normal.top()};
    MONITORINFO info;
    if (GetMonitorInfo(MonitorFromPoint(corner, MONITOR_DEFAULTTONEAREST), &info)) {
        const QPoint offset = WorkAreaOffset(info);
        corner.x -= offset.x();
        corner.y -= offset.y();
    }
    placement.rcNormalPosition = {corner.x, corner.y, corner.x + normal.width(), corner.y + normal.height()};
    return placement;
}

QRect CMainFrame::NormalGeometry() const
{
    if (m_normalBeforeFullScreen.isValid())
        return m_normalBeforeFullScreen;
    const QRect normal = normalGeometry();
    return normal.isValid() ? normal : geometry();
}

// Closing in full-screen mode stores the placement full-screen mode will restore.
void CMainFrame::SaveWindowPlacement()
{
    const WINDOWPLACEMENT placement = m_bFullScreen ? m_savedPlacement : GetWindowPlacement();
    CVantrelApp* app = AfxGetApp();
    app->WriteProfileInt(kWindow, "Show", placement.showCmd);
    app->WriteProfileInt(kWindow, "Left", placement.rcNormalPosition.left);
    app->WriteProfileInt(kWindow, "Right", placement.rcNormalPosition.right);
    app->WriteProfileInt(kWindow, "Top", placement.rcNormalPosition.top);
    app->WriteProfileInt(kWindow, "Bottom", placement.rcNormalPosition.bottom);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    SaveSettings();
    event->accept();
}

void CMainFrame::SaveSettings()
{
    CProfileBatch batch;
    SaveMachineNames();
    SaveWindowPlacement();
    WriteOptions();
}

void CMainFrame::WriteOptions() const
{
    CProfileBatch batch;
    if (m_pView)
        m_pView->WriteOptions();
    AfxGetApp()->WriteProfileInt(kOptions, kHideWhenMinimized, m_bHideWhenMinimized);
}

void CMainFrame::SetPaneText(int pane, const std::string& text)
{
    m_panes[pane]->setText(FromUtf8(text));
}

std::string CMainFrame::GetPaneText(int pane) const
{
    return (pane == kPaneMachine ? m_machinePane->toolTip() : m_panes[pane]->text()).toStdString();
}

void CMainFrame::SetLoad(int processorLoad, int memoryLoad)
{
    char text[32];
    std::snprintf(text, sizeof text, "Load:%d%%  ", processorLoad);
    SetPaneText(kPaneLoad, text);
    m_TrayIcon.ChangeIcon(m_hLoadIcons[LoadIconIndex(processorLoad)]);
    m_TrayIcon.ChangeTip(LoadTipText(processorLoad, memoryLoad).c_str());
}

void CMainFrame::SetDuration(const std::string& text)
{
    m_wndDlgBar->DurationField()->setText(FromUtf8(text));
}

void CMainFrame::SetMachineText(const std::string& text)
{
    m_machinePane->SetWholeText(FromUtf8(kMachinePrefix + text));
    NoteConnectedMachine();
}

void CMainFrame::SetProcessorText(const std::string& text)
{
    SetPaneText(kPaneProcessors, kProcessorPrefix + text);
}

void CMainFrame::SetMemoryText(const std::string& text)
{
    SetPaneText(kPaneMemory, kMemoryPrefix + text);
}

void CMainFrame::SetProcessCountText(const std::string& text)
{
    SetPaneText(kPaneProcesses, kProcessesPrefix + text);
    FitProcessesPane(false);
}

void CMainFrame::SetFilteredCount(int shown, int total)
{
    const QLocale grouped(QLocale::English, QLocale::UnitedStates);
    SetPaneText(kPaneProcesses, kFilteredPrefix + grouped.toString(shown).toStdString() + " of " +
                                    grouped.toString(total).toStdString());
    FitProcessesPane(true);
}

// The pane keeps its width, but the longer count of a filtered list shows whole.
void CMainFrame::FitProcessesPane(bool filtered)
{
    QLabel* pane = m_panes[kPaneProcesses];
    const int width = DialogUnits(statusBar()->font()).ScaleWidth(kStatusPaneWidths[kPaneProcesses]);
    pane->setFixedWidth(filtered ? std::max(width, pane->sizeHint().width()) : width);
}

void CMainFrame::PostCommand(UINT id)
{
    m_router.Post(id);
}

RECT CMainFrame::GetToolBarButtonRect(UINT id) const
{
    if (!m_wndToolBar || !m_wndToolBar->isVisible())
        return {};
    for (QAction* action : m_wndToolBar->actions()) {
        if (CCommandRouter::CommandOf(action) != id)
            continue;
        const QWidget* button = m_wndToolBar->widgetForAction(action);
        if (!button || !button->isVisible())
            return {};
        const QPoint topLeft = button->mapToGlobal(QPoint(0, 0));
        return {topLeft.x(), topLeft.y(), topLeft.x() + button->width(), topLeft.y() + button->height()};
    }
    return {};
}

void CMainFrame::OnBarCheck(QWidget* bar)
{
    if (bar)
        bar->setVisible(bar->isHidden());
}

void CMainFrame::OnHideWhenMinimized()
{
    m_bHideWhenMinimized = !m_bHideWhenMinimized;
}

void CMainFrame::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    if (!(windowState() & Qt::WindowMinimized)) {
        KeepFrameInWorkAreaSoon();
        return;
    }
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    const Qt::WindowStates restored = (change->oldState() | windowState()) & Qt::WindowMaximized;
    // Hidden without a notification icon, the window could not be brought back. Hidden, it
    // keeps the state it comes back in: the icon shows it again maximised if it was.
    if (m_bHideWhenMinimized && m_TrayIcon.IsInTray())
        QTimer::singleShot(0, this, [this, restored] {
            if (!(windowState() & Qt::WindowMinimized))
                return;
            hide();
            setWindowState(restored | Qt::WindowMinimized);
        });
}

// The window manager answers a show or a restore with the window's geometry and its frame in
// turn, and a change between maximised and full screen passes through the normal state: the
// frame is checked once the state has settled, twice, for a slow answer.
void CMainFrame::KeepFrameInWorkAreaSoon()
{
    for (int ms : kFrameFittingMs)
        QTimer::singleShot(ms, this, [this] { KeepFrameInWorkArea(); });
}

void CMainFrame::KeepFrameInWorkArea()
{
    if (windowState() != Qt::WindowNoState || !isVisible() || !screen())
        return;
    if (m_normalBeforeFullScreen.isValid()) {
        setGeometry(m_normalBeforeFullScreen);
        m_normalBeforeFullScreen = QRect();
    }
    const QRect client = geometry();
    const QRect frame = frameGeometry();
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                           frame.bottom() - client.bottom());
    const QRect fitted = FittedInto(frame, screen()->availableGeometry()).marginsRemoved(margins);
    if (fitted != client)
        setGeometry(fitted);
}

// No menu of the bars: the toolbar and the status bar have their commands in the View menu,
// and the machine bar always shows.
QMenu* CMainFrame::createPopupMenu()
{
    return nullptr;
}

// Command prompts never reach the status bar: its panes hold the machine summary.
bool CMainFrame::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip)
        return true;
    return QMainWindow::event(event);
}

void CMainFrame::OnFullScreen()
{
    if (m_bFullScreen)
        LeaveFullScreen();
    else
        EnterFullScreen();
}

void CMainFrame::SetBarsVisible(bool visible)
{
    statusBar()->setVisible(visible);
    m_wndToolBar->setVisible(visible);
    m_wndDlgBar->setVisible(visible);
}

// The view covers the whole screen: the bars are hidden and the menu bar with them, which the
// screen-filling window would otherwise carry above the view.
void CMainFrame::EnterFullScreen()
{
    SetBarsVisible(false);
    m_savedPlacement = GetWindowPlacement();
    m_savedNormalGeometry = NormalGeometry();
    if (!CreateFullScreenBar())
        return;
    m_bFullScreen = TRUE;
    menuBar()->hide();
    showFullScreen();
    m_pView->setFocus();
}

void CMainFrame::LeaveFullScreen()
{
    delete m_pFullScreenBar;
    m_bFullScreen = FALSE;
    menuBar()->show();
    SetBarsVisible(true);
    if (m_savedPlacement.showCmd == SW_SHOWMAXIMIZED) {
        // On its way from full screen to maximised the window passes through the normal state
        // with the screen's geometry, which Qt then takes for the normal one: the one before
        // full screen stands, and a restore goes back to it.
        m_normalBeforeFullScreen = m_savedNormalGeometry;
        showMaximized();
    } else {
        showNormal();
        setGeometry(m_savedNormalGeometry);
    }
}

// A small tool window captioned "Full Screen" with the one button of toolbar 140, near the
// bottom-right corner of the screen, above the full-screen window and without a close box.
BOOL CMainFrame::CreateFullScreenBar()
{
    auto* window = new QWidget(this, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                                         Qt::WindowTitleHint);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setWindowTitle(QStringLiteral("Full Screen"));
    auto* bar = new QToolBar(window);
    if (!LoadToolBar(bar, IDR_FULLSCREEN_BAR, m_router)) {
        delete window;
        return FALSE;
    }
    bar->setMovable(false);
    bar->adjustSize();
    window->setFixedSize(bar->sizeHint());
    // The window's frame lies around it: the inset keeps the whole of it on the screen, left of
    // the view's scroll bar along the right edge.
    const QRect screen = this->screen() ? this->screen()->geometry() : QRect();
    const QPoint corner(screen.right() + 1 - CQuillonView::kScrollBarWidth - kFullScreenBarInset - window->width(),
                        screen.bottom() + 1 - kFullScreenBarInset - window->height());
    window->move(corner);
    window->show();
    m_pFullScreenBar = window;
    return TRUE;
}
