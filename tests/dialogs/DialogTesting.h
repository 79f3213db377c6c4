#pragma once
// Shared means of the dialog tests: distinct system colours, pixel reads, mouse events sent as
// the window system would, and a way to act on a modal dialog from inside its loop.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QColorDialog>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QTimer>
#include <QWidget>

#include "dialogs/ColourPopup.h"
#include "platform/Gdi.h"

namespace dialog_testing {

// Gives every system colour a value of its own, none of them a palette table colour, so a pixel
// tells which one was drawn. Restores the application palette at the end.
class DistinctSystemColours {
public:
    DistinctSystemColours() : m_saved(QApplication::palette())
    {
        QPalette palette = m_saved;
        const std::pair<QPalette::ColorRole, QColor> roles[] = {
            {QPalette::Button, QColor(212, 208, 200)},     {QPalette::Dark, QColor(128, 128, 128)},
            {QPalette::ButtonText, QColor(20, 20, 20)},    {QPalette::Light, QColor(254, 254, 254)},
            {QPalette::Midlight, QColor(230, 226, 220)},   {QPalette::Shadow, QColor(60, 60, 60)},
        };
        for (const auto& [role, colour] : roles)
            palette.setColor(role, colour);
        QApplication::setPalette(palette);
    }
    ~DistinctSystemColours() { QApplication::setPalette(m_saved); }

private:
    QPalette m_saved;
};

inline QColor Sys(int index)
{
    return ToQColor(GetSysColor(index));
}

inline QColor Rgb(COLORREF colour)
{
    return ToQColor(colour);
}

inline QImage Shot(QWidget* widget)
{
    return widget->grab().toImage();
}

inline QColor PixelAt(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y);
}

// A mouse event delivered to the widget with its screen position, as the popup's grab delivers.
inline void SendMouse(QWidget* widget, QEvent::Type type, QPoint local, Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
    QMouseEvent event(type, QPointF(local), QPointF(widget->mapToGlobal(local)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void Key(QWidget* widget, int key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void Click(QWidget* widget, QPoint local)
{
    SendMouse(widget, QEvent::MouseButtonPress, local);
    SendMouse(widget, QEvent::MouseButtonRelease, local);
}

inline CColourPopup* ActivePopup()
{
    return qobject_cast<CColourPopup*>(QApplication::activePopupWidget());
}

// Objects whose deletion was posted are deleted now.
inline void FlushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs the action on the modal dialog that opens next, from inside its event loop.
inline void WhenModal(std::function<void(QWidget*)> action)
{
    QTimer::singleShot(0, qApp, [action = std::move(action)] { action(QApplication::activeModalWidget()); });
}

// The colours the popup reported, in order, each with the name of its signal.
struct PopupLog {
    std::vector<std::pair<std::string, COLORREF>> events;

    void Attach(CColourPopup* popup)
    {
        QObject::connect(popup, &CColourPopup::ColourPreview, [this](COLORREF c) { events.emplace_back("preview", c); });
        QObject::connect(popup, &CColourPopup::ColourChosen, [this](COLORREF c) { events.emplace_back("chosen", c); });
        QObject::connect(popup, &CColourPopup::ColourCancelled,
                         [this](COLORREF c) { events.emplace_back("cancelled", c); });
    }
    COLORREF LastPreview() const
    {
        for (auto it = events.rbegin(); it != events.rend(); ++it) {
            if (it->first == "preview")
                return it->second;
        }
        return 0x12345678;
    }
    std::vector<std::pair<std::string, COLORREF>> Endings() const
    {
        std::vector<std::pair<std::string, COLORREF>> endings;
        for (const auto& event : events) {
            if (event.first != "preview")
                endings.push_back(event);
        }
        return endings;
    }
};

}  // namespace dialog_testing
