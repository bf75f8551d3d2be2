// Hostile web addresses made at random, and the rules by which browsers take or refuse them.
#include "BrowserUrlRules.h"

#include <QStringList>
#include <QUrl>

#include <optional>

namespace {

// Picks one entry with equal odds. Every list passed here has at least one entry, so the bound is
// never zero; entries listed twice are picked twice as often.
QString Pick(QRandomGenerator& random, const QStringList& list)
{
    return list.at(random.bounded(int(list.size())));
}

// --- The URL Standard, step by step ------------------------------------------------------------

bool IsDigit(QChar c)
{
    // Only ASCII digits count. Digits of other scripts, such as the Arabic-Indic label in the
    // generator's list, are not numbers here.
    return c >= u'0' && c <= u'9';
}

// "IPv4 number parser": nothing for failure; large values are capped (they fail anyway).
std::optional<quint64> Ipv4Number(QString input)
{
    // An empty part fails, so "1..2" is no IPv4 address.
    if (input.isEmpty()) {
        return std::nullopt;
    }
    int radix = 10;
    // The prefix sets the base. "0x7f" is read in base 16 and "010" in base 8, while a lone "0"
    // stays in base 10 because of the size check. "08" becomes octal "8", which fails at the digit
    // check below.
    if (input.size() >= 2 && (input.startsWith(u"0x") || input.startsWith(u"0X"))) {
        input = input.mid(2);
        radix = 16;
    } else if (input.size() >= 2 && input.startsWith(u'0')) {
        input = input.mid(1);
        radix = 8;
    }
    // A bare "0x" leaves no digits and counts as zero, so the label "0x" is the number 0.
    if (input.isEmpty()) {
        return 0;
    }
    quint64 output = 0;
    for (const QChar c : input) {
        // ASCII digits map to their value and a–f in either case to 10–15. Anything else maps to
        // 99, which is above every radix, so it always fails the check below.
        const int digit = c.isDigit() && c.unicode() < 0x80 ? c.unicode() - u'0'
                          : c.toLower() >= u'a' && c.toLower() <= u'f'
                              ? c.toLower().unicode() - u'a' + 10
                              : 99;
        if (digit >= radix) {
            return std::nullopt;
        }
        // Capping at 2^40 keeps "99999999999999999999" from wrapping round quint64. Any capped
        // value is still above 2^32 and above 255, so Ipv4Parser refuses it either way.
        output = qMin<quint64>(output * quint64(radix) + quint64(digit), quint64(1) << 40);
    }
    return output;
}

// Decides whether a host must be an IPv4 address. One trailing dot is ignored, so "a.1." is
// treated like "a.1". An empty input, or a lone ".", ends in no number.
bool EndsInANumber(const QString& input)
{
    QStringList parts = input.split(u'.');
    if (parts.last().isEmpty()) {
        if (parts.size() == 1) {
            return false;
        }
        parts.removeLast();
    }
    const QString last = parts.last();
    // A last label made only of digits counts even when Ipv4Number refuses it. "a.09" therefore
    // ends in a number, and Ipv4Parser then refuses the whole host.
    bool digits = !last.isEmpty();
    for (const QChar c : last) {
        digits = digits && IsDigit(c);
    }
    return digits || Ipv4Number(last).has_value();
}

bool Ipv4Parser(const QString& input)
{
    // Only one trailing empty part is dropped, so "1.2.3.4." has four parts, and "1.2.3.4.." keeps
    // an empty part that fails.
    QStringList parts = input.split(u'.');
    if (parts.last().isEmpty() && parts.size() > 1) {
        parts.removeLast();
    }
    if (parts.size() > 4) {
        return false;
    }
    QList<quint64> numbers;
    for (const QString& part : parts) {
        const std::optional<quint64> n = Ipv4Number(part);
        if (!n) {
            return false;
        }
        numbers << *n;
    }
    // Every part but the last must fit in one byte.
    for (qsizetype i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255) {
            return false;
        }
    }
    quint64 limit = 1;
    for (qsizetype i = 0; i < 5 - numbers.size(); ++i) {
        limit *= 256;
    }
    return numbers.last() < limit;
}

// Only checks the syntax. pieceIndex counts the 16-bit pieces read so far, and compress records
// whether a "::" has been seen.
bool Ipv6Parser(const QString& input)
{
    int pieceIndex = 0;
    bool compress = false;
    qsizetype p = 0;
    const auto c = [&]() -> QChar { return p < input.size() ? input[p] : QChar(); };
    const auto isHex = [](QChar ch) {
        return IsDigit(ch) || (ch.toLower() >= u'a' && ch.toLower() <= u'f');
    };
    // A leading colon must begin "::". "[:1]" fails here, while "::" counts one piece and sets
    // compress.
    if (c() == u':') {
        if (input.mid(p + 1, 1) != u":") {
            return false;
        }
        p += 2;
        ++pieceIndex;
        compress = true;
    }
    // Input left over after eight pieces fails, as in "1:2:3:4:5:6:7:8:9".
    while (p < input.size()) {
        if (pieceIndex == 8) {
            return false;
        }
        // A colon right after a separator makes a second "::" only if one came before; "1::2::3"
        // fails.
        if (c() == u':') {
            if (compress) {
                return false;
            }
            ++p;
            ++pieceIndex;
            compress = true;
            continue;
        }
        // At most four hex digits make a piece. With "12345::" the fifth digit is neither ':' nor
        // '.', so it fails at the last branch.
        int length = 0;
        while (length < 4 && isHex(c())) {
            ++p;
            ++length;
        }
        if (c() == u'.') {
            if (length == 0 || pieceIndex > 6) {
                return false;
            }
            p -= length;
            int numbersSeen = 0;
            while (p < input.size()) {
                int piece = -1;
                if (numbersSeen > 0) {
                    if (c() == u'.' && numbersSeen < 4) {
                        ++p;
                    } else {
                        return false;
                    }
                }
                if (!IsDigit(c())) {
                    return false;
                }
                while (IsDigit(c())) {
                    const int number = c().unicode() - u'0';
                    if (piece == 0) {
                        return false;
                    }
                    piece = piece < 0 ? number : piece * 10 + number;
                    if (piece > 255) {
                        return false;
                    }
                    ++p;
                }
                ++numbersSeen;
                // Two decimal numbers fill one 16-bit piece, so the four numbers of the tail add
                // two pieces.
                if (numbersSeen == 2 || numbersSeen == 4) {
                    ++pieceIndex;
                }
            }
            if (numbersSeen != 4) {
                return false;
            }
            // The tail always runs to the end of the input or fails first, so nothing after it
            // needs checking.
            break;
        } else if (c() == u':') {
            ++p;
            if (p >= input.size()) {
                return false;
            }
        } else if (p < input.size()) {
            return false;
        }
        ++pieceIndex;
    }
    // Without "::" there must be exactly eight pieces.
    return compress || pieceIndex == 8;
}

// "domain to ASCII" with the international labels decoded by Qt: a label that Qt's decoder
// cannot turn into text that is not plain ASCII, and back into the same label, is refused.
std::optional<QString> DomainToAscii(const QString& domain)
{
    // An empty result, as for a domain Qt refuses, fails below. A plain ASCII domain with no
    // "xn--" label is taken as it is, lowercased, instead of through Qt, so a label such as "a_b"
    // survives to the character check.
    QString result = QString::fromLatin1(QUrl::toAce(domain));
    bool ascii = true;
    for (const QChar c : domain) {
        ascii = ascii && c.unicode() < 0x80;
    }
    if (ascii && !domain.contains(u"xn--", Qt::CaseInsensitive)) {
        result = domain.toLower();
    }
    if (result.isEmpty()) {
        return std::nullopt;
    }
    // Each "xn--" label must decode to text with at least one non-ASCII character and encode back
    // to the same label, ignoring case. Otherwise the whole domain is refused.
    for (const QString& label : result.split(u'.')) {
        if (!label.startsWith(u"xn--", Qt::CaseInsensitive)) {
            continue;
        }
        const QString unicode = QUrl::fromAce(label.toLatin1(), QUrl::IgnoreIDNWhitelist);
        bool plain = true;
        for (const QChar c : unicode) {
            plain = plain && c.unicode() < 0x80;
        }
        if (plain || QUrl::toAce(unicode, QUrl::IgnoreIDNWhitelist) != label.toLower().toLatin1()) {
            return std::nullopt;
        }
    }
    // Refuses control characters, space, DEL and the listed ASCII signs. A percent sign left over
    // after decoding ("a%2541" gives "a%41") fails here.
    for (const QChar c : result) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7F ||
            QStringLiteral("#%/:<>?@[\\]^|").contains(c)) {
            return std::nullopt;
        }
    }
    return result.toLower();
}

bool HostParser(const QString& input)
{
    // A bracketed host is checked as IPv6 between the brackets. "[::1" has no closing bracket and
    // fails.
    if (input.startsWith(u'[')) {
        return input.endsWith(u']') && Ipv6Parser(input.mid(1, input.size() - 2));
    }
    if (input.isEmpty()) {
        return false;
    }
    // Percent-escapes are decoded once before the domain is checked, so "%41" becomes "A" and then
    // "a".
    const QString domain = QString::fromUtf8(QByteArray::fromPercentEncoding(input.toUtf8()));
    const std::optional<QString> ascii = DomainToAscii(domain);
    // A host that ends in a number must be a whole IPv4 address: "example.com" is taken, "a.1"
    // refused.
    return ascii && (!EndsInANumber(*ascii) || Ipv4Parser(*ascii));
}

} // namespace

// Builds scheme, user, host, port and tail, each picked at random. Empty entries listed more than
// once make the plain form likelier: three users in seven and three ports in twelve are empty.
QString HostileWebAddress(QRandomGenerator& random)
{
    static const QStringList schemes = {"",        "",      "http://", "https://",
                                        "HTTP://", "http:", "https:/", "http:\\\\"};
    static const QStringList users = {"", "", "", "user@", "a:b@", "@", ":@"};
    static const QStringList labels = {"example",
                                       "com",
                                       "www",
                                       "a",
                                       "xn--",
                                       "xn--_",
                                       "xn--a",
                                       "xn--zca",
                                       "xn--ls8h",
                                       "xn--nxasmq6b",
                                       "xn--1ug",
                                       "xn--a-zhc",
                                       "xn--abc-",
                                       "xn---",
                                       "XN--ZCA",
                                       "xn--ab-m1t",
                                       "xn--4gbrim",
                                       "xn--mgbh0fb",
                                       "xn--wgbl6a",
                                       "1",
                                       "0",
                                       "255",
                                       "256",
                                       "4294967295",
                                       "4294967296",
                                       "0x7f",
                                       "0x",
                                       "0X1g",
                                       "08",
                                       "09",
                                       "010",
                                       "0xffffffff",
                                       "99999999999999999999",
                                       QString::fromUtf8("中文"),
                                       QString::fromUtf8("bücher"),
                                       QString::fromUtf8("ß"),
                                       QString::fromUtf8("Ａ"),
                                       QString::fromUtf8("ＢＣ"),
                                       QStringLiteral("\u05d0"),
                                       QStringLiteral("\u05d0\u05d1"),
                                       QStringLiteral("\u0627\u0644"),
                                       QStringLiteral("a\u05d0"),
                                       QStringLiteral("\u0661"),
                                       "1a",
                                       QStringLiteral("a\u200db"),
                                       QStringLiteral("\u0915\u094d\u200d"),
                                       QStringLiteral("\u0915\u094d\u200c"),
                                       QStringLiteral("\u0644\u200c\u0627"),
                                       QStringLiteral("\u0301a"),
                                       "a_b",
                                       "a-",
                                       "-a",
                                       "a--b",
                                       "a b",
                                       "a^b",
                                       "a|b",
                                       "a%b",
                                       "a%2541",
                                       "%41",
                                       "a%00",
                                       "a<b",
                                       "",
                                       "*",
                                       "a~b",
                                       "a!b",
                                       QStringLiteral("\u00ad"),
                                       QStringLiteral("a\ufffdb"),
                                       QStringLiteral("\u2488")};
    static const QStringList dots = {
        ".", ".", ".", ".", ".", ".", QStringLiteral("\u3002"), QStringLiteral("\uff0e")};
    static const QStringList ipv6 = {"[::1]",
                                     "[::]",
                                     "[1:2:3:4:5:6:7:8]",
                                     "[1:2:3:4:5:6:7:8:9]",
                                     "[::1.2.3.4]",
                                     "[::1.2.3.256]",
                                     "[::1.2.3.04]",
                                     "[1::2::3]",
                                     "[v1.x]",
                                     "[fe80::1%25eth0]",
                                     "[::ffff:127.0.0.1]",
                                     "[12345::]",
                                     "[:1]",
                                     "[1:]",
                                     "[::1",
                                     "[1:2:3:4:5:6:1.2.3.4]",
                                     "[1:2:3:4:5:6:7:1.2.3.4]"};
    static const QStringList ports = {
        "", "", "", ":80", ":", ":0", ":65535", ":65536", ":99999999999", ":8a", ":-1", ":080"};
    static const QStringList tails = {
        "", "/", "/login", "/a?b=1#c", "?q", "#f", QString::fromUtf8("/登录"), "/%zz", " x"};
    QString host;
    // One host in eight is a bracketed IPv6 form. The rest are one to four labels with separators,
    // six in eight of them ASCII dots, and one in ten of these gets a trailing dot.
    if (random.bounded(8) == 0) {
        host = Pick(random, ipv6);
    } else {
        const int count = 1 + random.bounded(4);
        for (int i = 0; i < count; ++i) {
            host += (i > 0 ? Pick(random, dots) : QString()) + Pick(random, labels);
        }
        if (random.bounded(10) == 0) {
            host += u'.';
        }
    }
    return Pick(random, schemes) + Pick(random, users) + host + Pick(random, ports) +
           Pick(random, tails);
}

bool ReferenceParserTakes(const QString& url)
{
    // Scheme, then (for a special scheme) any slashes and backslashes, then the authority up
    // to the path, query or fragment; the host follows the last "@" and ends at the first
    // ":" outside brackets, after which the port is ASCII digits up to 65535, or nothing.
    const qsizetype colon = url.indexOf(u':');
    // With no colon, colon is −1 and the check below refuses the address whatever the scheme, so
    // "example.com/login" is refused.
    const QString scheme = url.left(colon).toLower();
    if (colon < 0 || (scheme != u"http" && scheme != u"https")) {
        return false;
    }
    qsizetype p = colon + 1;
    // Any run of slashes and backslashes is skipped, none included, so "http:example.com" and
    // "http:\\\\example.com" both reach the authority.
    while (p < url.size() && (url[p] == u'/' || url[p] == u'\\')) {
        ++p;
    }
    QString authority;
    while (p < url.size() && !QStringLiteral("/\\?#").contains(url[p])) {
        authority += url[p++];
    }
    // When there is no '@', lastIndexOf gives −1 and the whole authority stays. With "a:b@host"
    // only "host" is kept.
    authority = authority.mid(authority.lastIndexOf(u'@') + 1);
    QString host;
    qsizetype i = 0;
    bool brackets = false;
    for (; i < authority.size(); ++i) {
        if (authority[i] == u':' && !brackets) {
            break;
        }
        // Colons between brackets belong to an IPv6 host, not to the port.
        brackets = authority[i] == u'[' ? true : authority[i] == u']' ? false : brackets;
        host += authority[i];
    }
    // With no colon, or a colon with nothing after it, the port is empty and accepted.
    const QString port = authority.mid(i + 1);
    for (const QChar c : port) {
        if (!IsDigit(c)) {
            return false;
        }
    }
    // Leading zeros are stripped, so ":080" is port 80 and ":0" is empty and accepted. More than
    // five digits fails before toInt, so ":99999999999" is refused by length, and ":65536" by
    // value.
    QString digits = port;
    while (digits.startsWith(u'0')) {
        digits.remove(0, 1);
    }
    if (digits.size() > 5 || (!digits.isEmpty() && digits.toInt() > 65535)) {
        return false;
    }
    return HostParser(host);
}
