#include "display/QuillonView.h"

#include <algorithm>
#include <functional>

#include <QAction>
#include <QContextMenuEvent>
#include <QCursor>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <QWindow>

#include "settings/Settings.h"
#include "dialogs/ColorsDlg.h"
#include "display/FrameSink.h"
#include "display/ListAccessible.h"
#include "display/ListKeys.h"
#include "display/ResourceMenus.h"
#include "display/TipText.h"
#include "display/ViewCommands.h"
#include "platform/MachineSpec.h"
#include "platform/Process.h"
#include "platform/System.h"
#include "res/Resource.h"

namespace {

constexpr const char* kOptions = "Options";
constexpr const char* kAutoClearKey = "AutoClear";
constexpr const char* kFullGradientKey = "100% Gradient";
constexpr const char* kRelativeMemoryKey = "Relative Memory";
constexpr const char* kApplicationsOnlyKey = "Applications Only";
constexpr const char* kUpdateSpeedKey = "Update Speed";

// A tip waits this long before it shows and stays until the mouse leaves its area.
constexpr int kTipInitialMs = 200;
constexpr int kTipShowMs = 32767;

// The tip's initial delay comes from the widget's style: the application's, with that one
// timing changed.
class TipTimingStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return kTipInitialMs;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// The stored speed; one that names no speed reads as Normal.
int StoredUpdateSpeed()
{
    const int speed = GetProfileInt(kOptions, kUpdateSpeedKey, kSpeedNormal);
    return speed >= kSpeedHigh && speed <= kSpeedPaused ? speed : kSpeedNormal;
}

int TimerPeriodMs(int speed)
{
    switch (speed) {
    case kSpeedHigh: return 500;
    case kSpeedLow: return 5000;
    default: return 1000;
    }
}

// Share of the page file in use, in whole percent; the quotient in single precision.
int PageFileLoad(const MEMORYSTATUS& memory)
{
    if (memory.dwTotalPageFile == 0)
        return 0;
    const ULONGLONG used = memory.dwTotalPageFile - memory.dwAvailPageFile;
    const float share = static_cast<float>(used) / static_cast<float>(memory.dwTotalPageFile);
    return static_cast<int>(100.0f * share);
}

QRect ToQRect(const RECT& rc) { return QRect(QPoint(rc.left, rc.top), QPoint(rc.right - 1, rc.bottom - 1)); }

}  // namespace

CQuillonView::CQuillonView(CLocalMachine& machine, QWidget* parent)
    : QWidget(parent),
      m_currentList(&m_processList),
      m_processList(this, machine),
      m_threadList(this, machine),
      m_autoClear(GetProfileInt(kOptions, kAutoClearKey, 0)),
      m_fullGradient(GetProfileInt(kOptions, kFullGradientKey, 0)),
      m_relativeMemory(GetProfileInt(kOptions, kRelativeMemoryKey, 0)),
      m_applicationsOnly(GetProfileInt(kOptions, kApplicationsOnlyKey, 0)),
      m_painter(this),
      m_selection(*this, *this),
      m_scrollBar(new QScrollBar(Qt::Vertical, this)),
      m_refreshTimer(new QTimer(this))
{
    // The painter covers every pixel, so nothing is erased before a paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    auto* tipStyle = new TipTimingStyle;
    tipStyle->setParent(this);
    setStyle(tipStyle);

    m_scrollBar->hide();
    m_scrollBar->setSingleStep(1);
    m_scrollBar->installEventFilter(this);
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this] { update(); });
    connect(m_refreshTimer, &QTimer::timeout, this, [this] { OnTimer(); });
    CViewCommands(*this).Map();
    m_selection.SetListener([this](const CListEntry& row) { CListAccessible::SelectionChanged(*this, row); });
    CListAccessible::Install();
}

CQuillonView::~CQuillonView()
{
    m_refreshTimer->stop();
    // The lists still reach this view while they go (the painter first, then the thread list,
    // then the process list), when the members that track rows have gone already. Nothing is
    // written here: the frame writes every option after each command and at close.
    m_closing = true;
}

void CQuillonView::OnInitialUpdate(IFrameSink* frame)
{
    m_frame = frame;
    // The view's tips show whether or not its window is active; Qt asks the window.
    window()->setAttribute(Qt::WA_AlwaysShowToolTips);
    PlaceScrollBar();
    const int speed = StoredUpdateSpeed();
    // A paused start still shows the machine once.
    if (speed == kSpeedPaused) {
        NameMachine();
        OnTimer();
    }
    SetUpdateSpeed(speed);
}

// Until the initial update has set the stored speed, the view is paused by construction, not
// by the user.
void CQuillonView::WriteUpdateSpeed() const
{
    if (m_frame)
        WriteProfileInt(kOptions, kUpdateSpeedKey, m_updateSpeed);
}

void CQuillonView::WriteOptions() const
{
    WriteProfileInt(kOptions, kAutoClearKey, m_autoClear);
    WriteProfileInt(kOptions, kFullGradientKey, m_fullGradient);
    WriteProfileInt(kOptions, kRelativeMemoryKey, m_relativeMemory);
    WriteProfileInt(kOptions, kApplicationsOnlyKey, m_applicationsOnly);
    WriteUpdateSpeed();
    m_threadList.WriteOptions();
    m_processList.WriteOptions();
}

// ---- Rows and scrolling

int CQuillonView::GetVisibleRows() const { return (height() - kHeaderHeight) / kRowHeight - 1; }

int CQuillonView::GetTopRow() const { return m_scrollBar->value(); }

void CQuillonView::SetTopRow(int row) { m_scrollBar->setValue(row); }

void CQuillonView::UpdateScrollBar()
{
    // The list's scroll information: range 0 to count - 1, page = the visible rows; a page
    // longer than the range is cut to it and a negative one reads as longer than any range.
    const int count = m_currentList->GetRowCount();
    const int rows = GetVisibleRows();
    const int page = rows < 0 ? count : std::min(rows, count);
    const int maximum = std::max(0, count - std::max(page, 1));
    // Each change repaints the bar, so the same range and page leave it alone.
    if (m_scrollBar->pageStep() != page)
        m_scrollBar->setPageStep(page);
    if (m_scrollBar->minimum() != 0 || m_scrollBar->maximum() != maximum)
        m_scrollBar->setRange(0, maximum);
    const bool shown = count - 1 >= rows;
    if (m_scrollBar->isVisibleTo(this) != shown)
        m_scrollBar->setVisible(shown);
}

void CQuillonView::PlaceScrollBar()
{
    UpdateScrollBar();
    const int rows = GetVisibleRows();
    m_scrollBar->setGeometry(width() - kScrollBarWidth, kHeaderHeight, kScrollBarWidth,
                             std::max(0, kRowHeight * rows + 2));
}

void CQuillonView::ScrollOneRow(int delta)
{
    if (delta > 0)
        m_scrollBar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (delta < 0)
        m_scrollBar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
}

// ---- The refresh cycle

void CQuillonView::SetUpdateSpeed(int speed)
{
    m_updateSpeed = speed;
    if (speed == kSpeedPaused) {
        m_refreshTimer->stop();
        if (m_runningSince.isValid())
            m_runningMsBefore += m_runningSince.elapsed();
        m_runningSince.invalidate();
        return;
    }
    // Coming back from a pause: what the rows last read is older than the pause.
    if (!m_runningSince.isValid()) {
        m_runningSince.start();
        m_currentList->RestartMeasurement();
    }
    NameMachine();
    m_refreshTimer->start(TimerPeriodMs(speed));
    OnTimer();
}

void CQuillonView::NameMachine()
{
    if (!m_frame)
        return;
    // A machine that has not said how many processors it has shows none, not a guess.
    const bool known = m_currentList->IsProcessorCountKnown();
    m_frame->SetProcessorText(known ? std::to_string(m_currentList->GetProcessorCount()) : std::string());
    m_frame->SetMachineText(MachineText());
}

std::string CQuillonView::MachineText() const
{
    const MachineStatus status = m_currentList->GetMachineStatus();
    // The machine's own name tells which machine answered, when the typed one is another.
    std::string text = WithHostName(m_currentList->GetMachineName(), status.hostName);
    if (!status.reason.empty())
        text += " (" + status.reason + ")";
    return text;
}

void CQuillonView::ConnectTo(const std::string& machine)
{
    char computer[65] = "";
    DWORD size = sizeof computer;
    if (!GetComputerNameA(computer, &size))
        computer[0] = '\0';
    m_currentList = &m_processList;
    // The thread list lets go of its process's icon before the process rows go.
    m_threadList.SetOwner(nullptr);
    for (CBaseList* list : {static_cast<CBaseList*>(&m_threadList), static_cast<CBaseList*>(&m_processList)}) {
        if (NamesLocalMachine(machine, computer))
            list->ConnectLocal();
        else
            list->ConnectMachine(machine);
    }
    UpdateScrollBar();
    CListAccessible::RowsChanged(*this);
    if (m_updateSpeed != kSpeedPaused) {
        SetUpdateSpeed(m_updateSpeed);
        return;
    }
    NameMachine();
    RedrawWindow();
    UpdateCommandStates();
}

void CQuillonView::OnTimer()
{
    CBaseList* list = m_currentList;
    // A remote machine's figures are those its last snapshot brought.
    const MEMORYSTATUS memory = list->CurrentMemoryStatus();
    if (m_frame) {
        m_frame->SetLoad(list->GetMachineLoad(), PageFileLoad(memory));
        ShowCount();
        m_frame->SetMemoryText(MemoryText(memory));
        m_frame->SetDuration(FormatDuration(GetDuration()));
    }
    m_refreshing = true;
    list->Refresh(m_autoClear);
    list->CheckResponding();
    m_refreshing = false;
    // A remote machine's count arrives with its first answer, and its state changes meanwhile.
    if (list->IsRemote())
        NameMachine();
    UpdateScrollBar();
    CListAccessible::RowsChanged(*this);
    InvalidateChanges();
    UpdateCommandStates();
    RefreshTooltip();
}

void CQuillonView::ShowCount()
{
    if (!m_frame)
        return;
    if (m_find.IsOn())
        m_frame->SetFilteredCount(m_currentList->GetRowCount(), m_currentList->GetCount());
    else
        m_frame->SetProcessCountText(std::to_string(m_currentList->GetCount()));
}

void CQuillonView::SetFindText(const QString& text)
{
    m_find.SetText(text);
    const IRowFilter* filter = m_find.IsOn() ? &m_find : nullptr;
    m_processList.SetRowFilter(filter);
    m_threadList.SetRowFilter(filter);
    UpdateScrollBar();
    if (CListEntry* selected = m_selection.In(*m_currentList))
        m_selection.ScrollToShow(*selected);
    ShowCount();
    update();
}

void CQuillonView::SetAlarmSink(IAlarmSink* sink)
{
    m_processList.SetAlarmSink(sink);
    m_threadList.SetAlarmSink(sink);
}

// "used / total" page file in kilobytes; nothing for a machine that has given no figures yet.
std::string CQuillonView::MemoryText(const MEMORYSTATUS& memory)
{
    if (memory.dwTotalPhys == 0 && memory.dwTotalPageFile == 0)
        return {};
    const ULONGLONG used = memory.dwTotalPageFile - memory.dwAvailPageFile;
    return std::to_string(used / 1024) + " / " + std::to_string(memory.dwTotalPageFile / 1024);
}

CTimeSpan CQuillonView::GetDuration() const
{
    const qint64 ms = m_runningMsBefore + (m_runningSince.isValid() ? m_runningSince.elapsed() : 0);
    return CTimeSpan::FromSeconds(ms / 1000);
}

std::string CQuillonView::FormatDuration(const CTimeSpan& duration)
{
    return duration.Format(duration.GetDays() > 0 ? "%D.%H:%M:%S" : "%H:%M:%S");
}

void CQuillonView::SwitchList()
{
    if (m_currentList == &m_processList) {
        // A thread row chosen before the last switch back is no process to show the threads of
        // (and goes with the thread list's rows).
        if (m_contextEntry && m_contextEntry->GetOwner() == &m_processList) {
            m_currentList = &m_threadList;
            m_threadList.SetOwner(m_contextEntry);
            m_threadList.AnimateIn();
        }
    } else {
        m_currentList = &m_processList;
        m_processList.AnimateIn();
        // Back at the processes, the keys go on from the process whose threads were shown.
        m_selection.Select(ProcessRow(m_threadList.GetOwnerId()));
    }
    // The list shown again was last measured before the switch.
    m_currentList->RestartMeasurement();
    // The bar follows the list shown, so a paused view scrolls the rows it shows.
    UpdateScrollBar();
    CListAccessible::RowsChanged(*this);
    RedrawWindow();
    UpdateCommandStates();
}

CListEntry* CQuillonView::ProcessRow(DWORD id) const
{
    const std::vector<CListEntry*>& rows = m_processList.Entries();
    const auto found = std::find_if(rows.begin(), rows.end(), [id](const CListEntry* row) { return row->GetId() == id; });
    return found == rows.end() ? nullptr : *found;
}

void CQuillonView::UpdateCommandStates()
{
    if (CCommandRouter* router = Router())
        router->UpdateAll();
}

// ---- What the lists ask of the view

RECT CQuillonView::GetClientRect() const { return RECT{0, 0, width(), height()}; }

POINT CQuillonView::ClientToScreen(POINT client) const
{
    const QPoint screen = mapToGlobal(QPoint(client.x, client.y));
    return POINT{screen.x(), screen.y()};
}

POINT CQuillonView::ScreenToClient(POINT screen) const
{
    const QPoint client = mapFromGlobal(QPoint(screen.x, screen.y));
    return POINT{client.x(), client.y()};
}

HWND CQuillonView::GetMainWindow() const
{
    // A window not made yet cannot have been found as any process's window.
    return HWND(static_cast<std::uint32_t>(window()->internalWinId()));
}

void CQuillonView::Invalidate(BOOL erase)
{
    (void)erase;  // nothing is ever erased: the painter covers every pixel
    // A refresh invalidates what it changed once, at its end.
    if (!m_refreshing)
        InvalidateChanges();
}

void CQuillonView::InvalidateChanges() { update(m_painter.Changes(m_currentList)); }

void CQuillonView::UpdateWindow() { repaint(); }

void CQuillonView::RedrawWindow() { repaint(); }

void CQuillonView::PaintNow() { repaint(); }

void CQuillonView::EntryLeaving(CListEntry* entry)
{
    if (m_closing)
        return;
    m_selection.Forget(entry);
    if (m_contextEntry == entry)
        SetContextEntry(nullptr);
    if (m_tooltipEntry == entry)
        m_tooltipEntry = nullptr;
    m_presses.Forget(entry);
    m_painter.EntryLeaving(entry);
}

CListEntry* CQuillonView::HitTest(CBaseList& list, POINT client, int part)
{
    return m_painter.HitTest(list, client, part);
}

CListEntry* CQuillonView::HitTestBar(CBaseList& list, POINT client) { return m_painter.HitTestBar(list, client); }

void CQuillonView::AnimateRect(RECT from, RECT to, int delayMs, BOOL grow)
{
    m_painter.AnimateRect(from, to, delayMs, grow);
}

void CQuillonView::ColoursStored()
{
    // Both lists draw with the stored colours, the one not shown too.
    m_processList.LoadColours();
    m_threadList.LoadColours();
    m_painter.LoadColours();
    RedrawWindow();
}

// ---- Painting and input

void CQuillonView::paintEvent(QPaintEvent* event)
{
    // The scroll bar repainting itself (a new range when processes come and go) asks for the
    // part under it, which it covers whole: the list is not drawn again for it, so each refresh
    // draws the rows once and a fired alarm's marker changes phase once per refresh.
    if (m_scrollBar->isVisible() && m_scrollBar->geometry().contains(event->rect()))
        return;
    QPainter painter(this);
    CDC dc(&painter);
    m_painter.Draw(&dc, m_currentList, event->region());
}

void CQuillonView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_updateSpeed != kSpeedPaused)
        SetUpdateSpeed(m_updateSpeed);
    PlaceScrollBar();
}

void CQuillonView::wheelEvent(QWheelEvent* event)
{
    // One row per wheel message, whatever its size.
    ScrollOneRow(event->angleDelta().y());
    event->accept();
}

bool CQuillonView::eventFilter(QObject* watched, QEvent* event)
{
    // The wheel scrolls one row over the bar too, not the bar's own three.
    if (watched == m_scrollBar && event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent*>(event));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CQuillonView::mouseMoveEvent(QMouseEvent* event)
{
    const POINT point{event->position().toPoint().x(), event->position().toPoint().y()};
    CListEntry* entry = m_currentList->HitTest(point, 2);
    if (!entry)
        entry = m_currentList->HitTestBar(point);
    // Leaving an entry's hot area puts the tip away; the next entry's comes with its own text.
    if (!entry || entry != m_tooltipEntry)
        QToolTip::hideText();
    if (entry)
        m_tooltipEntry = entry;
    QWidget::mouseMoveEvent(event);
}

void CQuillonView::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    CListEntry* entry = m_currentList->HitTest(POINT{at.x(), at.y()}, 2);
    if (event->button() == Qt::LeftButton) {
        m_presses.LeftPressed(entry, at, event->timestamp());
        m_selection.Select(entry);
    } else if (event->button() == Qt::RightButton) {
        m_presses.RightPressed(entry, at);
    }
    QWidget::mousePressEvent(event);
}

void CQuillonView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint at = event->position().toPoint();
        const PressedRow pressed = m_presses.DoubleClicked(at, event->timestamp());
        // The row the first press went down on, selected again: the second press may have
        // landed on a row that moved in since.
        if (pressed.known)
            m_selection.Select(pressed.entry);
        if (!pressed.gone)
            OpenRow(pressed.known ? pressed.entry : m_currentList->HitTest(POINT{at.x(), at.y()}, 2));
    }
    QWidget::mouseDoubleClickEvent(event);
}

void CQuillonView::OpenRow(CListEntry* entry)
{
    SetContextEntry(entry);
    // A thread row leads nowhere; empty space and process rows switch.
    if (!m_contextEntry || m_currentList->IsProcessList())
        SwitchList();
}

void CQuillonView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    // The Menu key: the selected row's menu, wherever the mouse is.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        ShowSelectedRowMenu();
        return;
    }
    // The menu's command arrives from the event loop, after the entry has been stored; the row
    // becomes the context row when its menu opens, none when no menu does.
    const QPoint screen = event->globalPos();
    const PressedRow pressed = m_presses.ContextMenu(event->pos());
    SetContextEntry(nullptr);
    if (pressed.gone)
        return;
    if (pressed.known)
        m_currentList->TrackEntryMenu(pressed.entry, screen.x(), screen.y());
    else
        m_currentList->TrackContextMenu(screen.x(), screen.y());
}

void CQuillonView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && m_frame && m_frame->IsFullScreen())
        m_frame->PostCommand(ID_VIEW_FULLSCREEN);
    if (OnListKey(*event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- The selection and the keys

bool CQuillonView::OnListKey(const QKeyEvent& event)
{
    switch (ListKeyOf(event)) {
    case ListKey::Up: m_selection.Move(*m_currentList, -1); break;
    case ListKey::Down: m_selection.Move(*m_currentList, 1); break;
    case ListKey::PageUp: m_scrollBar->triggerAction(QAbstractSlider::SliderPageStepSub); break;
    case ListKey::PageDown: m_scrollBar->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    case ListKey::Home: m_scrollBar->triggerAction(QAbstractSlider::SliderToMinimum); break;
    case ListKey::End: m_scrollBar->triggerAction(QAbstractSlider::SliderToMaximum); break;
    case ListKey::Open: OpenRow(m_selection.In(*m_currentList)); break;
    case ListKey::Back:
        if (!m_currentList->IsProcessList())
            SwitchList();
        break;
    case ListKey::RowMenu: ShowSelectedRowMenu(); break;
    case ListKey::EndProcess: RunRowCommand(m_selection.In(*m_currentList), ID_KILL); break;
    case ListKey::KillAtOnce: RunRowCommand(m_selection.In(*m_currentList), ID_KILL_AT_ONCE); break;
    case ListKey::None: return false;
    }
    return true;
}

void CQuillonView::ShowSelectedRowMenu()
{
    CListEntry* entry = m_selection.In(*m_currentList);
    if (!entry)
        return;
    m_selection.ScrollToShow(*entry);
    const RECT name = GetRect(*entry, 0);
    const POINT screen = ClientToScreen(POINT{name.left, name.bottom});
    SetContextEntry(nullptr);
    m_currentList->TrackEntryMenu(entry, screen.x, screen.y);
}

void CQuillonView::RunRowCommand(CListEntry* entry, UINT id)
{
    CCommandRouter* router = Router();
    if (!entry || !router)
        return;
    SetContextEntry(entry);
    QAction* action = router->Action(id);
    router->Update(action);
    if (action->isEnabled())
        router->Execute(id);
}

// ---- Tooltips

bool CQuillonView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        ShowTooltip(static_cast<QHelpEvent*>(event));
        return true;
    }
    return QWidget::event(event);
}

QString CQuillonView::TooltipTextAt(QPoint client)
{
    const POINT point{client.x(), client.y()};
    if ((m_tooltipEntry = m_currentList->HitTest(point, 2)))
        return TipText(*m_tooltipEntry, true);
    if ((m_tooltipEntry = m_currentList->HitTestBar(point)))
        return TipText(*m_tooltipEntry, false);
    return QString();
}

QString CQuillonView::TipText(CListEntry& entry, bool name)
{
    return TipTextOf(entry, name, kMaxTipLength);
}

void CQuillonView::ShowTooltip(QHelpEvent* help)
{
    if (!rect().contains(help->pos()))
        return;
    const QString text = TooltipTextAt(help->pos());
    if (text.isEmpty() || !m_tooltipEntry) {
        QToolTip::hideText();
        help->ignore();
        return;
    }
    // The tip stays while the mouse is over the area it was asked for.
    const POINT point{help->pos().x(), help->pos().y()};
    const RECT area = m_currentList->HitTest(point, 2) ? GetRect(*m_tooltipEntry, 2) : m_tooltipEntry->m_rcMem;
    QToolTip::showText(help->globalPos(), ShownLiterally(text), this, ToQRect(area), kTipShowMs);
    help->accept();
}

// A tip stays while the mouse stays over the area it was shown for, but a refresh moves rows and
// changes their figures: a tip whose row is no longer under the mouse goes, and one whose text
// changed shows the new text.
void CQuillonView::RefreshTooltip()
{
    if (!m_tooltipEntry || !QToolTip::isVisible())
        return;
    const QPoint at = mapFromGlobal(QCursor::pos());
    const POINT point{at.x(), at.y()};
    // The row's place as the coming paint lays it out.
    if (!CalcLayout(*m_tooltipEntry)) {
        QToolTip::hideText();
        m_tooltipEntry = nullptr;
        return;
    }
    const RECT nameArea = GetRect(*m_tooltipEntry, 2);
    const bool overName = PtInRect(&nameArea, point);
    if (!overName && !PtInRect(&m_tooltipEntry->m_rcMem, point)) {
        QToolTip::hideText();
        m_tooltipEntry = nullptr;
        return;
    }
    const QString text = ShownLiterally(TipText(*m_tooltipEntry, overName));
    if (text != QToolTip::text())
        QToolTip::showText(QCursor::pos(), text, this, ToQRect(overName ? nameArea : m_tooltipEntry->m_rcMem), kTipShowMs);
}

// ---- Commands

CCommandRouter* CQuillonView::Router() const { return m_frame ? &m_frame->GetCommandRouter() : nullptr; }

void CQuillonView::SetContextEntry(CListEntry* entry)
{
    m_contextEntry = entry;
    m_contextId = entry ? entry->GetId() : 0;
    m_contextStart = entry ? entry->GetStartTime() : 0;
}

bool CQuillonView::ContextRowIsLive() const
{
    return m_contextEntry && !m_contextEntry->IsStale() && m_contextEntry->GetId() == m_contextId &&
           m_contextEntry->GetStartTime() == m_contextStart;
}

bool CQuillonView::ActsOnProcesses() const
{
    return !m_currentList->IsRemote() && (!m_contextEntry || ContextRowIsLive());
}


// A process found ended here turns its row stale, which the view shows at once.
bool CQuillonView::ActOnContextProcess(const std::function<void(HANDLE)>& act)
{
    if (m_currentList->IsRemote() || !ContextRowIsLive())
        return false;
    if (m_contextEntry->WithProcess(act))
        return true;
    RedrawWindow();
    return false;
}



void CQuillonView::ToggleAlwaysOnTop()
{
    m_alwaysOnTop = !m_alwaysOnTop;
    QWidget* top = window();
    const Qt::WindowFlags flags = m_alwaysOnTop ? top->windowFlags() | Qt::WindowStaysOnTopHint
                                                : top->windowFlags() & ~Qt::WindowStaysOnTopHint;
    // A shown window changes its stacking in place; setWindowFlags would hide it.
    if (QWindow* handle = top->windowHandle()) {
        top->overrideWindowFlags(flags);
        handle->setFlags(flags);
    } else {
        top->setWindowFlags(flags);
    }
}


std::unique_ptr<QMenu> CQuillonView::LoadMenu(UINT menuId)
{
    CCommandRouter* router = Router();
    return router ? LoadPopupMenu(menuId, 0, *router, this) : nullptr;
}

// The row is the context row from the moment its menu opens: the lists go on refreshing while
// the menu is up, and a row that leaves meanwhile is forgotten (EntryLeaving) rather than kept
// as a pointer to a row that is gone.
void CQuillonView::TrackRowMenu(CListEntry& entry, POINT screen, int priorityPosition)
{
    SetContextEntry(&entry);
    const std::unique_ptr<QMenu> menu = LoadMenu(IDR_PROCESS_MENU);
    if (!menu)
        return;
    m_rowMenuPriority = priorityPosition;
    menu->exec(QPoint(screen.x, screen.y));
    m_rowMenuPriority = -1;
}

void CQuillonView::DropDown(UINT buttonId, UINT menuId)
{
    const std::unique_ptr<QMenu> menu = LoadMenu(menuId);
    if (!menu)
        return;
    // Below the button, the current choice bulleted by its update; at the mouse without one.
    const RECT button = m_frame->GetToolBarButtonRect(buttonId);
    menu->exec(IsRectEmpty(&button) ? QCursor::pos() : QPoint(button.left, button.bottom));
}
