// The edit window for screen readers: combo boxes named by caption, drawn-only parts by role.
#pragma once

#include <QAccessible>

class QComboBox;
class QString;
class QWidget;

// Names an editable combo box, and the text field inside it, by `caption` for assistive
// technology. Qt's own interface for a combo box names it by the text it holds.
void NameComboByCaption(QComboBox* combo, const QString& caption);

// Shows a control that is only drawn (the icon box, the separator lines) to assistive technology
// as what it is.
void SetAccessibleRole(QWidget* widget, QAccessible::Role role);
