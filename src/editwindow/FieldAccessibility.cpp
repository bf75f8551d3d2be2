// The edit window for screen readers: combo boxes named by caption, drawn-only parts by role.
#include "editwindow/FieldAccessibility.h"

#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>

namespace {

// Dynamic properties that tell the accessibility factory which interface a widget gets.
constexpr char kCaptionNamedProperty[] = "captionNamed";
constexpr char kRoleProperty[] = "accessibleRole";

// An editable combo box whose list stays empty, named by its caption. On Linux Qt's own
// interface gives a combo box the text it holds as its name (it leaves naming to a label
// relation), so a filled site box would be read out as "https://...", indistinguishable from
// the login address. Its text field stays its child, and its focus child while it is edited.
class CaptionComboAccessible final : public QAccessibleWidget
{
public:
    explicit CaptionComboAccessible(QComboBox* combo)
        : QAccessibleWidget(combo, QAccessible::ComboBox)
    {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value) {
            return combo()->currentText();
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        return state;
    }

    QAccessibleInterface* focusChild() const override
    {
        // The box is the focus proxy of its text field, which therefore never has the focus
        // itself; but the field is where the caret is.
        if (combo()->hasFocus() && combo()->lineEdit() != nullptr) {
            return QAccessible::queryAccessibleInterface(combo()->lineEdit());
        }
        return QAccessibleWidget::focusChild();
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        if (action == showMenuAction()) {
            combo()->showPopup();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }

private:
    QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* CreateFieldAccessible(const QString&, QObject* object)
{
    if (!object->isWidgetType()) {
        return nullptr;
    }
    auto* widget = static_cast<QWidget*>(object);
    if (widget->property(kCaptionNamedProperty).toBool()) {
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            return new CaptionComboAccessible(combo);
        }
    }
    const QVariant role = widget->property(kRoleProperty);
    if (role.isValid()) {
        return new QAccessibleWidget(widget, static_cast<QAccessible::Role>(role.toInt()));
    }
    return nullptr;
}

void InstallFieldFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(&CreateFieldAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

// Qt makes a widget's interface as soon as something about it changes (a label's text, a
// name), before the widget is marked for the factory; such an early interface, which
// `isRight` rejects, is dropped, so that the next query asks the factory.
void DropEarlyAccessible(QWidget* widget, bool (*isRight)(QAccessibleInterface*, QWidget*))
{
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
    if (made != nullptr && !isRight(made, widget)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

bool IsCaptionComboAccessible(QAccessibleInterface* made, QWidget*)
{
    return dynamic_cast<CaptionComboAccessible*>(made) != nullptr;
}

bool HasMarkedRole(QAccessibleInterface* made, QWidget* widget)
{
    return made->role() == static_cast<QAccessible::Role>(widget->property(kRoleProperty).toInt());
}

} // namespace

void NameComboByCaption(QComboBox* combo, const QString& caption)
{
    InstallFieldFactory();
    combo->setProperty(kCaptionNamedProperty, true);
    DropEarlyAccessible(combo, &IsCaptionComboAccessible);
    combo->setAccessibleName(caption);
    if (QLineEdit* edit = combo->lineEdit()) {
        edit->setAccessibleName(caption);
    }
}

void SetAccessibleRole(QWidget* widget, QAccessible::Role role)
{
    InstallFieldFactory();
    widget->setProperty(kRoleProperty, static_cast<int>(role));
    DropEarlyAccessible(widget, &HasMarkedRole);
}
