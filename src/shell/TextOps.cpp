// Text and value operations: trimming, replacing, decimal text, local times, truncation.
#include "shell/TextOps.h"

#include <cmath>

namespace {

constexpr char16_t kIdeographicSpace = u'\u3000';

bool IsBlank(QChar c)
{
    return c == u' ' || c == kIdeographicSpace;
}

// Length in UTF-16 units of the character that starts at `pos`.
qsizetype CharLength(const QString& text, qsizetype pos)
{
    if (text.at(pos).isHighSurrogate() && pos + 1 < text.size() &&
        text.at(pos + 1).isLowSurrogate()) {
        return 2;
    }
    return 1;
}

// True when `pos` lies between the two halves of a surrogate pair.
bool SplitsPair(const QString& text, qsizetype pos)
{
    return pos > 0 && pos < text.size() && text.at(pos - 1).isHighSurrogate() &&
           text.at(pos).isLowSurrogate();
}

const QDate kDayZero(1899, 12, 30);
constexpr double kMsPerDay = 86'400'000.0;

} // namespace

QString TrimBlanks(const QString& text)
{
    // Blanks are single UTF-16 units and never surrogates, so walking units is walking
    // characters here: no blank can be half of a pair.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text.at(begin))) {
        ++begin;
    }
    while (end > begin && IsBlank(text.at(end - 1))) {
        --end;
    }
    return text.mid(begin, end - begin);
}

QString ReplaceAll(const QString& text, const QString& search, const QString& replacement)
{
    if (text.isEmpty() || search.isEmpty()) {
        return text;
    }
    QString result;
    result.reserve(text.size());
    qsizetype pos = 0;
    const qsizetype size = text.size();
    while (pos < size) {
        if (size - pos < search.size()) {
            result.append(QStringView(text).mid(pos));
            break;
        }
        if (QStringView(text).mid(pos, search.size()) == search &&
            !SplitsPair(text, pos + search.size())) {
            result.append(replacement);
            pos += search.size();
        } else {
            const qsizetype len = CharLength(text, pos);
            result.append(QStringView(text).mid(pos, len));
            pos += len;
        }
    }
    return result;
}

QString ToDecimalText(qint64 value)
{
    return QString::number(value);
}

DateTime CurrentDateTime()
{
    QDateTime now = QDateTime::currentDateTime();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return ToDateTime(now);
}

DateTime ToDateTime(const QDateTime& local)
{
    // Local calendar date and clock time, with no time zone: a day that is 23 or 25 hours long
    // still counts as one.
    const double days = static_cast<double>(kDayZero.daysTo(local.date()));
    const double fraction = local.time().msecsSinceStartOfDay() / kMsPerDay;
    // Days before 1899-12-30 count backwards while their time of day still counts forwards:
    // -1.25 is 1899-12-29 06:00.
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime FromDateTime(DateTime value)
{
    const double whole = std::trunc(value);
    const double fraction = std::fabs(value - whole);
    qint64 ms = std::llround(fraction * kMsPerDay);
    qint64 days = static_cast<qint64>(whole);
    if (ms >= static_cast<qint64>(kMsPerDay)) {
        ms -= static_cast<qint64>(kMsPerDay);
        days += value >= 0 ? 1 : -1;
    }
    return QDateTime(kDayZero.addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

int TruncateToInt(double value)
{
    return static_cast<int>(std::trunc(value));
}
