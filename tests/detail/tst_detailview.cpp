#include "detail/DetailView.h"
#include "PageProbe.h"
#include "SampleAccount.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <memory>

#include <csignal>
#include <sys/types.h>

// Catches every address that the program hands to the system's browser.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }
};

class DetailViewTest : public QObject
{
    Q_OBJECT

public:
    static void initMain() { QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void viewIsSetUp();
    void blankPageForEmptyRecord();
    void showsValuesAsTyped_data();
    void showsValuesAsTyped();
    void copyLinksCopyExactValues_data();
    void copyLinksCopyExactValues();
    void scriptInValuesDoesNotRun();
    void hugeRemarkShowsWhole();
    void loginLinkOpensOnlyWebAddresses_data();
    void loginLinkOpensOnlyWebAddresses();
    void nothingNavigatesTheViewAway();
    void rightClickShowsNoMenu();
    void lastCallWinsBeforeTheViewHasLoaded();
    void pageMadeBeforeItsView();
    void pageComesBackAfterTheViewIsReloaded();
    void pageComesBackAfterTheRendererDies();

private:
    std::unique_ptr<QWidget> m_window;
    QWebEngineView* m_view = nullptr;
    UrlCatcher m_catcher;
};

namespace {

const QStringList kSchemes = {"http", "https", "file", "javascript", "data", "about", "ftp"};

// The account page's links in document order: login, user name, password, e-mail, mobile.
enum Link { LoginLink, UserNameLink, PasswordLink, MailLink, MobileLink };

// What the document holds for a typed value: the HTML parser turns CR LF and lone CR into LF
// on the way in, and a value of blanks only shows as one no-break space.
QString AsShown(const QString& value)
{
    if (TrimBlanks(value).isEmpty()) {
        return QStringLiteral("\u00a0");
    }
    QString text = value;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

QStringList ShownFields(const AccountRecord& r)
{
    return {AsShown(r.WebSite),    AsShown(r.LoginURL), AsShown(r.UserName),
            AsShown(r.UserPasswd), AsShown(r.UserMail), AsShown(r.UserMobile),
            AsShown(r.Protection), AsShown(r.Remark)};
}

bool Show(QWebEngineView* view, const AccountRecord& record)
{
    ShowAccountDetails(view, record);
    return WaitUntilShown(view);
}

AccountRecord Sample()
{
    return MakeAccount(QStringLiteral("示例网站"), QStringLiteral("alice"));
}

} // namespace

void DetailViewTest::initTestCase()
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(480, 400);
    m_view = CreateDetailView(m_window.get());
    QVERIFY(m_view != nullptr);
    m_view->setGeometry(0, 0, 480, 400);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Nothing may reach a real browser from a test.
    for (const QString& scheme : kSchemes) {
        QDesktopServices::setUrlHandler(scheme, &m_catcher, "open");
    }
}

void DetailViewTest::cleanupTestCase()
{
    for (const QString& scheme : kSchemes) {
        QDesktopServices::unsetUrlHandler(scheme);
    }
    m_window.reset();
}

void DetailViewTest::viewIsSetUp()
{
    QCOMPARE(m_view->objectName(), QStringLiteral("DetailView"));
    QVERIFY(!m_view->accessibleName().isEmpty());
    QCOMPARE(m_view->contextMenuPolicy(), Qt::NoContextMenu);
    // Passwords are shown in the page: nothing of it may be kept on disk.
    QVERIFY(m_view->page()->profile()->isOffTheRecord());
}

void DetailViewTest::blankPageForEmptyRecord()
{
    QVERIFY(Show(m_view, Sample()));
    QVERIFY(Show(m_view, AccountRecord()));
    QCOMPARE(ShownValues(m_view), QStringList());
    QCOMPARE(RunScript(m_view, QStringLiteral("document.title")), QStringLiteral("UserAccount"));
    QCOMPARE(DocumentText(m_view), QString());
}

void DetailViewTest::showsValuesAsTyped_data()
{
    QTest::addColumn<AccountRecord>("record");

    QTest::newRow("plain account") << Sample();

    AccountRecord markup = Sample();
    markup.WebSite = QStringLiteral("<b>bold</b> &amp; &nbsp;");
    markup.UserName = QStringLiteral("</script><script>x</script>");
    markup.UserPasswd = QStringLiteral("'\"\\");
    markup.UserMail = QStringLiteral("a'b\"c\\d@example.com");
    markup.UserMobile = QStringLiteral("<!-- -->");
    markup.Protection = QStringLiteral("</td></tr></table>after");
    markup.Remark = QStringLiteral("<textarea>open");
    QTest::newRow("markup and quotes") << markup;

    AccountRecord placeholders = Sample();
    placeholders.WebSite = QStringLiteral("{$UserPasswd}");
    placeholders.UserName = QStringLiteral("{$Remark}$1$&");
    placeholders.Remark = QStringLiteral("{$WebSite}{$remark}");
    QTest::newRow("placeholder texts") << placeholders;

    AccountRecord white = Sample();
    white.WebSite = QStringLiteral("  spaced\u3000out  ");
    white.UserName = QStringLiteral("\t");
    white.UserPasswd = QStringLiteral(" \u3000 ");
    white.Protection = QStringLiteral("line 1\r\nline 2\n\tindented\rend");
    white.Remark = QStringLiteral("\r\n\r\n");
    QTest::newRow("blanks, tabs and line breaks") << white;

    AccountRecord wide = Sample();
    wide.WebSite = QString::fromUtf8("网站\xF0\x9F\x94\x91");
    wide.UserName = QString::fromUtf8("张三\xF0\x9F\x98\x80");
    wide.UserPasswd = QStringLiteral("a\u2028b\u2029c");
    wide.LoginURL = QStringLiteral("javascript:alert('x')");
    QTest::newRow("CJK, emoji, separators, script address") << wide;
}

void DetailViewTest::showsValuesAsTyped()
{
    QFETCH(AccountRecord, record);

    QVERIFY(Show(m_view, record));
    QCOMPARE(ShownValues(m_view), ShownFields(record));
    // The login tooltip is the caption, a line break and the address.
    QCOMPARE(RunScript(m_view, QStringLiteral("document.links[0].getAttribute('title')")),
             QStringLiteral("点击访问\r\n") + AsShown(record.LoginURL));
    // The page's own structure is intact: eight rows, one script, five links.
    QCOMPARE(RunScript(m_view, QStringLiteral("[document.querySelectorAll('tr').length,"
                                              " document.scripts.length,"
                                              " document.links.length].join()")),
             QStringLiteral("8,1,5"));
}

void DetailViewTest::copyLinksCopyExactValues_data()
{
    QTest::addColumn<QString>("value");

    QTest::newRow("apostrophe") << QStringLiteral("it's");
    QTest::newRow("apostrophe ending the argument") << QStringLiteral("');window.x=1;('");
    QTest::newRow("double quotes") << QStringLiteral("say \"hi\"");
    QTest::newRow("backslashes") << QStringLiteral("C:\\dir\\");
    QTest::newRow("script end tag") << QStringLiteral("</script><b>x</b>");
    QTest::newRow("character references") << QStringLiteral("&amp; &#39; &nbsp;");
    QTest::newRow("line breaks") << QStringLiteral("one\r\ntwo\nthree\r");
    QTest::newRow("separators and tab") << QStringLiteral("a\u2028b\u2029c\td");
    QTest::newRow("placeholder texts") << QStringLiteral("{$UserPasswd}{$remark}$1");
    QTest::newRow("CJK and emoji") << QString::fromUtf8("密码\u3000中文\xF0\x9F\x98\x80");
    QTest::newRow("surrounding blanks") << QStringLiteral("  padded\u3000");
}

void DetailViewTest::copyLinksCopyExactValues()
{
    QFETCH(QString, value);

    AccountRecord record = Sample();
    record.UserName = value + QStringLiteral("N");
    record.UserPasswd = value + QStringLiteral("P");
    record.UserMail = value + QStringLiteral("M");
    record.UserMobile = value + QStringLiteral("T");
    QVERIFY(Show(m_view, record));

    const QList<std::pair<Link, QString>> links = {{UserNameLink, record.UserName},
                                                   {PasswordLink, record.UserPasswd},
                                                   {MailLink, record.UserMail},
                                                   {MobileLink, record.UserMobile}};
    QClipboard* clipboard = QGuiApplication::clipboard();
    for (const auto& [link, expected] : links) {
        clipboard->setText(QStringLiteral("nothing copied yet"));
        QCOMPARE(RunScript(m_view,
                           QStringLiteral("document.links[%1].click(); 'clicked'").arg(int(link))),
                 QStringLiteral("clicked"));
        QTRY_COMPARE(clipboard->text(), expected);
        const QMimeData* data = clipboard->mimeData();
        QVERIFY(data != nullptr);
        if (link == PasswordLink) {
            QCOMPARE(data->data(QStringLiteral("x-kde-passwordManagerHint")),
                     QByteArrayLiteral("secret"));
        } else {
            QVERIFY(!data->hasFormat(QStringLiteral("x-kde-passwordManagerHint")));
        }
    }
    // The apostrophe row's script text never ran, and no click navigated anywhere.
    QCOMPARE(RunScript(m_view, QStringLiteral("String(typeof window.x)")),
             QStringLiteral("undefined"));
    QCOMPARE(RunScript(m_view, QStringLiteral("location.href")), QStringLiteral("about:blank"));
}

void DetailViewTest::scriptInValuesDoesNotRun()
{
    AccountRecord record = Sample();
    record.WebSite = QStringLiteral("<svg onload=\"window.ranSvg=1\"></svg>");
    record.UserName = QStringLiteral("');window.ranCopy=1;('");
    record.Protection = QStringLiteral("<script>window.ranScript=1</script>");
    record.Remark = QStringLiteral("<img src=x onerror=\"window.ranImage=1\">");
    record.LoginURL = QStringLiteral("javascript:window.ranLink=1");
    QVERIFY(Show(m_view, record));

    QCOMPARE(
        RunScript(m_view,
                  QStringLiteral("document.links[%1].click(); 'clicked'").arg(int(UserNameLink))),
        QStringLiteral("clicked"));
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), record.UserName);
    // Give a failing image load its chance to fire the handler.
    QTest::qWait(200);
    QCOMPARE(RunScript(m_view, QStringLiteral("[typeof window.ranSvg, typeof window.ranCopy,"
                                              " typeof window.ranScript, typeof window.ranImage,"
                                              " document.images.length].join()")),
             QStringLiteral("undefined,undefined,undefined,undefined,0"));
    QCOMPARE(RunScript(m_view, QStringLiteral("document.links[0].protocol")),
             QStringLiteral("about:"));
    QCOMPARE(ShownValues(m_view), ShownFields(record));
}

void DetailViewTest::hugeRemarkShowsWhole()
{
    // More than 5 MB of text however it is counted; setHtml would silently drop such a page.
    // Long runs without white space: the engine's parser is slow on many short runs of text.
    QString line(4095, u'x');
    for (qsizetype i = 0; i < line.size(); i += 16) {
        line[i] = QChar(char16_t(u'0' + (i / 16) % 10));
    }
    line += u'\n';
    QString remark = QStringLiteral("开头 <start> &amp;\n");
    remark.reserve(5 * 1024 * 1024 + 2 * line.size());
    while (remark.size() < 5 * 1024 * 1024) {
        remark += line;
    }
    remark += QStringLiteral("结尾 <end>");
    AccountRecord record = Sample();
    record.Remark = remark;

    // A view of its own that is never put on screen: the document gets the page just the same,
    // and the engine does not spend seconds laying out five megabytes for nobody.
    QWidget window;
    QWebEngineView* view = CreateDetailView(&window);
    ShowAccountDetails(view, record);
    QVERIFY(WaitUntilShown(view, 60000));

    const QString probe =
        QStringLiteral("(function () { var rows = document.querySelectorAll('tr');"
                       " var text = rows[7].cells[1].textContent;"
                       " return [text.length, text.slice(0, 40), text.slice(-40)]; })()");
    const QVariantList shown = EvaluateScript(view, probe, 60000).toList();
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown[0].toLongLong(), qint64(remark.size()));
    QCOMPARE(shown[1].toString(), remark.left(40));
    QCOMPARE(shown[2].toString(), remark.right(40));
    const QString others =
        QStringLiteral("(function () { var rows = document.querySelectorAll('tr'), values = [];"
                       " for (var i = 0; i < 7; ++i) values.push(rows[i].cells[1].textContent);"
                       " return values; })()");
    QCOMPARE(EvaluateScript(view, others).toStringList(), ShownFields(record).mid(0, 7));
}

void DetailViewTest::loginLinkOpensOnlyWebAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QUrl>("opened");

    const struct
    {
        const char* tag;
        QString address;
        QUrl opened;
    } rows[] = {
        {"http", "http://example.com/login", QUrl("http://example.com/login")},
        {"https", "https://example.com/login?a=1&b=2", QUrl("https://example.com/login?a=1&b=2")},
        {"no scheme opens as http", "www.example.com/login", QUrl("http://www.example.com/login")},
        {"javascript", "javascript:window.ranLink=1", QUrl()},
        {"file", "file:///etc/passwd", QUrl()},
        {"data", "data:text/html,<b>x</b>", QUrl()},
        {"about", "about:blank", QUrl()},
    };
    for (const auto& row : rows) {
        QTest::newRow(row.tag) << row.address << row.opened;
    }
}

void DetailViewTest::loginLinkOpensOnlyWebAddresses()
{
    QFETCH(QString, address);
    QFETCH(QUrl, opened);

    AccountRecord record = Sample();
    record.LoginURL = address;
    QVERIFY(Show(m_view, record));
    m_catcher.urls.clear();

    // A real click of the mouse, as a person makes it: the engine opens a new window for a
    // target "_blank" link only on a user's gesture.
    const QVariantList point =
        EvaluateScript(m_view, QStringLiteral("(function () { var r = document.links[0]"
                                              ".getBoundingClientRect();"
                                              " return [r.left + Math.min(r.width / 2, 20),"
                                              " r.top + r.height / 2]; })()"))
            .toList();
    QCOMPARE(point.size(), 2);
    QWidget* target = m_view->focusProxy() ? m_view->focusProxy() : m_view;
    QTest::mouseClick(target, Qt::LeftButton, {},
                      QPoint(int(point[0].toDouble()), int(point[1].toDouble())));

    if (opened.isEmpty()) {
        // Give a wrong opening the time it would need to show up.
        QTest::qWait(300);
        QCOMPARE(m_catcher.urls, QList<QUrl>());
    } else {
        QTRY_COMPARE(m_catcher.urls, QList<QUrl>{opened});
    }
    QCOMPARE(RunScript(m_view, QStringLiteral("String(typeof window.ranLink)")),
             QStringLiteral("undefined"));
    QCOMPARE(RunScript(m_view, QStringLiteral("location.href")), QStringLiteral("about:blank"));
    QCOMPARE(ShownValues(m_view), ShownFields(record));
}

void DetailViewTest::nothingNavigatesTheViewAway()
{
    const AccountRecord record = Sample();
    QVERIFY(Show(m_view, record));

    RunScript(m_view, QStringLiteral("location.href = 'https://example.com/'; 'tried'"));
    RunScript(m_view, QStringLiteral("location.href = 'file:///etc/passwd'; 'tried'"));
    m_view->setUrl(QUrl(QStringLiteral("https://example.com/")));
    QTest::qWait(300);
    QCOMPARE(RunScript(m_view, QStringLiteral("location.href")), QStringLiteral("about:blank"));
    QCOMPARE(ShownValues(m_view), ShownFields(record));
    QVERIFY(IsDetailPageShown(m_view));
}

void DetailViewTest::rightClickShowsNoMenu()
{
    // The page cancels the context menu itself; the view shows none of its own either, so
    // take the page's handler away to see the view's part.
    QVERIFY(Show(m_view, Sample()));
    QCOMPARE(RunScript(m_view, QStringLiteral("document.body.oncontextmenu = null; 'removed'")),
             QStringLiteral("removed"));
    QWidget* target = m_view->focusProxy() ? m_view->focusProxy() : m_view;
    for (const QPoint& point : {QPoint(100, 20), QPoint(240, 390)}) {
        QTest::mouseClick(target, Qt::RightButton, {}, point);
        QTest::qWait(200);
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
    }
}

void DetailViewTest::lastCallWinsBeforeTheViewHasLoaded()
{
    QWidget window;
    QWebEngineView* view = CreateDetailView(&window);
    AccountRecord first = Sample();
    first.UserName = QStringLiteral("first");
    AccountRecord last = Sample();
    last.UserName = QStringLiteral("last");
    // Straight after creation, before the blank document has loaded, and with the view pointed
    // at about:blank once more, as the main window does when it sets itself up.
    view->setUrl(QUrl(QStringLiteral("about:blank")));
    ShowAccountDetails(view, first);
    ShowAccountDetails(view, last);
    window.show();
    QVERIFY(WaitUntilShown(view, 30000));
    QCOMPARE(ShownValues(view), ShownFields(last));

    // Many calls in a row after loading: the last one shows.
    for (int i = 0; i < 20; ++i) {
        AccountRecord r = Sample();
        r.UserName = QString::number(i);
        ShowAccountDetails(view, r);
    }
    QVERIFY(WaitUntilShown(view));
    QCOMPARE(ShownValues(view).value(2), QStringLiteral("19"));

    RunScript(view, QStringLiteral("document.links[1].click(); 'clicked'"));
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("19"));
}

void DetailViewTest::pageMadeBeforeItsView()
{
    // The page loads and takes pages on its own; the view made for it later shows the last
    // one, with working copy links, and owns the page from then on.
    QWidget window;
    QWebEnginePage* page = CreateDetailPage(&window);
    QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
    ShowAccountDetails(page, AccountRecord());
    QVERIFY(loaded.wait(30000));
    const AccountRecord record = Sample();
    ShowAccountDetails(page, record);

    QWebEngineView* view = CreateDetailView(&window, page);
    QCOMPARE(view->page(), page);
    QCOMPARE(page->parent(), view);
    window.show();
    QVERIFY(WaitUntilShown(view));
    QCOMPARE(ShownValues(view), ShownFields(record));
    RunScript(view, QStringLiteral("document.links[%1].click(); 'clicked'").arg(UserNameLink));
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), record.UserName);
}

void DetailViewTest::pageComesBackAfterTheViewIsReloaded()
{
    // Pointing the view at the blank document again (as the main window may do) keeps the
    // latest page on show, with working copy links.
    const AccountRecord record = Sample();
    QVERIFY(Show(m_view, record));
    QSignalSpy loaded(m_view->page(), &QWebEnginePage::loadFinished);
    m_view->setUrl(QUrl(QStringLiteral("about:blank")));
    QVERIFY(loaded.wait());
    QVERIFY(WaitUntilShown(m_view));
    QCOMPARE(ShownValues(m_view), ShownFields(record));
    RunScript(m_view, QStringLiteral("document.links[%1].click(); 'clicked'").arg(PasswordLink));
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), record.UserPasswd);
}

void DetailViewTest::pageComesBackAfterTheRendererDies()
{
    const AccountRecord record = Sample();
    QVERIFY(Show(m_view, record));
    const qint64 pid = m_view->page()->renderProcessPid();
    QVERIFY(pid > 0);
    QSignalSpy terminated(m_view->page(), &QWebEnginePage::renderProcessTerminated);
    QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    QVERIFY(terminated.wait());
    QVERIFY(WaitUntilShown(m_view));
    QVERIFY(m_view->page()->renderProcessPid() != pid);
    QCOMPARE(ShownValues(m_view), ShownFields(record));
    RunScript(m_view, QStringLiteral("document.links[%1].click(); 'clicked'").arg(MailLink));
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), record.UserMail);
}

QTEST_MAIN(DetailViewTest)
#include "tst_detailview.moc"
