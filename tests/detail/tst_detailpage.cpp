// Tests of the page builder: the templates, the placeholders, escaping and the login link.
#include "BrowserUrlRules.h"
#include "detail/DetailPage.h"

#include <QTest>

#include <iconv.h>

class DetailPageTest : public QObject
{
    Q_OBJECT

private slots:
    void templateShape_data();
    void templateShape();
    void blankPageChoice_data();
    void blankPageChoice();
    void placeholderOccurrences();
    void valuesLandEscaped_data();
    void valuesLandEscaped();
    void fillPlaceholder_data();
    void fillPlaceholder();
    void largeRemarkGoesInWhole();
    void loginLinkTarget_data();
    void loginLinkTarget();
    void generatedAddressesOpenOnlyWhatBrowsersTake();
    void scriptStringLiteral_data();
    void scriptStringLiteral();
};

namespace {

// The text in code page 936, through the C library's converter (Qt's own may lack GBK).
QByteArray ToGbk(const QString& text, bool* ok)
{
    *ok = false;
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return QByteArray();
    }
    QByteArray in = text.toUtf8();
    QByteArray out(in.size() * 2 + 16, '\0');
    char* inPtr = in.data();
    size_t inLeft = static_cast<size_t>(in.size());
    char* outPtr = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    const size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (result == static_cast<size_t>(-1) || inLeft != 0) {
        return QByteArray();
    }
    out.truncate(out.size() - static_cast<qsizetype>(outLeft));
    *ok = true;
    return out;
}

const QStringList kFields = {
    QStringLiteral("WebSite"),    QStringLiteral("LoginURL"), QStringLiteral("UserName"),
    QStringLiteral("UserPasswd"), QStringLiteral("UserMail"), QStringLiteral("UserMobile"),
    QStringLiteral("Protection"), QStringLiteral("Remark"),
};

QString& FieldOf(AccountRecord& record, const QString& field)
{
    if (field == u"WebSite")
        return record.WebSite;
    if (field == u"LoginURL")
        return record.LoginURL;
    if (field == u"UserName")
        return record.UserName;
    if (field == u"UserPasswd")
        return record.UserPasswd;
    if (field == u"UserMail")
        return record.UserMail;
    if (field == u"UserMobile")
        return record.UserMobile;
    if (field == u"Protection")
        return record.Protection;
    return record.Remark;
}

QString Placeholder(const QString& field)
{
    return QStringLiteral("{$") + field + u'}';
}

struct Landing
{
    QString text;   // cell text, link text and tooltip
    QString script; // inside copyToClipboard('...')
    QString href;   // the login link's address
    QString title;  // the login tooltip, after "&#13&#10"; empty means as `text`
};

// The account page as it must come out when `field` lands as given and every other field is
// empty, except the site, which is "site" unless it is the field under test.
QString ExpectedPage(const QString& field, const Landing& landing)
{
    QString page = AccountDetailPage;
    const QString p = Placeholder(field);
    page.replace(QStringLiteral("href=\"") + p + u'"',
                 QStringLiteral("href=\"") + landing.href + u'"');
    page.replace(QStringLiteral("&#13&#10") + p,
                 QStringLiteral("&#13&#10") +
                     (landing.title.isEmpty() ? landing.text : landing.title));
    page.replace(QStringLiteral("copyToClipboard('") + p + u'\'',
                 QStringLiteral("copyToClipboard('") + landing.script + u'\'');
    page.replace(p, landing.text);
    for (const QString& other : kFields) {
        if (other != field) {
            page.replace(Placeholder(other),
                         other == u"WebSite" ? QStringLiteral("site") : QStringLiteral("&nbsp;"));
        }
    }
    return page;
}

} // namespace

void DetailPageTest::templateShape_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("gbkBytes");
    QTest::addColumn<int>("placeholders");

    QTest::newRow("blank page") << EmptyDetailPage << 34 << 562 << 0;
    QTest::newRow("account page") << AccountDetailPage << 81 << 2565 << 14;
}

void DetailPageTest::templateShape()
{
    QFETCH(QString, page);
    QFETCH(int, lines);
    QFETCH(int, gbkBytes);
    QFETCH(int, placeholders);

    // Every line, the last one too, ends in CR LF, and there is no other line end.
    QVERIFY(page.endsWith(QStringLiteral("\r\n")));
    QCOMPARE(page.count(QStringLiteral("\r\n")), lines);
    QCOMPARE(page.count(u'\r'), lines);
    QCOMPARE(page.count(u'\n'), lines);

    bool ok = false;
    const QByteArray gbk = ToGbk(page, &ok);
    QVERIFY(ok);
    QCOMPARE(gbk.size(), gbkBytes);

    QCOMPARE(page.count(QStringLiteral("{$")), placeholders);
    QVERIFY(page.contains(
        QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\" "
                       "/>\r\n")));
}

void DetailPageTest::blankPageChoice_data()
{
    QTest::addColumn<AccountRecord>("record");
    QTest::addColumn<bool>("blankPage");

    QTest::newRow("empty record") << AccountRecord() << true;
    AccountRecord noSite;
    noSite.UserName = QStringLiteral("alice");
    noSite.UserPasswd = QStringLiteral("secret");
    noSite.Remark = QStringLiteral("note");
    QTest::newRow("other fields without site or login") << noSite << true;
    AccountRecord loginOnly;
    loginOnly.LoginURL = QStringLiteral("www.example.com");
    QTest::newRow("login address without site") << loginOnly << false;
    AccountRecord spaceSite;
    spaceSite.WebSite = QStringLiteral(" ");
    QTest::newRow("site of one space is not empty") << spaceSite << false;
    AccountRecord ideoLogin;
    ideoLogin.LoginURL = QStringLiteral("\u3000");
    QTest::newRow("login of one ideographic space is not empty") << ideoLogin << false;
}

void DetailPageTest::blankPageChoice()
{
    QFETCH(AccountRecord, record);
    QFETCH(bool, blankPage);

    const QString page = BuildDetailPage(record);
    if (blankPage) {
        QCOMPARE(page, EmptyDetailPage);
    } else {
        QVERIFY(page.startsWith(AccountDetailPage.left(AccountDetailPage.indexOf(u"<table"))));
        QVERIFY(!page.contains(QStringLiteral("{$")));
        // The site cell: the site if it has more than blanks, else the no-break space.
        const QString site =
            TrimBlanks(record.WebSite).isEmpty() ? QStringLiteral("&nbsp;") : record.WebSite;
        QVERIFY(page.contains(QStringLiteral("    <td>") + site + QStringLiteral("</td>\r\n")));
    }
}

void DetailPageTest::placeholderOccurrences()
{
    AccountRecord record;
    for (const QString& field : kFields) {
        // Lower case: the link address carries the host name in its canonical lower case.
        FieldOf(record, field) = QStringLiteral("value") + field.toLower() + QStringLiteral("x");
    }
    const QString page = BuildDetailPage(record);
    const QList<int> expected = {1, 3, 2, 2, 2, 2, 1, 1};
    for (qsizetype i = 0; i < kFields.size(); ++i) {
        QCOMPARE(page.count(QStringLiteral("value") + kFields[i].toLower() + QStringLiteral("x")),
                 expected[i]);
    }
    QCOMPARE(page.count(QStringLiteral("\r\n")), 81);
}

void DetailPageTest::valuesLandEscaped_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("title");

    const QString nbsp = QStringLiteral("&nbsp;");
    const QString ideo = QStringLiteral("\u3000");

    const struct
    {
        const char* tag;
        QString field;
        QString value;
        QString text;
        QString script;
        QString href;
        QString title;
    } rows[] = {
        // Blanks and white space, as the page has always had them.
        {"blank site gives no-break space", "WebSite", " ", nbsp, "", "", ""},
        {"blanks-only login gives no-break space in every place", "LoginURL", " " + ideo + " ",
         nbsp, "", nbsp, ""},
        {"blanks-only user name gives no-break space in the copy script too", "UserName",
         ideo + ideo, nbsp, nbsp, "", ""},
        {"inner and outer blanks kept", "UserPasswd", " a" + ideo + "b  ", " a" + ideo + "b  ",
         " a" + ideo + "b  ", "", ""},
        {"a lone tab is not blank and goes in as the tab", "UserMail", "\t", "\t", "\t", "", ""},
        {"line breaks reach the cell unchanged", "Remark", "one\r\ntwo\nthree", "one\r\ntwo\nthree",
         "", "", ""},
        {"line breaks in a copied value become script escapes", "UserMobile", "1\r\n2", "1\r\n2",
         "1\\r\\n2", "", ""},
        {"CJK and characters beyond the BMP unchanged", "UserName",
         QString::fromUtf8("张三\xF0\x9F\x98\x80"), QString::fromUtf8("张三\xF0\x9F\x98\x80"),
         QString::fromUtf8("张三\xF0\x9F\x98\x80"), "", ""},
        // Markup and script never become markup or script.
        {"markup shows as typed", "Remark", "<b>x</b>", "&lt;b&gt;x&lt;/b&gt;", "", "", ""},
        {"script element shows as typed", "Protection", "</td><script>window.ran=1</script>",
         "&lt;/td&gt;&lt;script&gt;window.ran=1&lt;/script&gt;", "", "", ""},
        {"image with handler shows as typed", "WebSite", "<img src=x onerror=alert(1)>",
         "&lt;img src=x onerror=alert(1)&gt;", "", "", ""},
        {"ampersand and a typed character reference", "Remark", "a&b &nbsp;", "a&amp;b &amp;nbsp;",
         "", "", ""},
        {"quotes and apostrophes in a copied value", "UserPasswd", "it's \"q\"",
         "it&#39;s &quot;q&quot;", "it\\&#39;s \\&quot;q\\&quot;", "", ""},
        {"apostrophe that would end the copy argument early", "UserName", "');alert(1);('",
         "&#39;);alert(1);(&#39;", "\\&#39;);alert(1);(\\&#39;", "", ""},
        {"backslashes in a copied value", "UserPasswd", "a\\b\\", "a\\b\\", "a\\\\b\\\\", "", ""},
        {"script end tag in a copied value", "UserMail", "</script>", "&lt;/script&gt;",
         "&lt;/script&gt;", "", ""},
        {"script line separators in a copied value", "UserMobile", "a\u2028b\u2029c",
         "a\u2028b\u2029c", "a\\u2028b\\u2029c", "", ""},
        {"control character in a copied value", "UserName", "a\x01z", "a\x01z", "a\\u0001z", "",
         ""},
        // No value turns into a placeholder, whatever step it is filled in.
        {"later placeholder in the site stays as typed", "WebSite", "{$UserPasswd}",
         "{&#36;UserPasswd}", "", "", ""},
        {"later placeholder in a copied value stays as typed", "UserName", "{$Remark}",
         "{&#36;Remark}", "{&#36;Remark}", "", ""},
        {"earlier placeholder stays as typed", "Remark", "{$WebSite}", "{&#36;WebSite}", "", "",
         ""},
        {"placeholder in other letter case stays as typed", "Protection", "{$remark}{$REMARK}",
         "{&#36;remark}{&#36;REMARK}", "", "", ""},
        // The login link holds only an address that opens in the browser.
        {"http address as given", "LoginURL", "http://example.com/login",
         "http://example.com/login", "", "http://example.com/login", ""},
        {"https address with a query", "LoginURL", "https://example.com/login?a=1&b=2",
         "https://example.com/login?a=1&amp;b=2", "", "https://example.com/login?a=1&amp;b=2", ""},
        {"address without scheme opens as http", "LoginURL", "www.example.com/login",
         "www.example.com/login", "", "http://www.example.com/login", ""},
        {"javascript address gets no script link", "LoginURL", "javascript:alert(1)",
         "javascript:alert(1)", "", "#", ""},
        {"javascript address in other case and with blanks", "LoginURL", " JavaScript:alert('x') ",
         " JavaScript:alert(&#39;x&#39;) ", "", "#", ""},
        {"javascript address split by a tab", "LoginURL", "java\tscript:alert(1)",
         "java\tscript:alert(1)", "", "#", ""},
        {"file address gets no link", "LoginURL", "file:///etc/passwd", "file:///etc/passwd", "",
         "#", ""},
        {"data address gets no link", "LoginURL", "data:text/html,<script>alert(1)</script>",
         "data:text/html,&lt;script&gt;alert(1)&lt;/script&gt;", "", "#", ""},
        {"address with quotes cannot leave its attribute", "LoginURL",
         "http://example.com/\"onmouseover=\"alert(1)",
         "http://example.com/&quot;onmouseover=&quot;alert(1)", "",
         "http://example.com/%22onmouseover=%22alert(1)", ""},
        {"address starting with a digit keeps the tooltip's line break", "LoginURL",
         "163.com/login", "163.com/login", "", "http://163.com/login", "&#49;63.com/login"},
        {"address starting with a semicolon keeps it after the tooltip's line break", "LoginURL",
         ";jsessionid=1", ";jsessionid=1", "", "#", "&#59;jsessionid=1"},
    };
    for (const auto& row : rows) {
        QTest::newRow(row.tag) << row.field << row.value << row.text << row.script << row.href
                               << row.title;
    }
}

void DetailPageTest::valuesLandEscaped()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, text);
    QFETCH(QString, script);
    QFETCH(QString, href);
    QFETCH(QString, title);

    AccountRecord record;
    if (field != u"WebSite") {
        record.WebSite = QStringLiteral("site");
    }
    FieldOf(record, field) = value;
    QCOMPARE(BuildDetailPage(record), ExpectedPage(field, {text, script, href, title}));
}

void DetailPageTest::fillPlaceholder_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    const struct
    {
        const char* tag;
        QString page;
        QString value;
        QString expected;
    } rows[] = {
        {"every occurrence, left to right", "<p>{$A}</p>{$A}{$A}", "v", "<p>v</p>vv"},
        {"other letter case is not the placeholder", "{$a}{$A}", "v", "{$a}v"},
        {"page text around the placeholder untouched", "<a href=\"x\">&amp;{$A}</a>", "<",
         "<a href=\"x\">&amp;&lt;</a>"},
        {"blank value", "[{$A}]", " \u3000", "[&nbsp;]"},
        {"empty value", "[{$A}]", "", "[&nbsp;]"},
        {"no occurrence", "nothing here", "v", "nothing here"},
        {"value holding the placeholder itself", "{$A}|{$A}", "{$A}", "{&#36;A}|{&#36;A}"},
    };
    for (const auto& row : rows) {
        QTest::newRow(row.tag) << row.page << row.value << row.expected;
    }
}

void DetailPageTest::fillPlaceholder()
{
    QFETCH(QString, page);
    QFETCH(QString, value);
    QFETCH(QString, expected);

    FillPlaceholder(page, QStringLiteral("{$A}"), value);
    QCOMPARE(page, expected);
}

void DetailPageTest::largeRemarkGoesInWhole()
{
    AccountRecord record;
    record.WebSite = QStringLiteral("site");
    record.Remark = QString(1 << 20, u'\u4e2d') + QStringLiteral("<end>");
    const QString page = BuildDetailPage(record);
    QVERIFY(page.contains(QStringLiteral("<td class=\"topline\">") + QString(1 << 20, u'\u4e2d') +
                          QStringLiteral("&lt;end&gt;</td>\r\n")));
}

void DetailPageTest::loginLinkTarget_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QUrl>("expected");

    const struct
    {
        const char* tag;
        QString address;
        QUrl expected;
    } rows[] = {
        {"http as given", "http://example.com/login", QUrl("http://example.com/login")},
        {"https as given", "https://example.com/a?b=1", QUrl("https://example.com/a?b=1")},
        {"scheme in capitals", "HTTPS://example.com/x", QUrl("https://example.com/x")},
        {"surrounding white space ignored", " \u3000http://example.com/x\t",
         QUrl("http://example.com/x")},
        {"no scheme opens as http", "www.example.com/login", QUrl("http://www.example.com/login")},
        {"host and port without scheme", "example.com:8080/login",
         QUrl("http://example.com:8080/login")},
        {"CJK host without scheme", "中文.example/登录", QUrl("http://中文.example/登录")},
        {"javascript", "javascript:alert(1)", QUrl()},
        {"javascript in capitals", "JAVASCRIPT:alert(1)", QUrl()},
        {"javascript split by line breaks", "java\r\nscript:alert(1)", QUrl()},
        {"vbscript", "vbscript:msgbox(1)", QUrl()},
        {"file", "file:///etc/passwd", QUrl()},
        {"data", "data:text/html,x", QUrl()},
        {"about", "about:blank", QUrl()},
        {"ftp", "ftp://example.com/", QUrl()},
        {"mailto", "mailto:a@example.com", QUrl()},
        {"absolute path", "/etc/passwd", QUrl()},
        {"http without host", "http://", QUrl()},
        {"empty", "", QUrl()},
        {"blanks only", " \u3000 ", QUrl()},
        // Hosts that QUrl takes and browsers refuse open nothing.
        {"five numeric parts", "http://1.2.3.4.5/", QUrl()},
        {"numeric part above 255", "http://256.1.1.1/", QUrl()},
        {"octal part with the digit 9", "http://1.2.3.09/", QUrl()},
        {"last label numeric but no address", "example.09/login", QUrl()},
        {"last label a bare hex prefix", "foo.0x/", QUrl()},
        {"Punycode that is not Punycode", "http://xn--_/", QUrl()},
        {"Punycode of a character no host may hold", "http://xn--a.com/", QUrl()},
        {"Punycode of plain ASCII", "http://xn--abc-.com/", QUrl()},
        {"joiner between two Latin letters", "a\u200db.com", QUrl()},
        {"right-to-left label with a Latin letter last", "\u05d0a.com", QUrl()},
        {"label starting with a combining mark", "http://\u0301a.com/", QUrl()},
        {"port above 65535", "example.com:65536/", QUrl()},
        {"IPv6 with nine pieces", "http://[1:2:3:4:5:6:7:8:9]/", QUrl()},
        {"IPv6 of a future version", "http://[v1.x]/", QUrl()},
        {"IPv6 with a zone", "http://[fe80::1%25eth0]/", QUrl()},
        {"IPv6 ending in an IPv4 part above 255", "http://[::1.2.3.256]/", QUrl()},
        // And those that both take.
        {"IPv4 written in hex", "http://0x7f.1/", QUrl("http://127.0.0.1/")},
        {"IPv4 as one number", "http://4294967295/", QUrl("http://255.255.255.255/")},
        {"valid Punycode", "http://xn--bcher-kva.de/", QUrl("http://xn--bcher-kva.de/")},
        {"international host without scheme", "b\u00fccher.de/login",
         QUrl("http://xn--bcher-kva.de/login")},
        {"right-to-left host", "\u05d0\u05d1.com", QUrl("http://xn--4dbc.com")},
        {"IPv6 with a port", "http://[::1]:8080/", QUrl("http://[::1]:8080/")},
        {"IPv6 ending in IPv4", "http://[::ffff:127.0.0.1]/", QUrl("http://[::ffff:127.0.0.1]/")},
        {"highest port", "example.com:65535/", QUrl("http://example.com:65535/")},
    };
    for (const auto& row : rows) {
        QTest::newRow(row.tag) << row.address << row.expected;
    }
}

void DetailPageTest::loginLinkTarget()
{
    QFETCH(QString, address);
    QFETCH(QUrl, expected);

    const QUrl target = LoginLinkTarget(address);
    QCOMPARE(target, expected);
    if (!target.isEmpty()) {
        QVERIFY(target.scheme() == u"http" || target.scheme() == u"https");
    }
}

// Addresses made at random from hostile parts: every target that the login link would open
// is one that a browser's parser takes, and it goes into the page as it opens.
void DetailPageTest::generatedAddressesOpenOnlyWhatBrowsersTake()
{
    QRandomGenerator random(20240613);
    int targets = 0;
    for (int i = 0; i < 20'000; ++i) {
        const QString address = HostileWebAddress(random);
        const QUrl target = LoginLinkTarget(address);
        if (target.isEmpty()) {
            continue;
        }
        ++targets;
        const QString encoded = target.toString(QUrl::FullyEncoded);
        QVERIFY2(ReferenceParserTakes(encoded),
                 qPrintable(QStringLiteral("%1 opens %2").arg(address, encoded)));
    }
    // The parts are hostile, not hopeless: a good share of the addresses open.
    QVERIFY(targets > 1000);
}

void DetailPageTest::scriptStringLiteral_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    const struct
    {
        const char* tag;
        QString text;
        QString expected;
    } rows[] = {
        {"empty", "", "\"\""},
        {"quotes and backslashes", "a\"b\\c'd", "\"a\\\"b\\\\c'd\""},
        {"line breaks", "a\r\nb", "\"a\\r\\nb\""},
        {"tab and other controls", "\t\x01", "\"\\u0009\\u0001\""},
        {"line and paragraph separators", "\u2028\u2029", "\"\\u2028\\u2029\""},
        {"script end tag kept", "</script>", "\"</script>\""},
        {"CJK and a pair kept", QString::fromUtf8("中\xF0\x9F\x98\x80"),
         QString::fromUtf8("\"中\xF0\x9F\x98\x80\"")},
        {"lone surrogates escaped", QString(QChar(0xD83D)) + u'x' + QChar(0xDE00),
         "\"\\ud83dx\\ude00\""},
    };
    for (const auto& row : rows) {
        QTest::newRow(row.tag) << row.text << row.expected;
    }
}

void DetailPageTest::scriptStringLiteral()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    QCOMPARE(ScriptStringLiteral(text), expected);
}

QTEST_MAIN(DetailPageTest)
#include "tst_detailpage.moc"
