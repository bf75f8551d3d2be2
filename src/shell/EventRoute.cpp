// Routes a control's events to a handler named for that control.
#include "shell/EventRoute.h"

#include <QObject>
#include <QWidget>

namespace {

// Qt delivers events to a watcher only through an object's eventFilter().
class EventRoute final : public QObject
{
public:
    EventRoute(EventHandler handler, QObject* parent) : QObject(parent), m_handler(handler) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override { return m_handler(watched, event); }

private:
    EventHandler m_handler;
};

QObject* RoutesOf(QWidget* window)
{
    static constexpr char kRoutesName[] = "EventRoutes";
    auto* routes =
        window->findChild<QObject*>(QLatin1String(kRoutesName), Qt::FindDirectChildrenOnly);
    if (routes == nullptr) {
        routes = new QObject(window);
        routes->setObjectName(QLatin1String(kRoutesName));
    }
    return routes;
}

} // namespace

void RouteEvents(QWidget* watched, EventHandler handler)
{
    watched->installEventFilter(new EventRoute(handler, RoutesOf(watched->window())));
}
