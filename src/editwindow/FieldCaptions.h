// The edit window's captions beside its fields: one label, painted at the designed line height.
#pragma once

class QLabel;
class QWidget;

// FieldCaptions at its designed place in `window`, all eight captions in one label, a caption
// on every other line, each beside its field whatever the font.
QLabel* CreateFieldCaptions(QWidget* window);
