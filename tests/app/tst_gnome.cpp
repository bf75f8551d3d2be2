// The real program on GNOME's Wayland desktop (mutter, started by the test inside its private X
// server), as a new user starts it there: through XWayland, where its windows behave as
// designed: centred, the add/modify window modal over its owner, and 置顶 keeping the main
// window above the others.

#include "MutterCompositor.h"
#include "XServer.h"
#include "XWindowInfo.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kMainCaption = QStringLiteral("栗墨帐号备忘录");
const QString kEditCaption = QStringLiteral("添加/修改");
const QString kAbove = QStringLiteral("_NET_WM_STATE_ABOVE");
constexpr int kStartTimeoutMs = 60000; // the web engine's first start can be slow
constexpr int kWindowTimeoutMs = 10000;
// A pixel either way, for a window of odd size.
constexpr int kCentreAllowance = 1;

QPoint Middle(const QRect& rect)
{
    return QPoint(rect.left() + rect.width() / 2, rect.top() + rect.height() / 2);
}

bool IsCentredOn(const QRect& window, const QRect& screen)
{
    const QPoint offset = Middle(window) - Middle(screen);
    return !window.isEmpty() && qAbs(offset.x()) <= kCentreAllowance &&
           qAbs(offset.y()) <= kCentreAllowance;
}

QString Describe(const QRect& rect)
{
    return QStringLiteral("%1,%2 %3x%4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

} // namespace

class GnomeTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void throughXCentredModalAndOnTop();

private:
    // The id of the program's visible X window with exactly this caption, or empty.
    QString findWindow(const QProcess& memo, const QString& caption) const;
    QRect frameOf(const QString& window) const;
    QStringList statesOf(const QString& window) const;

    XServer m_x;
    MutterCompositor m_desktop;
};

void GnomeTest::initTestCase()
{
    QVERIFY2(m_x.start(QSize(1280, 800)), qPrintable(m_x.error()));
    QVERIFY2(m_desktop.start(m_x, QSize(1024, 768)), qPrintable(m_desktop.error()));
}

QString GnomeTest::findWindow(const QProcess& memo, const QString& caption) const
{
    const QStringList windows =
        m_desktop
            .xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                      QStringLiteral("--pid"), QString::number(memo.processId())})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& window : windows) {
        if (m_desktop.xdotool({QStringLiteral("getwindowname"), window}) == caption) {
            return window;
        }
    }
    return QString();
}

QRect GnomeTest::frameOf(const QString& window) const
{
    return ReadXWindowShown(m_desktop.xServer(), window.toUInt()).frame;
}

QStringList GnomeTest::statesOf(const QString& window) const
{
    return ReadXWindowShown(m_desktop.xServer(), window.toUInt()).states;
}

void GnomeTest::throughXCentredModalAndOnTop()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = dir.filePath(QStringLiteral("account-memo"));
    QVERIFY(QFile::copy(QStringLiteral(MEMO_EXECUTABLE), program));

    QProcess memo;
    const auto cleanUp = qScopeGuard([&] { m_x.stopAfterTest(memo, QStringLiteral("app_gnome")); });
    memo.setProcessEnvironment(m_desktop.environment());
    memo.setProcessChannelMode(QProcess::MergedChannels);
    memo.setWorkingDirectory(QDir::rootPath());
    memo.start(program, {});
    QVERIFY(memo.waitForStarted());

    // Its main window is an X window of XWayland's, centred on the screen.
    QString main;
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (memo.state() == QProcess::Running && (main = findWindow(memo, kMainCaption)).isEmpty() &&
           !deadline.hasExpired()) {
        memo.waitForFinished(50);
    }
    QVERIFY2(!main.isEmpty(), memo.readAll().right(2000).constData());
    const QRect screen(QPoint(0, 0), m_desktop.outputSize());
    // Once the window manager has framed it, the program centres it with its frame.
    QTRY_VERIFY2_WITH_TIMEOUT(IsCentredOn(frameOf(main), screen),
                              qPrintable(Describe(frameOf(main))), kWindowTimeoutMs);

    // Ctrl+N, once the main window has the keyboard: the add/modify window, modal, belonging to
    // the main window, and centred over it.
    QTRY_COMPARE_WITH_TIMEOUT(m_desktop.xdotool({QStringLiteral("getwindowfocus")}), main,
                              kWindowTimeoutMs);
    QVERIFY(m_desktop.pressKey(QStringLiteral("ctrl+n")));
    QString edit;
    QTRY_VERIFY_WITH_TIMEOUT(!(edit = findWindow(memo, kEditCaption)).isEmpty(), kWindowTimeoutMs);
    QCOMPARE(ReadXWindowRequests(m_desktop.xServer(), edit.toUInt()).transientFor, main.toUInt());
    QTRY_VERIFY_WITH_TIMEOUT(statesOf(edit).contains(QStringLiteral("_NET_WM_STATE_MODAL")),
                             kWindowTimeoutMs);
    QTRY_VERIFY2_WITH_TIMEOUT(IsCentredOn(frameOf(edit), screen),
                              qPrintable(Describe(frameOf(edit))), kWindowTimeoutMs);
    QVERIFY(frameOf(main).contains(Middle(frameOf(edit))));
    // It has the keyboard: Esc closes it, and the keyboard goes back to the main window.
    QTRY_COMPARE_WITH_TIMEOUT(m_desktop.xdotool({QStringLiteral("getwindowfocus")}), edit,
                              kWindowTimeoutMs);
    QVERIFY(m_desktop.pressKey(QStringLiteral("Escape")));
    QTRY_VERIFY_WITH_TIMEOUT(findWindow(memo, kEditCaption).isEmpty(), kWindowTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_desktop.xdotool({QStringLiteral("getwindowfocus")}), main,
                              kWindowTimeoutMs);

    // Ctrl+T: 置顶 keeps the main window above the others, and again lets it go.
    QVERIFY(!statesOf(main).contains(kAbove));
    QVERIFY(m_desktop.pressKey(QStringLiteral("ctrl+t")));
    QTRY_VERIFY_WITH_TIMEOUT(statesOf(main).contains(kAbove), kWindowTimeoutMs);
    QVERIFY(m_desktop.pressKey(QStringLiteral("ctrl+t")));
    QTRY_VERIFY_WITH_TIMEOUT(!statesOf(main).contains(kAbove), kWindowTimeoutMs);

    // Esc ends the program.
    QVERIFY(m_desktop.pressKey(QStringLiteral("Escape")));
    QVERIFY(memo.waitForFinished(30000));
    QCOMPARE(memo.exitStatus(), QProcess::NormalExit);
    QCOMPARE(memo.exitCode(), 0);
    // Nothing was said about Qt's platform plugins.
    const QByteArray said = memo.readAll();
    QVERIFY2(!said.contains("qt.qpa") && !said.contains("platform plugin"), said.constData());
}

QTEST_GUILESS_MAIN(GnomeTest)
#include "tst_gnome.moc"
