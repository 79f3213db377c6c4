#pragma once
// The accessibility bus of a desktop session of the test's own: a session bus (dbus-daemon) in a
// folder of the test's, on which the first question for org.a11y.Bus starts at-spi-bus-launcher,
// which starts the accessibility bus and, once a program registers, the registry. Programs the
// test starts with SessionAddress() as their session bus publish their accessible objects there,
// and the test reads them as a screen reader does, through the calls below.
//
// The session bus is ended by its id when the object goes; the launcher ends when it loses the
// session bus, and takes the accessibility bus and the registry with it.

#include <string>
#include <vector>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QProcess>
#include <QString>

#include "support/HelperQProcess.h"

class AtSpiBus {
public:
    // An accessible object: the bus name of its program and its path there.
    struct Object {
        QString service;
        QString path;
        bool operator==(const Object&) const = default;
    };

    static constexpr int kStartMs = 10000;
    static constexpr int kCallMs = 5000;

    // display: the X server the session is for; folder: a folder of the test's (mode 0700) for the
    // buses' sockets, given to the session's programs as XDG_RUNTIME_DIR.
    AtSpiBus(const std::string& display, const QString& folder)
    {
        QProcessEnvironment env = HelperEnvironment({"DISPLAY=" + display, "PATH=/usr/bin:/bin"});
        env.insert("XDG_RUNTIME_DIR", folder);
        env.insert("HOME", folder);
        m_daemon.setProcessEnvironment(env);
        m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
        m_daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1", "--address=unix:dir=" + folder});
        if (!m_daemon.waitForStarted(kStartMs)) {
            m_failure = "dbus-daemon did not start";
            return;
        }
        m_sessionAddress = QString::fromStdString(ReadHelperLine(m_daemon, kStartMs));
        if (m_sessionAddress.isEmpty()) {
            m_failure = "dbus-daemon gave no address: " + m_daemon.readAllStandardError().toStdString();
            return;
        }
        QDBusConnection session = QDBusConnection::connectToBus(m_sessionAddress, "vt-session");
        const QDBusMessage reply = session.call(
            QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"),
            QDBus::Block, kStartMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            m_failure = "no accessibility bus: " + reply.errorMessage().toStdString();
            return;
        }
        m_bus = QDBusConnection::connectToBus(reply.arguments().at(0).toString(), "vt-a11y");
        if (!m_bus.isConnected())
            m_failure = "the accessibility bus took no connection: " + m_bus.lastError().message().toStdString();
    }

    ~AtSpiBus()
    {
        QDBusConnection::disconnectFromBus("vt-a11y");
        QDBusConnection::disconnectFromBus("vt-session");
        EndHelper(m_daemon);
    }

    AtSpiBus(const AtSpiBus&) = delete;
    AtSpiBus& operator=(const AtSpiBus&) = delete;

    bool Started() const { return m_failure.empty() && m_bus.isConnected(); }
    const std::string& Failure() const { return m_failure; }
    const QString& SessionAddress() const { return m_sessionAddress; }

    // The programs registered with the registry.
    std::vector<Object> Programs() const
    {
        return Children(Object{"org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"});
    }

    std::vector<Object> Children(const Object& object) const
    {
        std::vector<Object> children;
        const QDBusMessage reply = Call(object, "org.a11y.atspi.Accessible", "GetChildren");
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return children;
        const QDBusArgument list = reply.arguments().at(0).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd())
            children.push_back(ReadObject(list));
        list.endArray();
        return children;
    }

    QString RoleName(const Object& object) const
    {
        const QDBusMessage reply = Call(object, "org.a11y.atspi.Accessible", "GetRoleName");
        return reply.arguments().isEmpty() ? QString() : reply.arguments().at(0).toString();
    }

    QString Name(const Object& object) const { return Property(object, "org.a11y.atspi.Accessible", "Name").toString(); }

    // The first object of the role under the object (itself included), breadth first, at most
    // depth levels down; empty service when there is none.
    Object Find(const Object& top, const QString& role, int depth) const
    {
        std::vector<Object> level{top};
        for (int d = 0; d <= depth && !level.empty(); ++d) {
            std::vector<Object> next;
            for (const Object& object : level) {
                if (RoleName(object) == role)
                    return object;
                for (const Object& child : Children(object))
                    next.push_back(child);
            }
            level = std::move(next);
        }
        return {};
    }

    // The table interface of an object.
    int Rows(const Object& table) const { return Property(table, "org.a11y.atspi.Table", "NRows").toInt(); }
    int Columns(const Object& table) const { return Property(table, "org.a11y.atspi.Table", "NColumns").toInt(); }
    QString ColumnDescription(const Object& table, int column) const
    {
        const QDBusMessage reply = Call(table, "org.a11y.atspi.Table", "GetColumnDescription", {column});
        return reply.arguments().isEmpty() ? QString() : reply.arguments().at(0).toString();
    }
    QString CellText(const Object& table, int row, int column) const
    {
        const QDBusMessage reply = Call(table, "org.a11y.atspi.Table", "GetAccessibleAt", {row, column});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return "(no cell)";
        return Name(ReadObject(reply.arguments().at(0).value<QDBusArgument>()));
    }

private:
    QDBusMessage Call(const Object& object, const QString& interface, const QString& method,
                      const QVariantList& arguments = {}) const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(object.service, object.path, interface, method);
        call.setArguments(arguments);
        return m_bus.call(call, QDBus::Block, kCallMs);
    }

    QVariant Property(const Object& object, const QString& interface, const QString& name) const
    {
        const QDBusMessage reply = Call(object, "org.freedesktop.DBus.Properties", "Get", {interface, name});
        return reply.arguments().isEmpty() ? QVariant() : reply.arguments().at(0).value<QDBusVariant>().variant();
    }

    static Object ReadObject(const QDBusArgument& argument)
    {
        QString service;
        QDBusObjectPath path;
        argument.beginStructure();
        argument >> service >> path;
        argument.endStructure();
        return Object{service, path.path()};
    }

    QProcess m_daemon;
    QString m_sessionAddress;
    QDBusConnection m_bus{QString()};
    std::string m_failure;
};
