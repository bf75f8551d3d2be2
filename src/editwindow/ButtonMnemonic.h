// A push button's mnemonic (Alt and its underlined letter) that clicks the button at once.
#pragma once

class QAbstractButton;

// From now on the button's mnemonic clicks it at once, as the mouse does. Qt's own buttons
// show themselves pressed for a tenth of a second first, and only then click: a save by Alt+S
// would come that much later than one by the mouse. An ambiguous mnemonic (two buttons with
// the same letter) still only moves the focus, as in Qt.
void ClickAtOnceOnMnemonic(QAbstractButton* button);
