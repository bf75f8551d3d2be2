// What a list cell shows of a text, and the tip of a cell that cannot show it all.
#include "mainwindow/CellText.h"

namespace {

constexpr QChar kEllipsis(0x2026);

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The bytes of the line break at `at`, or 0 when none begins there.
std::size_t LineBreakAt(std::string_view utf8, std::size_t at)
{
    const auto byte = [&utf8](std::size_t i) {
        return i < utf8.size() ? static_cast<unsigned char>(utf8[i]) : 0;
    };
    if (byte(at) == '\r') {
        return byte(at + 1) == '\n' ? 2 : 1;
    }
    if (byte(at) == '\n') {
        return 1;
    }
    // U+2028 LINE SEPARATOR and U+2029 PARAGRAPH SEPARATOR, which Qt breaks lines at too.
    if (byte(at) == 0xE2 && byte(at + 1) == 0x80 &&
        (byte(at + 2) == 0xA8 || byte(at + 2) == 0xA9)) {
        return 3;
    }
    return 0;
}

enum class LineStop { TextEnd, LineBreak, Bound };

struct LinePart
{
    std::size_t end = 0; // the byte after the part
    LineStop stop = LineStop::TextEnd;
    qsizetype characters = 0;
};

// How many bytes continue the UTF-8 sequence that `lead` begins.
int ContinuationsAfter(unsigned char lead)
{
    return (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : 0;
}

// The part of the line that starts at `from` with at most `most` characters. It ends on a
// character's first byte, so no UTF-8 sequence (and no surrogate pair once decoded) is split.
// A byte that continues no sequence counts as a character of its own, as its decoding does, so
// that no more than 4 * `most` bytes are ever looked at, whatever the text holds.
LinePart FindLinePart(std::string_view utf8, std::size_t from, qsizetype most)
{
    LinePart part;
    int continuing = 0;
    for (std::size_t at = from; at < utf8.size(); ++at) {
        const auto byte = static_cast<unsigned char>(utf8[at]);
        if (continuing > 0 && IsContinuation(byte)) {
            --continuing;
            continue;
        }
        if (LineBreakAt(utf8, at) > 0) {
            return {at, LineStop::LineBreak, part.characters};
        }
        if (part.characters == most) {
            return {at, LineStop::Bound, part.characters};
        }
        ++part.characters;
        continuing = ContinuationsAfter(byte);
    }
    part.end = utf8.size();
    return part;
}

QString Decoded(std::string_view utf8, std::size_t from, std::size_t end)
{
    return QString::fromUtf8(utf8.data() + from, static_cast<qsizetype>(end - from));
}

// True when nothing but one line break follows the line that ends at `end`.
bool OnlyALineBreakFollows(std::string_view utf8, std::size_t end)
{
    return end + LineBreakAt(utf8, end) == utf8.size();
}

} // namespace

QString CellText(std::string_view utf8)
{
    const LinePart line = FindLinePart(utf8, 0, kCellCharacters);
    QString text = Decoded(utf8, 0, line.end);
    if (line.stop == LineStop::Bound) {
        text += kEllipsis;
    }
    return text;
}

bool IsCellTextShortened(std::string_view utf8)
{
    const LinePart line = FindLinePart(utf8, 0, kCellCharacters);
    return line.stop == LineStop::Bound ||
           (line.stop == LineStop::LineBreak && !OnlyALineBreakFollows(utf8, line.end));
}

QString CellTipText(std::string_view utf8)
{
    QString tip;
    std::size_t from = 0;
    qsizetype charactersLeft = kTipCharacters;
    for (int line = 1;; ++line) {
        const LinePart part = FindLinePart(utf8, from, charactersLeft);
        tip += Decoded(utf8, from, part.end);
        charactersLeft -= part.characters;
        if (part.stop == LineStop::TextEnd || OnlyALineBreakFollows(utf8, part.end)) {
            return tip;
        }
        if (part.stop == LineStop::Bound || line == kTipLines || charactersLeft == 0) {
            return tip + kEllipsis;
        }
        tip += QLatin1Char('\n');
        from = part.end + LineBreakAt(utf8, part.end);
    }
}

QString TipMarkup(const QString& tip)
{
    QString escaped = tip.toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return QLatin1String("<p style=\"white-space:pre-wrap\">") + escaped + QLatin1String("</p>");
}
