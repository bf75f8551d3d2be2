// Where the program's windows open: centred on the screen as the user sees them.
#include "shell/WindowPlacement.h"

#include "shell/EventRoute.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

// Set on a window until it has been centred with the frame that the window manager gave it.
constexpr char kCentredWithFrame[] = "centredWithFrame";

// The frame of the last window that a window manager framed: the best guess for the next one.
// Without a window manager it stays empty, which is then right.
QMargins lastFrame;

QMargins FrameOf(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    return handle != nullptr ? handle->frameMargins() : QMargins();
}

void MoveFrameToCentre(QWidget* window, const QMargins& frame)
{
    const QScreen* screen = window->screen();
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return;
    }
    QRect outer(QPoint(), window->size().grownBy(frame));
    outer.moveCenter(screen->availableGeometry().center());
    // A top-level window's position is that of its frame's top-left corner.
    window->move(outer.topLeft());
    window->setProperty(kCentredWithFrame, QVariant::fromValue(frame));
}

// The window manager frames a window after it has been asked to show it, and moves it then;
// as soon as the frame is known, and if it is not the one guessed, the window is centred anew.
// A window centred with its real frame is left where the user puts it.
bool OnFramedWindowEvent(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Move && type != QEvent::Show && type != QEvent::Resize) {
        return false;
    }
    auto* window = static_cast<QWidget*>(watched);
    const QVariant used = window->property(kCentredWithFrame);
    if (!used.isValid()) {
        return false;
    }
    const QMargins frame = FrameOf(window);
    if (frame.isNull()) {
        return false;
    }
    lastFrame = frame;
    if (frame != used.value<QMargins>()) {
        MoveFrameToCentre(window, frame);
    }
    window->setProperty(kCentredWithFrame, QVariant());
    return false;
}

} // namespace

void CentreOnScreen(QWidget* window)
{
    MoveFrameToCentre(window, lastFrame);
    RouteEvents(window, &OnFramedWindowEvent);
}
