// Routes a control's events to a handler named for that control.
#pragma once

class QEvent;
class QObject;
class QWidget;

// Sees an event before the control it was sent to; true keeps it from the control.
using EventHandler = bool (*)(QObject* watched, QEvent* event);

// From now on every event of `watched` goes to `handler` first. The routes of one window live in
// one object that the window owns. Route the window's own events before creating its controls:
// that object is then the window's first child, destroyed before any control it watches, so no
// handler ever sees a half-destroyed control.
void RouteEvents(QWidget* watched, EventHandler handler);
