// The edit window's captions beside its fields: one label, painted at the designed line height,
// and each caption tied to its field.
#include "editwindow/FieldCaptions.h"

#include "shell/EventRoute.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace {

// At this line height each caption sits beside its field.
constexpr int kCaptionLineHeight = 12;
constexpr QRect kCaptionsRect(8, 12, 56, 232);
const QString kCaptionsText = QStringLiteral(
    "所属网站:\r\n\r\n登录地址:\r\n\r\n帐号名称:\r\n\r\n登录密码:\r\n\r\n绑定邮箱:\r\n\r\n"
    "绑定手机:\r\n\r\n密码保护:\r\n\r\n\r\n\r\n\r\n\r\n备注信息:\r\n\r\n");

// The label's font, made smaller where the desktop's font is too large for the widest caption to
// fit the captions' designed width: the fields beside them keep their designed places.
QFont CaptionFont(const QLabel* label, const QStringList& lines)
{
    const auto widest = [&lines](const QFont& font) {
        const QFontMetrics metrics(font);
        int width = 0;
        for (const QString& line : lines) {
            width = std::max(width, metrics.horizontalAdvance(line));
        }
        return width;
    };
    QFont font = label->font();
    const int width = widest(font);
    if (width > label->width() && font.pointSizeF() > 0) {
        font.setPointSizeF(font.pointSizeF() * label->width() / width);
        // Rounding of the glyphs' advances can leave it a hair too wide.
        while (widest(font) > label->width() && font.pointSizeF() > 1.0) {
            font.setPointSizeF(font.pointSizeF() - 0.25);
        }
    }
    return font;
}

void PaintCaptions(QLabel* label)
{
    QPainter painter(label);
    const QStringList lines = label->text().split(QStringLiteral("\r\n"));
    painter.setFont(CaptionFont(label, lines));
    painter.setPen(label->palette().color(label->foregroundRole()));
    for (int line = 0; line < lines.size(); ++line) {
        if (!lines[line].isEmpty()) {
            // Each line is centred on its designed band, so that the caption's middle meets
            // its field's middle even where the font's line is taller than the band.
            const QRect band(0, line * kCaptionLineHeight, label->width(), kCaptionLineHeight);
            painter.drawText(band, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                             lines[line]);
        }
    }
}

// Paints the captions at their designed line height, whatever the font's own line height is.
bool OnCaptionsEvent(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Paint) {
        return false;
    }
    PaintCaptions(static_cast<QLabel*>(watched));
    return true;
}

// A field's label paints nothing: its caption is on screen already.
bool OnFieldLabelEvent(QObject*, QEvent* event)
{
    return event->type() == QEvent::Paint;
}

// Where FieldCaptions paints `line`: its band, in the window's coordinates.
QRect CaptionPlace(const QString& line)
{
    const int index = kCaptionsText.split(QStringLiteral("\r\n")).indexOf(line);
    return QRect(kCaptionsRect.left(), kCaptionsRect.top() + index * kCaptionLineHeight,
                 kCaptionsRect.width(), kCaptionLineHeight);
}

} // namespace

QLabel* CreateFieldCaptions(QWidget* window)
{
    auto* captions = new QLabel(kCaptionsText, window);
    captions->setObjectName(QStringLiteral("FieldCaptions"));
    captions->setTextFormat(Qt::PlainText);
    captions->setGeometry(kCaptionsRect);
    RouteEvents(captions, &OnCaptionsEvent);
    return captions;
}

QLabel* LabelField(QWidget* field, const QString& caption)
{
    const QString line = caption + u':';
    auto* label = new QLabel(line, field->parentWidget());
    label->setObjectName(field->objectName() + QStringLiteral("Caption"));
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(CaptionPlace(line));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setBuddy(field);
    RouteEvents(label, &OnFieldLabelEvent);
    return label;
}
