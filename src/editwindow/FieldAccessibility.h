// The edit window's combo boxes for screen readers: named by their captions, not their texts.
#pragma once

class QComboBox;
class QString;

// Names an editable combo box, and the text field inside it, by `caption` for assistive
// technology. Qt's own interface for a combo box names it by the text it holds.
void NameComboByCaption(QComboBox* combo, const QString& caption);
