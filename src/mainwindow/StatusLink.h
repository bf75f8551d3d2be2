// A status-bar link (WebLink, IdLink): its look, its keys, and how a screen reader meets it.
#pragma once

#include <QLabel>

// Its caption underlined in blue SimSun, light blue under the mouse, readable on any palette.
// Tab reaches it; a click, Enter, Space or a screen reader's press activates it. Its size is
// the designed one, or larger when the caption needs it.
class StatusLink final : public QLabel
{
    Q_OBJECT

public:
    StatusLink(const QString& objectName, const QString& caption, QSize designedSize,
               QWidget* parent);

signals:
    void activated();

protected:
    bool event(QEvent* event) override;

private:
    void colour(bool hovered);

    QWidget* m_focusMark = nullptr;
};
