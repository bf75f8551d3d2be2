// Which interface assistive technology sees for a widget whose Qt interface would mislead it.
#include "shell/AccessibleInterface.h"

#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace {

// Dynamic properties of a marked widget: the function that makes its interface, the interface
// it made (to tell it from one that Qt made earlier), and the role of a drawn-only widget.
constexpr char kMakerProperty[] = "accessibleMaker";
constexpr char kMadeProperty[] = "accessibleMade";
constexpr char kRoleProperty[] = "accessibleRole";

// Qt asks every installed factory for every object's interface; this one answers for the
// widgets marked by UseAccessibleInterface.
QAccessibleInterface* MakeMarkedInterface(const QString&, QObject* object)
{
    if (!object->isWidgetType()) {
        return nullptr;
    }
    auto* widget = static_cast<QWidget*>(object);
    const QVariant maker = widget->property(kMakerProperty);
    if (!maker.isValid()) {
        return nullptr;
    }
    QAccessibleInterface* made = reinterpret_cast<AccessibleMaker>(maker.value<quintptr>())(widget);
    widget->setProperty(kMadeProperty, QVariant::fromValue(reinterpret_cast<quintptr>(made)));
    return made;
}

QAccessibleInterface* MakeRoleInterface(QWidget* widget)
{
    return new QAccessibleWidget(
        widget, static_cast<QAccessible::Role>(widget->property(kRoleProperty).toInt()));
}

} // namespace

void UseAccessibleInterface(QWidget* widget, AccessibleMaker make)
{
    static const bool installed = [] {
        QAccessible::installFactory(&MakeMarkedInterface);
        return true;
    }();
    Q_UNUSED(installed);

    widget->setProperty(kMakerProperty, QVariant::fromValue(reinterpret_cast<quintptr>(make)));
    QAccessibleInterface* current = QAccessible::queryAccessibleInterface(widget);
    const auto made = widget->property(kMadeProperty).value<quintptr>();
    if (current != nullptr && reinterpret_cast<quintptr>(current) != made) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(current));
    }
}

void SetAccessibleRole(QWidget* widget, QAccessible::Role role)
{
    widget->setProperty(kRoleProperty, static_cast<int>(role));
    UseAccessibleInterface(widget, &MakeRoleInterface);
}
