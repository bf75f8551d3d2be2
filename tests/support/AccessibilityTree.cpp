// Reading a program's accessibility tree over the accessibility bus with plain D-Bus calls.
#include "AccessibilityTree.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <atomic>

namespace {

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
// A program that does not answer within this is taken as having gone.
constexpr int kCallTimeoutMs = 5000;

QString NewConnectionName(const char* what)
{
    static std::atomic<int> count{0};
    return QStringLiteral("memo-test-%1-%2").arg(QLatin1String(what)).arg(++count);
}

// Calls a method and gives its reply's arguments, empty after an error.
QList<QVariant> Call(const QString& connection, const QString& service, const QString& path,
                     const QString& interface, const QString& method,
                     const QList<QVariant>& arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply =
        QDBusConnection(connection).call(message, QDBus::Block, kCallTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments() : QList<QVariant>();
}

} // namespace

AccessibilityTree::AccessibilityTree(const QString& sessionBusAddress)
{
    m_sessionConnection = NewConnectionName("session");
    const QDBusConnection session =
        QDBusConnection::connectToBus(sessionBusAddress, m_sessionConnection);
    if (!session.isConnected()) {
        m_error = QStringLiteral("no session bus at %1").arg(sessionBusAddress);
        return;
    }
    const QList<QVariant> address =
        Call(m_sessionConnection, QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
             QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    if (address.isEmpty()) {
        m_error = QStringLiteral("the session bus has no accessibility bus");
        return;
    }
    const QString name = NewConnectionName("a11y");
    if (!QDBusConnection::connectToBus(address.first().toString(), name).isConnected()) {
        m_error = QStringLiteral("cannot reach the accessibility bus at %1")
                      .arg(address.first().toString());
        return;
    }
    m_connection = name;
}

AccessibilityTree::~AccessibilityTree()
{
    if (!m_connection.isEmpty()) {
        QDBusConnection::disconnectFromBus(m_connection);
    }
    QDBusConnection::disconnectFromBus(m_sessionConnection);
}

AccessibleObject AccessibilityTree::application(qint64 pid) const
{
    // The bus knows every connection's process; a program's tree has its root at a fixed path.
    const QString bus = QStringLiteral("org.freedesktop.DBus");
    const QString busPath = QStringLiteral("/org/freedesktop/DBus");
    const QList<QVariant> names =
        Call(m_connection, bus, busPath, bus, QStringLiteral("ListNames"));
    for (const QString& name : names.value(0).toStringList()) {
        if (!name.startsWith(QLatin1Char(':'))) {
            continue;
        }
        const QList<QVariant> owner = Call(m_connection, bus, busPath, bus,
                                           QStringLiteral("GetConnectionUnixProcessID"), {name});
        const AccessibleObject root{name, kRootPath};
        if (!owner.isEmpty() && owner.first().toLongLong() == pid &&
            role(root) == QLatin1String("application")) {
            return root;
        }
    }
    return AccessibleObject();
}

QList<AccessibleObject> AccessibilityTree::children(const AccessibleObject& object) const
{
    QList<AccessibleObject> found;
    if (object.isNull()) {
        return found;
    }
    const QList<QVariant> reply =
        Call(m_connection, object.service, object.path, kAccessible, QStringLiteral("GetChildren"));
    if (reply.isEmpty()) {
        return found;
    }
    // An array of (bus name, object path).
    const QDBusArgument list = reply.first().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString service;
        QDBusObjectPath path;
        list.beginStructure();
        list >> service >> path;
        list.endStructure();
        found.append({service, path.path()});
    }
    list.endArray();
    return found;
}

QString AccessibilityTree::name(const AccessibleObject& object) const
{
    const QList<QVariant> reply =
        Call(m_connection, object.service, object.path,
             QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
             {kAccessible, QStringLiteral("Name")});
    return reply.value(0).value<QDBusVariant>().variant().toString();
}

QString AccessibilityTree::description(const AccessibleObject& object) const
{
    const QList<QVariant> reply =
        Call(m_connection, object.service, object.path,
             QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
             {kAccessible, QStringLiteral("Description")});
    return reply.value(0).value<QDBusVariant>().variant().toString();
}

QString AccessibilityTree::role(const AccessibleObject& object) const
{
    return Call(m_connection, object.service, object.path, kAccessible,
                QStringLiteral("GetRoleName"))
        .value(0)
        .toString();
}

bool AccessibilityTree::hasState(const AccessibleObject& object, AccessibleState state) const
{
    const QList<QVariant> reply =
        Call(m_connection, object.service, object.path, kAccessible, QStringLiteral("GetState"));
    if (reply.isEmpty()) {
        return false;
    }
    // Two 32-bit words of flags, the state's number being its bit.
    QList<uint> words;
    reply.first().value<QDBusArgument>() >> words;
    const int bit = static_cast<int>(state);
    return words.size() > bit / 32 && (words[bit / 32] & (1u << (bit % 32))) != 0;
}

AccessibleObject
AccessibilityTree::find(const AccessibleObject& root,
                        const std::function<bool(const AccessibleObject&)>& matches) const
{
    for (const AccessibleObject& child : children(root)) {
        if (matches(child)) {
            return child;
        }
        const AccessibleObject below = find(child, matches);
        if (!below.isNull()) {
            return below;
        }
    }
    return AccessibleObject();
}

AccessibleObject AccessibilityTree::find(const AccessibleObject& root, const QString& role,
                                         const QString& name) const
{
    return find(root, [&](const AccessibleObject& object) {
        return (name.isEmpty() || this->name(object) == name) &&
               (role.isEmpty() || this->role(object) == role);
    });
}
