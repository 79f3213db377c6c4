#pragma once
// An assistive-technology client inside the test: while it lives, Qt's accessibility is active
// (as when a screen reader has asked for it) and every event the program posts is recorded
// instead of reaching a bus. Qt keeps the switch in its platform layer, which only its private
// header reaches; the offscreen platform has the plain platform accessibility that only records
// the switch.

#include <vector>

#include <QAccessible>
#include <QAccessibleEvent>
#include <QString>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

class AccessibilityClient {
public:
    struct Event {
        QAccessible::Event type;
        const QObject* object;
        int child;
        QString text;  // the Name of the event's interface, for focus and selection events
        int modelChange = -1;  // QAccessibleTableModelChangeEvent::ModelChangeType, or -1
    };

    AccessibilityClient()
    {
        s_current = this;
        m_previous = QAccessible::installUpdateHandler(&Record);
        Platform()->setActive(true);
    }
    ~AccessibilityClient()
    {
        Platform()->setActive(false);
        QAccessible::installUpdateHandler(m_previous);
        s_current = nullptr;
    }
    AccessibilityClient(const AccessibilityClient&) = delete;
    AccessibilityClient& operator=(const AccessibilityClient&) = delete;

    // The events of these types about the object, in the order they came.
    std::vector<Event> About(const QObject* object, std::vector<QAccessible::Event> types) const
    {
        std::vector<Event> found;
        for (const Event& event : events)
            for (QAccessible::Event type : types)
                if (event.object == object && event.type == type)
                    found.push_back(event);
        return found;
    }

    std::vector<Event> events;

private:
    static QPlatformAccessibility* Platform()
    {
        return QGuiApplicationPrivate::platformIntegration()->accessibility();
    }

    static void Record(QAccessibleEvent* event)
    {
        if (!s_current)
            return;
        Event recorded{event->type(), event->object(), event->child(), {}};
        if (event->type() == QAccessible::Focus || event->type() == QAccessible::Selection) {
            if (QAccessibleInterface* iface = event->accessibleInterface())
                recorded.text = iface->text(QAccessible::Name);
        }
        if (event->type() == QAccessible::TableModelChanged)
            recorded.modelChange = static_cast<QAccessibleTableModelChangeEvent*>(event)->modelChangeType();
        s_current->events.push_back(recorded);
    }

    static inline AccessibilityClient* s_current = nullptr;
    QAccessible::UpdateHandler m_previous = nullptr;
};
