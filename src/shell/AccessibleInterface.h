// Which interface assistive technology sees for a widget whose Qt interface would mislead it.
#pragma once

#include <QAccessible>

class QAccessibleInterface;
class QWidget;

// Makes the interface of one widget.
using AccessibleMaker = QAccessibleInterface* (*)(QWidget* widget);

// From now on a screen reader sees `widget` through the interface that `make` creates for it.
// Qt makes a widget's interface as soon as something about it changes (a label's text, a name);
// one made before this call is dropped, so that the next query makes the right one.
void UseAccessibleInterface(QWidget* widget, AccessibleMaker make);

// Shows a widget that is only drawn (an icon box, a separator line) as what it is.
void SetAccessibleRole(QWidget* widget, QAccessible::Role role);
