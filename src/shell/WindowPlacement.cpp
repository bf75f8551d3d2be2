// Where the program's windows open and how large they are: centred on the screen, at a fixed size.
#include "shell/WindowPlacement.h"

#include "shell/EventRoute.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

// The frame that a window was centred with before the window manager had framed it; cleared
// once its real frame is known.
constexpr char kGuessedFrame[] = "guessedFrame";

// The frame of the last window that a window manager framed: the best guess for the next one.
// Without a window manager it stays empty, which is then right.
QMargins LastFrame;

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
    const QVariant guessed = window->property(kGuessedFrame);
    if (!guessed.isValid()) {
        return false;
    }
    const QMargins frame = FrameOf(window);
    if (frame.isNull()) {
        return false;
    }
    LastFrame = frame;
    window->setProperty(kGuessedFrame, QVariant());
    if (frame != guessed.value<QMargins>()) {
        MoveFrameToCentre(window, frame);
    }
    return false;
}

} // namespace

void CentreOnScreen(QWidget* window)
{
    MoveFrameToCentre(window, LastFrame);
    window->setProperty(kGuessedFrame, QVariant::fromValue(LastFrame));
    RouteEvents(window, &OnFramedWindowEvent);
}

bool WindowSystemIsWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void FixWindowSize(QWidget* window, QSize size)
{
    if (WindowSystemIsWayland()) {
        window->setMinimumSize(size);
        window->resize(size);
    } else {
        window->setFixedSize(size);
    }
}
