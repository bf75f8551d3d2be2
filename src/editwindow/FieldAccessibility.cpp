// The edit window's combo boxes for screen readers: named by their captions, not their texts.
#include "editwindow/FieldAccessibility.h"

#include "shell/AccessibleInterface.h"

#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>

namespace {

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

QAccessibleInterface* MakeCaptionComboAccessible(QWidget* widget)
{
    return new CaptionComboAccessible(static_cast<QComboBox*>(widget));
}

} // namespace

void NameComboByCaption(QComboBox* combo, const QString& caption)
{
    UseAccessibleInterface(combo, &MakeCaptionComboAccessible);
    combo->setAccessibleName(caption);
    if (QLineEdit* edit = combo->lineEdit()) {
        edit->setAccessibleName(caption);
    }
}
