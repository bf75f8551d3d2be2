// Builds the page that shows one account: fills the placeholders, escaped for where they land.
#include "detail/DetailPage.h"

#include "detail/WebHost.h"
#include "shell/TextOps.h"

namespace {

const QString kNbsp = QStringLiteral("&nbsp;");

// Where in the account page a placeholder occurrence lands decides how its value is escaped.
enum class Place {
    Text,       // cell text or an attribute value
    ScriptArg,  // inside the single-quoted argument of copyToClipboard('...'), in onClick="..."
    LinkAddress // the login link's href="..."
};

Place PlaceBefore(QStringView before)
{
    if (before.endsWith(u"copyToClipboard('")) {
        return Place::ScriptArg;
    }
    if (before.endsWith(u"href=\"")) {
        return Place::LinkAddress;
    }
    return Place::Text;
}

// True when `before` ends in a numeric character reference without its semicolon, as the login
// tooltip's "&#13&#10" does: a digit written right after it would become part of the number,
// and a semicolon would end the reference instead of showing.
bool EndsInOpenNumericReference(QStringView before)
{
    qsizetype i = before.size();
    while (i > 0 && before.at(i - 1).isDigit() && before.at(i - 1).unicode() < 0x80) {
        --i;
    }
    return i < before.size() && i >= 2 && before.at(i - 1) == u'#' && before.at(i - 2) == u'&';
}

// Markup characters as character references, so the value shows as typed in text and in quoted
// attribute values. '$' goes too: no value can then spell a placeholder for a later step.
void AppendHtmlChar(QString& out, QChar c)
{
    switch (c.unicode()) {
    case u'&':
        out.append(u"&amp;");
        break;
    case u'<':
        out.append(u"&lt;");
        break;
    case u'>':
        out.append(u"&gt;");
        break;
    case u'"':
        out.append(u"&quot;");
        break;
    case u'\'':
        out.append(u"&#39;");
        break;
    case u'$':
        out.append(u"&#36;");
        break;
    default:
        out.append(c);
    }
}

QString EscapeHtml(QStringView value)
{
    QString out;
    out.reserve(value.size() + value.size() / 8);
    for (const QChar c : value) {
        AppendHtmlChar(out, c);
    }
    return out;
}

void AppendHexEscape(QString& out, char16_t unit)
{
    out.append(u"\\u");
    out.append(QString::number(unit, 16).rightJustified(4, u'0'));
}

// The value as the contents of a single-quoted script string, then escaped again for the
// double-quoted attribute that holds the script. Control characters and the script's line
// terminators become escapes, so the string holds exactly the typed value.
QString EscapeScriptArgument(QStringView value)
{
    QString out;
    out.reserve(value.size() + value.size() / 4);
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        if (u == u'\\') {
            out.append(u"\\\\");
        } else if (u == u'\'' || u == u'"') {
            out.append(u'\\');
            AppendHtmlChar(out, c);
        } else if (u == u'\n') {
            out.append(u"\\n");
        } else if (u == u'\r') {
            out.append(u"\\r");
        } else if ((u < 0x20 && u != u'\t') || u == 0x2028 || u == 0x2029) {
            AppendHexEscape(out, u);
        } else {
            AppendHtmlChar(out, c);
        }
    }
    return out;
}

// Only an http or https address ever goes into the login link; anything else gets "#", which
// the view refuses to open, so the page never holds a link that runs script when clicked.
QString EscapeLinkAddress(const QString& value)
{
    const QUrl target = LoginLinkTarget(value);
    if (target.isEmpty()) {
        return QStringLiteral("#");
    }
    return EscapeHtml(target.toString(QUrl::FullyEncoded));
}

// The text of a login address that may open, with an explicit http or https scheme, or empty.
QString OpenableAddress(const QString& address)
{
    // Browsers ignore surrounding white space and tabs or line breaks anywhere in an address.
    QString text = address.trimmed();
    text.remove(u'\t');
    text.remove(u'\r');
    text.remove(u'\n');
    if (text.isEmpty()) {
        return QString();
    }

    const auto isAsciiLetter = [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    };
    const auto isAsciiDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };

    qsizetype colon = -1;
    if (isAsciiLetter(text.front())) {
        for (qsizetype i = 1; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c == u':') {
                colon = i;
                break;
            }
            if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != u'+' && c != u'-' && c != u'.') {
                break;
            }
        }
    }
    if (colon < 0) {
        return QStringLiteral("http://") + text;
    }

    const QString scheme = text.left(colon).toLower();
    if (scheme == u"http" || scheme == u"https") {
        return text;
    }
    // "example.com:8080/login" is a host and a port, not a scheme named "example.com".
    qsizetype end = colon + 1;
    while (end < text.size() && isAsciiDigit(text.at(end))) {
        ++end;
    }
    const bool isPort = end > colon + 1 && (end == text.size() || text.at(end) == u'/' ||
                                            text.at(end) == u'?' || text.at(end) == u'#');
    return isPort ? QStringLiteral("http://") + text : QString();
}

} // namespace

QUrl LoginLinkTarget(const QString& address)
{
    const QString text = OpenableAddress(address);
    if (text.isEmpty()) {
        return QUrl();
    }
    const QUrl url(text);
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != u"http" && url.scheme() != u"https")) {
        return QUrl();
    }
    // QUrl takes hosts that browsers refuse ("1.2.3.4.5", "xn--_"): such a link would open
    // nothing but an error, or another address than the one shown.
    if (!BrowsersTakeHostAndPort(url.toString(QUrl::FullyEncoded))) {
        return QUrl();
    }
    return url;
}

void FillPlaceholder(QString& page, const QString& placeholder, const QString& value)
{
    if (placeholder.isEmpty()) {
        return;
    }
    // The blank test looks at the trimmed text; a value that is not blank goes in whole, with
    // its surrounding blanks.
    const bool blank = TrimBlanks(value).isEmpty();

    QString text;
    QString scriptArg;
    QString linkAddress;
    bool haveText = false;
    bool haveScriptArg = false;
    bool haveLinkAddress = false;

    QString result;
    qsizetype from = 0;
    qsizetype at = page.indexOf(placeholder, 0, Qt::CaseSensitive);
    if (at < 0) {
        return;
    }
    result.reserve(page.size() + value.size() * 2);
    while (at >= 0) {
        result.append(QStringView(page).mid(from, at - from));
        const QStringView before = QStringView(page).left(at);
        if (blank) {
            result.append(kNbsp);
        } else {
            switch (PlaceBefore(before)) {
            case Place::ScriptArg:
                if (!haveScriptArg) {
                    scriptArg = EscapeScriptArgument(value);
                    haveScriptArg = true;
                }
                result.append(scriptArg);
                break;
            case Place::LinkAddress:
                if (!haveLinkAddress) {
                    linkAddress = EscapeLinkAddress(value);
                    haveLinkAddress = true;
                }
                result.append(linkAddress);
                break;
            case Place::Text:
                if (!haveText) {
                    text = EscapeHtml(value);
                    haveText = true;
                }
                if (EndsInOpenNumericReference(before) &&
                    ((value.front().isDigit() && value.front().unicode() < 0x80) ||
                     value.front() == u';')) {
                    // Keep the character out of the reference before it: "&#10" + "163.com"
                    // would read as the character 10163 followed by ".com", and "&#10" + ";x"
                    // as a line break followed by "x".
                    result.append(u"&#");
                    result.append(QString::number(value.front().unicode()));
                    result.append(u';');
                    result.append(QStringView(text).mid(1));
                } else {
                    result.append(text);
                }
                break;
            }
        }
        from = at + placeholder.size();
        at = page.indexOf(placeholder, from, Qt::CaseSensitive);
    }
    result.append(QStringView(page).mid(from));
    page = std::move(result);
}

QString BuildDetailPage(const AccountRecord& record)
{
    // The test is on the texts as they are: a site of one space is not an empty site.
    if (record.WebSite.isEmpty() && record.LoginURL.isEmpty()) {
        return EmptyDetailPage;
    }
    QString page = AccountDetailPage;
    FillPlaceholder(page, QStringLiteral("{$WebSite}"), record.WebSite);
    FillPlaceholder(page, QStringLiteral("{$LoginURL}"), record.LoginURL);
    FillPlaceholder(page, QStringLiteral("{$UserName}"), record.UserName);
    FillPlaceholder(page, QStringLiteral("{$UserPasswd}"), record.UserPasswd);
    FillPlaceholder(page, QStringLiteral("{$UserMail}"), record.UserMail);
    FillPlaceholder(page, QStringLiteral("{$UserMobile}"), record.UserMobile);
    FillPlaceholder(page, QStringLiteral("{$Protection}"), record.Protection);
    FillPlaceholder(page, QStringLiteral("{$Remark}"), record.Remark);
    return page;
}

QString ScriptStringLiteral(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8 + 2);
    out.append(u'"');
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (u == u'"' || u == u'\\') {
            out.append(u'\\');
            out.append(c);
        } else if (u == u'\n') {
            out.append(u"\\n");
        } else if (u == u'\r') {
            out.append(u"\\r");
        } else if (u < 0x20 || u == 0x2028 || u == 0x2029) {
            AppendHexEscape(out, u);
        } else if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            out.append(c);
            out.append(text.at(++i));
        } else if (c.isSurrogate()) {
            // A lone half of a pair would not survive the trip to the page's script engine as
            // raw text; as an escape it arrives unchanged.
            AppendHexEscape(out, u);
        } else {
            out.append(c);
        }
    }
    out.append(u'"');
    return out;
}
