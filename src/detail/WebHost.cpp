// The host and port of a web address, checked as browsers parse them (the URL Standard's rules).
#include "detail/WebHost.h"

#include "detail/DomainToAscii.h"

#include <QStringList>

#include <algorithm>
#include <optional>

namespace {

bool IsAsciiDigit(char32_t c)
{
    return c >= U'0' && c <= U'9';
}

int HexValue(char32_t c)
{
    if (IsAsciiDigit(c)) {
        return int(c - U'0');
    }
    if (c >= U'a' && c <= U'f') {
        return int(c - U'a') + 10;
    }
    if (c >= U'A' && c <= U'F') {
        return int(c - U'A') + 10;
    }
    return -1;
}

// --- IPv4 ------------------------------------------------------------------------------------

// Larger than any part of an address may be, so that long runs of digits cannot overflow.
constexpr quint64 kTooLarge = quint64(1) << 40;

// One part of an IPv4 address: decimal, octal after a leading 0, hex after 0x. Values past
// kTooLarge stay at kTooLarge, which no valid address holds.
std::optional<quint64> ParseIpv4Number(QStringView text)
{
    if (text.isEmpty()) {
        return std::nullopt;
    }
    int radix = 10;
    if (text.size() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        text = text.mid(2);
        radix = 16;
    } else if (text.size() >= 2 && text[0] == u'0') {
        text = text.mid(1);
        radix = 8;
    }
    quint64 value = 0;
    for (const QChar c : text) {
        const int digit = HexValue(c.unicode());
        if (digit < 0 || digit >= radix) {
            return std::nullopt;
        }
        value = std::min(value * quint64(radix) + quint64(digit), kTooLarge);
    }
    return value;
}

// Whether the last label is a number, which makes the whole host an IPv4 address or nothing.
bool EndsInANumber(const QString& host)
{
    QStringList parts = host.split(u'.');
    if (parts.last().isEmpty()) {
        if (parts.size() == 1) {
            return false;
        }
        parts.removeLast();
    }
    const QString& last = parts.last();
    if (!last.isEmpty() &&
        std::all_of(last.begin(), last.end(), [](QChar c) { return IsAsciiDigit(c.unicode()); })) {
        return true;
    }
    return ParseIpv4Number(last).has_value();
}

bool IsIpv4Address(const QString& host)
{
    QStringList parts = host.split(u'.');
    if (parts.last().isEmpty() && parts.size() > 1) {
        parts.removeLast();
    }
    if (parts.size() > 4) {
        return false;
    }
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const std::optional<quint64> number = ParseIpv4Number(parts[i]);
        if (!number) {
            return false;
        }
        // Every part but the last is one byte; the last fills the bytes that are left.
        const quint64 limit = i + 1 < parts.size() ? 256 : quint64(1) << (8 * (5 - parts.size()));
        if (*number >= limit) {
            return false;
        }
    }
    return true;
}

// --- IPv6 ------------------------------------------------------------------------------------

bool IsIpv6Address(QStringView text)
{
    const auto at = [&](qsizetype i) -> char32_t {
        return i < text.size() ? text[i].unicode() : 0;
    };
    qsizetype pointer = 0;
    int pieceIndex = 0;
    std::optional<int> compress;
    if (at(0) == U':') {
        if (at(1) != U':') {
            return false;
        }
        pointer = 2;
        compress = ++pieceIndex;
    }
    while (pointer < text.size()) {
        if (pieceIndex == 8) {
            return false;
        }
        if (at(pointer) == U':') {
            if (compress) {
                return false;
            }
            ++pointer;
            compress = ++pieceIndex;
            continue;
        }
        int length = 0;
        while (length < 4 && HexValue(at(pointer)) >= 0) {
            ++pointer;
            ++length;
        }
        if (at(pointer) == U'.') {
            // The last 32 bits written as an IPv4 address: four decimal numbers.
            if (length == 0 || pieceIndex > 6) {
                return false;
            }
            pointer -= length;
            int numbersSeen = 0;
            while (pointer < text.size()) {
                if (numbersSeen > 0) {
                    if (at(pointer) != U'.' || numbersSeen >= 4) {
                        return false;
                    }
                    ++pointer;
                }
                if (!IsAsciiDigit(at(pointer))) {
                    return false;
                }
                std::optional<int> piece;
                while (IsAsciiDigit(at(pointer))) {
                    const int digit = int(at(pointer) - U'0');
                    if (piece == 0) {
                        return false; // no leading zeros
                    }
                    piece = piece ? *piece * 10 + digit : digit;
                    if (*piece > 255) {
                        return false;
                    }
                    ++pointer;
                }
                ++numbersSeen;
                if (numbersSeen == 2 || numbersSeen == 4) {
                    ++pieceIndex;
                }
            }
            if (numbersSeen != 4) {
                return false;
            }
            break;
        }
        if (at(pointer) == U':') {
            ++pointer;
            if (pointer >= text.size()) {
                return false;
            }
        } else if (pointer < text.size()) {
            return false;
        }
        ++pieceIndex;
    }
    return compress ? true : pieceIndex == 8;
}

QString PercentDecoded(const QString& text)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toUtf8()));
}

bool IsHost(const QString& host)
{
    if (host.isEmpty()) {
        return false;
    }
    if (host.startsWith(u'[')) {
        return host.endsWith(u']') && IsIpv6Address(QStringView(host).mid(1, host.size() - 2));
    }
    const std::optional<QString> ascii = DomainToAscii(PercentDecoded(host));
    return ascii && (!EndsInANumber(*ascii) || IsIpv4Address(*ascii));
}

bool IsPort(QStringView port)
{
    quint64 value = 0;
    for (const QChar c : port) {
        if (!IsAsciiDigit(c.unicode())) {
            return false;
        }
        value = std::min<quint64>(value * 10 + quint64(c.unicode() - u'0'), kTooLarge);
    }
    return value <= 65535;
}

} // namespace

bool BrowsersTakeHostAndPort(const QString& encodedUrl)
{
    const qsizetype schemeEnd = encodedUrl.indexOf(u':');
    if (schemeEnd < 0) {
        return false;
    }
    // A web address's authority begins after the slashes and ends at the path, query or
    // fragment; user name and password end at its last "@".
    qsizetype begin = schemeEnd + 1;
    while (begin < encodedUrl.size() && (encodedUrl[begin] == u'/' || encodedUrl[begin] == u'\\')) {
        ++begin;
    }
    qsizetype end = begin;
    while (end < encodedUrl.size() && encodedUrl[end] != u'/' && encodedUrl[end] != u'\\' &&
           encodedUrl[end] != u'?' && encodedUrl[end] != u'#') {
        ++end;
    }
    QStringView authority = QStringView(encodedUrl).mid(begin, end - begin);
    authority = authority.mid(authority.lastIndexOf(u'@') + 1);
    // The port follows the first colon outside the brackets of an IPv6 address.
    qsizetype colon = -1;
    bool inBrackets = false;
    for (qsizetype i = 0; i < authority.size(); ++i) {
        if (authority[i] == u'[') {
            inBrackets = true;
        } else if (authority[i] == u']') {
            inBrackets = false;
        } else if (authority[i] == u':' && !inBrackets) {
            colon = i;
            break;
        }
    }
    const QStringView host = colon < 0 ? authority : authority.left(colon);
    return IsHost(host.toString()) && (colon < 0 || IsPort(authority.mid(colon + 1)));
}
