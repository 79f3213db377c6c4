#pragma once
// What the programs that look at the notification area share: waiting with the event loop
// running, finding the window Qt embeds there for the icon, and double-clicking it.

#include <functional>

#include <QApplication>
#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QWidget>

namespace tray_testing {

inline bool WaitFor(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// The window Qt embeds in the notification area for the icon; null when there is none.
inline QWidget* TrayIconWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qstrcmp(widget->metaObject()->className(), "QSystemTrayIconSys") == 0)
            return widget;
    return nullptr;
}

inline void DoubleClick(QWidget* window)
{
    const QPointF centre = QRectF(window->rect()).center();
    QMouseEvent click(QEvent::MouseButtonDblClick, centre, window->mapToGlobal(centre), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &click);
}

}  // namespace tray_testing
