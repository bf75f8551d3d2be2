// The edit window's captions beside its fields: one label, painted at the designed line height,
// and each caption tied to its field.
#pragma once

class QLabel;
class QString;
class QWidget;

// FieldCaptions at its designed place in `window`, all eight captions in one label, a caption
// on every other line, each beside its field whatever the font.
QLabel* CreateFieldCaptions(QWidget* window);

// Ties the caption "`caption`:" to `field` for screen readers, which one label for all eight
// cannot do: a label over the caption's place, painting nothing (FieldCaptions paints it), with
// the field as its buddy, so that the field is labelled by it.
QLabel* LabelField(QWidget* field, const QString& caption);
