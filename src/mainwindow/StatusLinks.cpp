// The status bar's two links: their look, their keys, and how a screen reader meets them.
#include "mainwindow/LinkColours.h"
#include "mainwindow/MainWindowParts.h"
#include "shell/EventRoute.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace {

// Marks a widget as one of the links, for the accessibility factory.
constexpr char kLinkProperty[] = "statusLink";
constexpr char kFocusMarkName[] = "FocusMark";

// Blue, lighter under the mouse, and readable on the window's background whatever the
// desktop's palette makes it. Setting a colour that the link already has changes nothing, so
// the palette change that this causes ends here.
void ColourLink(QLabel* link, bool hovered)
{
    const LinkColours colours = ReadableLinkColours(link->palette().color(QPalette::Window));
    QPalette palette = link->palette();
    palette.setColor(QPalette::WindowText, hovered ? colours.hover : colours.normal);
    link->setPalette(palette);
}

QFont LinkFont()
{
    QFont font;
    // SimSun where it is installed, otherwise a Song-style (serif) CJK face, then any CJK face.
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"),
                      QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    font.setPointSize(9);
    font.setUnderline(true);
    return font;
}

// Runs the link's action after the event that pressed it, so that a screen reader's press
// returns before a browser is asked to open anything.
void QueueLinkActivation(QLabel* link)
{
    QMetaObject::invokeMethod(
        link, [link] { OnStatusLinkActivated(link); }, Qt::QueuedConnection);
}

// A screen reader sees a link that it can press, named by its caption; Qt would show a label
// as static text without any action.
class StatusLinkAccessible final : public QAccessibleWidget
{
public:
    explicit StatusLinkAccessible(QWidget* link) : QAccessibleWidget(link, QAccessible::Link) {}

    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        if (action == pressAction()) {
            QueueLinkActivation(static_cast<QLabel*>(widget()));
        } else {
            QAccessibleWidget::doAction(action);
        }
    }

    QStringList keyBindingsForAction(const QString& action) const override
    {
        if (action == pressAction()) {
            return {QStringLiteral("Return"), QStringLiteral("Space")};
        }
        return QAccessibleWidget::keyBindingsForAction(action);
    }
};

QAccessibleInterface* CreateLinkAccessible(const QString&, QObject* object)
{
    if (object->isWidgetType() && object->property(kLinkProperty).toBool()) {
        return new StatusLinkAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

// Qt makes a label's interface as soon as its text is set, before the label is marked as a
// link; such an early interface is dropped, so that the next query makes the link's.
void UseLinkAccessible(QLabel* link)
{
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(link);
    if (made != nullptr && dynamic_cast<StatusLinkAccessible*>(made) == nullptr) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

// The dotted frame that shows which link has the keyboard focus. It is a child laid over the
// link, so the link itself paints exactly as designed; the style draws it only after the
// focus came by the keyboard.
bool OnFocusMarkEvent(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Paint) {
        return false;
    }
    auto* mark = static_cast<QWidget*>(watched);
    QPainter painter(mark);
    QStyleOptionFocusRect option;
    option.initFrom(mark->parentWidget());
    option.rect = mark->rect();
    mark->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, mark);
    return true;
}

QWidget* CreateFocusMark(QLabel* link)
{
    auto* mark = new QWidget(link);
    mark->setObjectName(QLatin1String(kFocusMarkName));
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    mark->setFocusPolicy(Qt::NoFocus);
    mark->hide();
    RouteEvents(mark, &OnFocusMarkEvent);
    return mark;
}

bool IsActivationKey(const QKeyEvent* key)
{
    const int code = key->key();
    return !key->isAutoRepeat() && (key->modifiers() & ~Qt::KeypadModifier) == 0 &&
           (code == Qt::Key_Return || code == Qt::Key_Enter || code == Qt::Key_Space);
}

// Both links turn light blue under the mouse and follow a new palette; a click, Enter or Space
// presses the link.
bool OnLinkEvent(QObject* watched, QEvent* event)
{
    auto* link = static_cast<QLabel*>(watched);
    auto* mark = link->findChild<QWidget*>(QLatin1String(kFocusMarkName));
    switch (event->type()) {
    case QEvent::Enter:
        ColourLink(link, true);
        break;
    case QEvent::Leave:
        ColourLink(link, false);
        break;
    case QEvent::PaletteChange:
        ColourLink(link, link->underMouse());
        break;
    case QEvent::Resize:
        mark->setGeometry(link->rect());
        break;
    case QEvent::FocusIn:
        mark->setGeometry(link->rect());
        mark->show();
        break;
    case QEvent::FocusOut:
        mark->hide();
        break;
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            link->rect().contains(mouse->position().toPoint())) {
            OnStatusLinkActivated(link);
        }
        break;
    }
    case QEvent::KeyPress:
        if (IsActivationKey(static_cast<QKeyEvent*>(event))) {
            OnStatusLinkActivated(link);
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}

} // namespace

QLabel* CreateStatusLink(QWidget* parent, const QString& objectName, const QString& caption,
                         QSize designedSize)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&CreateLinkAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);

    auto* link = new QLabel(caption, parent);
    link->setObjectName(objectName);
    link->setAccessibleName(caption);
    link->setProperty(kLinkProperty, true);
    UseLinkAccessible(link);
    link->setFont(LinkFont());
    link->setCursor(Qt::PointingHandCursor);
    link->setAttribute(Qt::WA_Hover);
    // Tab reaches the links, as it reaches the links of the detail page; a click does not take
    // the focus from where the user works.
    link->setFocusPolicy(Qt::TabFocus);
    ColourLink(link, false);
    CreateFocusMark(link);
    RouteEvents(link, &OnLinkEvent);
    // The designed size is for a 12-pixel font; a CJK face with a taller line must not clip.
    link->resize(designedSize.expandedTo(link->sizeHint()));
    return link;
}
