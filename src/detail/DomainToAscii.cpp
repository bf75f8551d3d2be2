// International domain names in ASCII, as browsers make them.
#include "detail/DomainToAscii.h"

#include <QList>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <string>

namespace {

bool IsAsciiDigit(char32_t c)
{
    return c >= U'0' && c <= U'9';
}

// Decodes the Punycode after "xn--"; nothing when it is not valid Punycode.
std::optional<std::u32string> DecodePunycode(QStringView text)
{
    constexpr quint32 kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700;
    constexpr quint32 kMax = 0x7FFFFFFF;
    const auto adapt = [](quint32 delta, quint32 points, bool first) {
        delta = first ? delta / kDamp : delta / 2;
        delta += delta / points;
        quint32 k = 0;
        while (delta > ((kBase - kTMin) * kTMax) / 2) {
            delta /= kBase - kTMin;
            k += kBase;
        }
        return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
    };
    std::u32string output;
    const qsizetype delimiter = text.lastIndexOf(u'-');
    for (qsizetype j = 0; j < delimiter; ++j) {
        if (text[j].unicode() >= 0x80) {
            return std::nullopt;
        }
        output.push_back(text[j].unicode());
    }
    quint32 n = 0x80, i = 0, bias = 72;
    for (qsizetype in = delimiter >= 0 ? delimiter + 1 : 0; in < text.size();) {
        const quint32 oldI = i;
        quint32 w = 1;
        for (quint32 k = kBase;; k += kBase) {
            if (in >= text.size()) {
                return std::nullopt;
            }
            const char32_t c = text[in++].unicode();
            const quint32 digit = c >= U'a' && c <= U'z'   ? c - U'a'
                                  : c >= U'A' && c <= U'Z' ? c - U'A'
                                  : IsAsciiDigit(c)        ? c - U'0' + 26
                                                           : kBase;
            if (digit >= kBase || digit > (kMax - i) / w) {
                return std::nullopt;
            }
            i += digit * w;
            const quint32 t = k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
            if (digit < t) {
                break;
            }
            if (w > kMax / (kBase - t)) {
                return std::nullopt;
            }
            w *= kBase - t;
        }
        const quint32 points = quint32(output.size()) + 1;
        bias = adapt(i - oldI, points, oldI == 0);
        if (i / points > kMax - n) {
            return std::nullopt;
        }
        n += i / points;
        i %= points;
        if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) {
            return std::nullopt;
        }
        output.insert(output.begin() + i, char32_t(n));
        ++i;
    }
    return output;
}

bool IsMark(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

// Zero-width joiners and non-joiners only where they change how a script joins its letters.
bool JoinersInPlace(const std::u32string& label)
{
    constexpr unsigned char kVirama = 9;
    const auto joining = [&](qsizetype i) { return QChar::joiningType(label[size_t(i)]); };
    for (qsizetype i = 0; i < qsizetype(label.size()); ++i) {
        const char32_t c = label[size_t(i)];
        if (c != 0x200C && c != 0x200D) {
            continue;
        }
        if (i > 0 && QChar::combiningClass(label[size_t(i - 1)]) == kVirama) {
            continue;
        }
        if (c == 0x200D) {
            return false;
        }
        // A non-joiner between a letter that joins to the left and one that joins to the
        // right, transparent letters (marks) between them not counted.
        qsizetype before = i - 1;
        while (before >= 0 && joining(before) == QChar::Joining_Transparent) {
            --before;
        }
        qsizetype after = i + 1;
        while (after < qsizetype(label.size()) && joining(after) == QChar::Joining_Transparent) {
            ++after;
        }
        const bool leftOk = before >= 0 && (joining(before) == QChar::Joining_Left ||
                                            joining(before) == QChar::Joining_Dual);
        const bool rightOk =
            after < qsizetype(label.size()) &&
            (joining(after) == QChar::Joining_Right || joining(after) == QChar::Joining_Dual);
        if (!leftOk || !rightOk) {
            return false;
        }
    }
    return true;
}

bool IsRightToLeft(QChar::Direction d)
{
    return d == QChar::DirR || d == QChar::DirAL || d == QChar::DirAN;
}

// The rules for a label of a domain that holds right-to-left text.
bool KeepsBidiRule(const std::u32string& label)
{
    if (label.empty()) {
        return true;
    }
    using D = QChar::Direction;
    const D first = QChar::direction(label.front());
    const bool rtl = first == QChar::DirR || first == QChar::DirAL;
    if (!rtl && first != QChar::DirL) {
        return false;
    }
    bool hasEN = false, hasAN = false;
    for (const char32_t c : label) {
        const D d = QChar::direction(c);
        hasEN = hasEN || d == QChar::DirEN;
        hasAN = hasAN || d == QChar::DirAN;
        const bool common = d == QChar::DirEN || d == QChar::DirES || d == QChar::DirCS ||
                            d == QChar::DirET || d == QChar::DirON || d == QChar::DirBN ||
                            d == QChar::DirNSM;
        const bool allowed =
            rtl ? common || d == QChar::DirR || d == QChar::DirAL || d == QChar::DirAN
                : common || d == QChar::DirL;
        if (!allowed) {
            return false;
        }
    }
    size_t end = label.size();
    while (end > 0 && QChar::direction(label[end - 1]) == QChar::DirNSM) {
        --end;
    }
    if (end == 0) {
        return false;
    }
    const D last = QChar::direction(label[end - 1]);
    if (rtl) {
        return (last == QChar::DirR || last == QChar::DirAL || last == QChar::DirEN ||
                last == QChar::DirAN) &&
               !(hasEN && hasAN);
    }
    return last == QChar::DirL || last == QChar::DirEN;
}

// An "xn--" label (lower case) in its Unicode form, when it is one that the international
// rules allow: valid Punycode of a label that is not plain ASCII, in the form the mapping
// gives (so encoding it again gives the same label), not starting with a mark.
std::optional<std::u32string> InternationalLabel(const QString& label)
{
    std::optional<std::u32string> decoded = DecodePunycode(QStringView(label).mid(4));
    if (!decoded || decoded->empty() ||
        std::all_of(decoded->begin(), decoded->end(), [](char32_t c) { return c < 0x80; }) ||
        IsMark(decoded->front())) {
        return std::nullopt;
    }
    const QString unicode = QString::fromUcs4(decoded->data(), qsizetype(decoded->size()));
    if (QString::fromLatin1(QUrl::toAce(unicode)) != label) {
        return std::nullopt;
    }
    return decoded;
}

// Code points that may appear in no host, and those that may appear in no domain besides.
bool IsForbiddenInDomain(QChar c)
{
    const char16_t u = c.unicode();
    return u <= 0x20 || u == 0x7F || u == u'#' || u == u'%' || u == u'/' || u == u':' ||
           u == u'<' || u == u'>' || u == u'?' || u == u'@' || u == u'[' || u == u'\\' ||
           u == u']' || u == u'^' || u == u'|';
}

} // namespace

std::optional<QString> DomainToAscii(const QString& domain)
{
    QString ascii;
    const bool plain =
        std::all_of(domain.begin(), domain.end(), [](QChar c) { return c.unicode() < 0x80; });
    ascii = plain ? domain.toLower() : QString::fromLatin1(QUrl::toAce(domain));
    if (ascii.isEmpty()) {
        return std::nullopt;
    }
    bool bidiDomain = false;
    QList<std::u32string> labels;
    for (const QString& label : ascii.split(u'.')) {
        if (!label.startsWith(u"xn--", Qt::CaseInsensitive)) {
            labels.append(label.toStdU32String());
            continue;
        }
        std::optional<std::u32string> unicode = InternationalLabel(label.toLower());
        if (!unicode || !JoinersInPlace(*unicode)) {
            return std::nullopt;
        }
        bidiDomain = bidiDomain || std::any_of(unicode->begin(), unicode->end(), [](char32_t c) {
                         return IsRightToLeft(QChar::direction(c));
                     });
        labels.append(*unicode);
    }
    if (bidiDomain && !std::all_of(labels.begin(), labels.end(), KeepsBidiRule)) {
        return std::nullopt;
    }
    if (std::any_of(ascii.begin(), ascii.end(), IsForbiddenInDomain)) {
        return std::nullopt;
    }
    return ascii.toLower();
}
