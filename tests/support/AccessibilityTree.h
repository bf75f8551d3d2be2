// A running program's windows read as a screen reader reads them: through the accessibility bus
// (AT-SPI), which works alike whatever display the program shows its windows on.
#pragma once

#include <QString>

#include <functional>

// One object of a program's accessibility tree: the program's connection and the object's path.
struct AccessibleObject
{
    QString service;
    QString path;

    bool isNull() const { return service.isEmpty(); }
};

// The states of an object that the tests look at, numbered as AT-SPI numbers them.
enum class AccessibleState {
    Active = 1,
    Enabled = 8,
    Focused = 12,
    Sensitive = 24,
    Showing = 25,
};

// A connection of its own to the accessibility bus of a session bus. Every read asks the
// program afresh; an object that has gone meanwhile reads as empty, without children.
class AccessibilityTree
{
public:
    // Connects to the accessibility bus that the session bus at this address names (the bus is
    // started on demand).
    explicit AccessibilityTree(const QString& sessionBusAddress);
    ~AccessibilityTree();
    AccessibilityTree(const AccessibilityTree&) = delete;
    AccessibilityTree& operator=(const AccessibilityTree&) = delete;

    bool isConnected() const { return !m_connection.isEmpty(); }
    QString error() const { return m_error; }

    // The application object of the process `pid`; null while the process is not on the bus.
    AccessibleObject application(qint64 pid) const;

    QList<AccessibleObject> children(const AccessibleObject& object) const;
    QString name(const AccessibleObject& object) const;
    QString description(const AccessibleObject& object) const;
    // The role as a screen reader names it: "frame", "push button", "check box", "link"...
    QString role(const AccessibleObject& object) const;
    bool hasState(const AccessibleObject& object, AccessibleState state) const;

    // The first object below `root`, depth first, that `matches`; null when there is none.
    AccessibleObject find(const AccessibleObject& root,
                          const std::function<bool(const AccessibleObject&)>& matches) const;
    // The first object below `root` with this role and name; an empty one matches any.
    AccessibleObject find(const AccessibleObject& root, const QString& role,
                          const QString& name) const;

private:
    QString m_sessionConnection;
    QString m_connection;
    QString m_error;
};
