// A status-bar link (WebLink, IdLink): its look, its keys, and how a screen reader meets it.
#include "mainwindow/StatusLink.h"

#include "mainwindow/LinkColours.h"
#include "shell/AccessibleInterface.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace {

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

// A screen reader sees a link that it can press, named by its caption; Qt would show a label
// as static text without any action. The press is answered first, and the link acts after it,
// so that a browser is not asked to open anything while the screen reader waits.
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
            QMetaObject::invokeMethod(static_cast<StatusLink*>(widget()), &StatusLink::activated,
                                      Qt::QueuedConnection);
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

QAccessibleInterface* MakeStatusLinkAccessible(QWidget* link)
{
    return new StatusLinkAccessible(link);
}

// The dotted frame that shows which link has the keyboard focus. It is a child laid over the
// link, so the link itself paints exactly as designed; the style draws it only after the focus
// came by the keyboard.
class FocusMark final : public QWidget
{
public:
    explicit FocusMark(QWidget* link) : QWidget(link)
    {
        setObjectName(QStringLiteral("FocusMark"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QStyleOptionFocusRect option;
        option.initFrom(parentWidget());
        option.rect = rect();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
};

bool IsActivationKey(const QKeyEvent* key)
{
    const int code = key->key();
    return !key->isAutoRepeat() && (key->modifiers() & ~Qt::KeypadModifier) == 0 &&
           (code == Qt::Key_Return || code == Qt::Key_Enter || code == Qt::Key_Space);
}

} // namespace

StatusLink::StatusLink(const QString& objectName, const QString& caption, QSize designedSize,
                       QWidget* parent)
    : QLabel(caption, parent)
{
    setObjectName(objectName);
    UseAccessibleInterface(this, &MakeStatusLinkAccessible);
    setAccessibleName(caption);
    setFont(LinkFont());
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // Tab reaches the links, as it reaches the links of the detail page; a click does not take
    // the focus from where the user works.
    setFocusPolicy(Qt::TabFocus);
    colour(false);
    m_focusMark = new FocusMark(this);
    // The designed size is for a 12-pixel font; a CJK face with a taller line must not clip.
    resize(designedSize.expandedTo(sizeHint()));
}

// Blue, lighter under the mouse, and readable on the window's background whatever the
// desktop's palette makes it. Setting a colour that the link already has changes nothing, so
// the palette change that this causes ends here.
void StatusLink::colour(bool hovered)
{
    const LinkColours colours = ReadableLinkColours(palette().color(QPalette::Window));
    QPalette changed = palette();
    changed.setColor(QPalette::WindowText, hovered ? colours.hover : colours.normal);
    setPalette(changed);
}

bool StatusLink::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Enter:
        colour(true);
        break;
    case QEvent::Leave:
        colour(false);
        break;
    case QEvent::PaletteChange:
        colour(underMouse());
        break;
    case QEvent::Resize:
        if (m_focusMark != nullptr) {
            m_focusMark->setGeometry(rect());
        }
        break;
    case QEvent::FocusIn:
        m_focusMark->setGeometry(rect());
        m_focusMark->show();
        break;
    case QEvent::FocusOut:
        m_focusMark->hide();
        break;
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && rect().contains(mouse->position().toPoint())) {
            emit activated();
        }
        break;
    }
    case QEvent::KeyPress:
        if (IsActivationKey(static_cast<QKeyEvent*>(event))) {
            emit activated();
            return true;
        }
        break;
    default:
        break;
    }
    return QLabel::event(event);
}
