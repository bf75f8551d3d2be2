// A push button's mnemonic (Alt and its underlined letter) that clicks the button at once.
#include "editwindow/ButtonMnemonic.h"

#include "shell/EventRoute.h"

#include <QAbstractButton>
#include <QShortcutEvent>

namespace {

// A button receives Shortcut events for its mnemonic only.
bool OnButtonShortcut(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Shortcut) {
        return false;
    }
    auto* button = static_cast<QAbstractButton*>(watched);
    if (static_cast<QShortcutEvent*>(event)->isAmbiguous() || !button->isEnabled()) {
        return false;
    }
    button->click();
    return true;
}

} // namespace

void ClickAtOnceOnMnemonic(QAbstractButton* button)
{
    RouteEvents(button, &OnButtonShortcut);
}
