#include "app/SplashWnd.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include "res/Images.h"

namespace {
constexpr int kSplashTimeMs = 2750;
}

BOOL CSplashWnd::c_bShowSplashWnd = FALSE;
CSplashWnd* CSplashWnd::c_pSplashWnd = nullptr;

// Kept above every other window: the frame is shown after the splash, and a window manager
// would otherwise stack the frame over it, so the press that only takes the splash away would
// seem to do nothing.
CSplashWnd::CSplashWnd(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                          Qt::WindowStaysOnTopHint)
{
    // The frame is the window that takes the keyboard; the splash only ever sees presses
    // through the application filter.
    setAttribute(Qt::WA_ShowWithoutActivating);
    if (parent)
        parent->installEventFilter(this);
}

// Once the frame is on the screen the splash becomes its transient window, which window
// managers keep above it, and is raised over it.
bool CSplashWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Show && windowHandle()) {
        windowHandle()->setTransientParent(parentWidget()->windowHandle());
        raise();
    }
    return QWidget::eventFilter(watched, event);
}

CSplashWnd::~CSplashWnd()
{
    if (c_pSplashWnd == this)
        c_pSplashWnd = nullptr;
}

void CSplashWnd::EnableSplash(BOOL enable)
{
    c_bShowSplashWnd = enable;
}

void CSplashWnd::ShowSplash(QWidget* parent)
{
    if (!c_bShowSplashWnd || c_pSplashWnd)
        return;
    c_pSplashWnd = new CSplashWnd(parent);
    if (c_pSplashWnd->Create())
        c_pSplashWnd->repaint();
    else
        delete c_pSplashWnd;
}

// The frame is not on the screen yet, so the splash is centred in the work area of the screen
// the frame will appear on.
BOOL CSplashWnd::Create()
{
    m_bitmap = LoadBitmapResource(SPLASH_BITMAP);
    if (m_bitmap.isNull())
        return FALSE;
    setFixedSize(m_bitmap.size());
    QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect placed(QPoint(0, 0), m_bitmap.size());
        placed.moveCenter(screen->availableGeometry().center());
        move(placed.topLeft());
    }
    m_timer.start(kSplashTimeMs, this);
    show();
    return TRUE;
}

// A shortcut is matched before its key press is delivered, so while the splash is up the
// override request is granted: the key then arrives as a press, which takes the splash away
// and goes no further.
BOOL CSplashWnd::FilterSplashMessage(QEvent* message)
{
    if (!c_pSplashWnd)
        return FALSE;
    switch (message->type()) {
    case QEvent::ShortcutOverride:
        message->accept();
        return TRUE;
    case QEvent::KeyPress:
        c_pSplashWnd->HideSplash();
        return TRUE;
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress: {
        const Qt::MouseButton button = static_cast<QMouseEvent*>(message)->button();
        if (button != Qt::LeftButton && button != Qt::RightButton && button != Qt::MiddleButton)
            return FALSE;
        c_pSplashWnd->HideSplash();
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// Called from within the splash's own events too, so the object goes once control is back in
// the event loop; it stops counting as shown at once.
void CSplashWnd::HideSplash()
{
    if (c_pSplashWnd == this)
        c_pSplashWnd = nullptr;
    m_timer.stop();
    hide();
    deleteLater();
    if (parentWidget())
        parentWidget()->update();
}

void CSplashWnd::paintEvent(QPaintEvent*)
{
    QPainter(this).drawImage(0, 0, m_bitmap);
}

void CSplashWnd::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer.timerId())
        HideSplash();
    else
        QWidget::timerEvent(event);
}
