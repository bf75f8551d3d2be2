// The real program on a Wayland desktop with XWayland (weston, started by the test inside its
// private X server): by default it shows its windows through X, centred, the add/modify window
// modal over its owner; forced onto Wayland itself it works all the same, but for staying on
// top, which it does not offer there.

#include "AccessibilityTree.h"
#include "DataFileWriter.h"
#include "WaylandCompositor.h"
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
constexpr int kStartTimeoutMs = 60000; // the web engine's first start can be slow
constexpr int kWindowTimeoutMs = 10000;
// Long enough for a click to pass the keyboard from one X window to another.
constexpr int kHandOverMs = 3000;

// The program's windows open centred on the screen. Before a window manager has framed a window
// the program cannot know the frame, so through XWayland it centres its client area and weston
// puts the frame's corner where it asked: the frame's middle then lies off the screen's by half
// the frame's own size, a few pixels across and half the title bar down.
constexpr int kFrameAllowance = 24;

QPoint Middle(const QRect& rect)
{
    return QPoint(rect.left() + rect.width() / 2, rect.top() + rect.height() / 2);
}

bool IsCentredOn(const QRect& window, const QRect& screen, int allowance)
{
    const QPoint offset = Middle(window) - Middle(screen);
    return qAbs(offset.x()) <= allowance && qAbs(offset.y()) <= allowance;
}

QString Describe(const QRect& rect)
{
    return QStringLiteral("%1,%2 %3x%4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

// A point of the main window's panes (`main` is its place as shown, its frame's shadow
// included) that `outside` does not cover, clear of the toolbar and the status bar, where a
// click would press something; a null point when there is none.
QPoint UncoveredPoint(const QRect& main, const QRect& outside)
{
    const QRect safe = main.adjusted(60, 120, -60, -64);
    for (const QPoint point :
         {safe.topLeft(), safe.topRight(), safe.bottomLeft(), safe.bottomRight()}) {
        if (!outside.contains(point)) {
            return point;
        }
    }
    return QPoint();
}

} // namespace

class WaylandTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void byDefaultThroughXCentredAndModal();
    void forcedOntoWaylandWorksButDoesNotStayOnTop();

private:
    // Copies the program into a folder of its own, where it keeps its data file.
    QString copyProgram(const QTemporaryDir& dir);
    // Waits for the program's main window on the desktop.
    ShownWindow waitForMainWindow(QProcess& memo);
    // What the screen showed and what the program said, when a test has failed.

    XServer m_x;
    WaylandCompositor m_desktop;
};

void WaylandTest::initTestCase()
{
    QVERIFY2(m_x.start(QSize(1280, 800)), qPrintable(m_x.error()));
    QVERIFY2(m_desktop.start(m_x, QSize(1024, 768)), qPrintable(m_desktop.error()));
}

void WaylandTest::init()
{
    // A window closes on the desktop a moment after its program has ended.
    QTRY_VERIFY_WITH_TIMEOUT(m_desktop.windows().isEmpty(), kWindowTimeoutMs);
}

QString WaylandTest::copyProgram(const QTemporaryDir& dir)
{
    const QString program = dir.filePath(QStringLiteral("account-memo"));
    return QFile::copy(QStringLiteral(MEMO_EXECUTABLE), program) ? program : QString();
}

ShownWindow WaylandTest::waitForMainWindow(QProcess& memo)
{
    ShownWindow main;
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (memo.state() == QProcess::Running &&
           (main = m_desktop.findWindow(kMainCaption)).title.isEmpty() && !deadline.hasExpired()) {
        memo.waitForFinished(50);
    }
    return main;
}

void WaylandTest::byDefaultThroughXCentredAndModal()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = copyProgram(dir);
    QVERIFY(!program.isEmpty());

    QProcess memo;
    const auto cleanUp =
        qScopeGuard([&] { m_x.stopAfterTest(memo, QStringLiteral("app_wayland_default")); });
    memo.setProcessEnvironment(m_desktop.environment());
    memo.setProcessChannelMode(QProcess::MergedChannels);
    memo.setWorkingDirectory(QDir::rootPath());
    memo.start(program, {});
    QVERIFY(memo.waitForStarted());
    const ShownWindow main = waitForMainWindow(memo);
    QVERIFY2(!main.title.isEmpty(), memo.readAll().right(2000).constData());

    // Through X: an X window of XWayland's, not a Wayland client's own.
    QVERIFY(!main.native);
    const QString mainId =
        m_desktop
            .xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                      QStringLiteral("--pid"), QString::number(memo.processId())})
            .section(QLatin1Char('\n'), 0, 0);
    QVERIFY2(!mainId.isEmpty(), "the program has no window on XWayland's X server");

    // Centred on the screen, as asked.
    const QRect screen(QPoint(0, 0), m_desktop.outputSize());
    const XWindowRequests mainAsked =
        ReadXWindowRequests({m_desktop.xDisplay(), {}}, mainId.toUInt());
    QVERIFY(mainAsked.read);
    QVERIFY2(IsCentredOn(mainAsked.place, screen, 1), qPrintable(Describe(mainAsked.place)));
    QVERIFY2(IsCentredOn(main.place, screen, kFrameAllowance), qPrintable(Describe(main.place)));

    // Ctrl+N, once the main window has the keyboard: the add/modify window, over the main
    // window and modal.
    QTRY_COMPARE_WITH_TIMEOUT(m_desktop.xdotool({QStringLiteral("getwindowfocus")}), mainId,
                              kWindowTimeoutMs);
    QVERIFY(m_desktop.pressKey(QStringLiteral("ctrl+n")));
    ShownWindow edit;
    QTRY_VERIFY_WITH_TIMEOUT(!(edit = m_desktop.findWindow(kEditCaption)).title.isEmpty(),
                             kWindowTimeoutMs);
    QVERIFY(!edit.native);
    QCOMPARE(m_desktop.windows().value(0).title, kEditCaption);
    QString editId;
    for (const QString& id :
         m_desktop
             .xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                       QStringLiteral("--pid"), QString::number(memo.processId())})
             .split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (m_desktop.xdotool({QStringLiteral("getwindowname"), id}) == kEditCaption) {
            editId = id;
        }
    }
    QVERIFY(!editId.isEmpty());
    // It belongs to the main window and asks to be centred on the screen, which is over the
    // main window. A desktop such as GNOME's or KDE's puts it there and keeps it above its
    // owner; weston places a dialog of X's where it likes.
    const XWindowRequests editAsked =
        ReadXWindowRequests({m_desktop.xDisplay(), {}}, editId.toUInt());
    QVERIFY(editAsked.read);
    QCOMPARE(editAsked.transientFor, mainId.toUInt());
    QVERIFY2(IsCentredOn(editAsked.place, screen, 1), qPrintable(Describe(editAsked.place)));

    // The main window takes no input meanwhile: clicked and given Esc, which would end the
    // program there, it hands the keyboard on to the add/modify window, which Esc closes. (Had
    // Esc come before the hand-over, the main window would have dropped it.)
    const QPoint onMain = UncoveredPoint(main.place, edit.place);
    QVERIFY2(!onMain.isNull(), qPrintable(QStringLiteral("the add/modify window at %1 covers the "
                                                         "main window at %2")
                                              .arg(Describe(edit.place), Describe(main.place))));
    QVERIFY(m_desktop.click(onMain));
    QVERIFY(m_desktop.pressKey(QStringLiteral("Escape")));
    const auto editClosed = [&] { return m_desktop.findWindow(kEditCaption).title.isEmpty(); };
    // The wait ends either way: it gives whichever window took the Esc its time to act on it.
    (void)QTest::qWaitFor([&] { return editClosed() || memo.state() != QProcess::Running; },
                          kHandOverMs);
    QCOMPARE(memo.state(), QProcess::Running);
    QVERIFY(!m_desktop.findWindow(kMainCaption).title.isEmpty());
    if (!editClosed()) {
        QVERIFY(m_desktop.pressKey(QStringLiteral("Escape")));
        QTRY_VERIFY_WITH_TIMEOUT(editClosed(), kWindowTimeoutMs);
    }

    // The keyboard goes back to the main window, as weston gives it to the next window; Esc
    // there ends the program.
    QTRY_COMPARE_WITH_TIMEOUT(m_desktop.xdotool({QStringLiteral("getwindowfocus")}), mainId,
                              kWindowTimeoutMs);
    QVERIFY(m_desktop.pressKey(QStringLiteral("Escape")));
    QVERIFY(memo.waitForFinished(30000));
    QCOMPARE(memo.exitStatus(), QProcess::NormalExit);
    QCOMPARE(memo.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(m_desktop.findWindow(kMainCaption).title.isEmpty(), kWindowTimeoutMs);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("AccountData.dat"))));
    // Nothing was said about Qt's platform plugins.
    const QByteArray said = memo.readAll();
    QVERIFY2(!said.contains("qt.qpa") && !said.contains("platform plugin"), said.constData());
}

void WaylandTest::forcedOntoWaylandWorksButDoesNotStayOnTop()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = copyProgram(dir);
    QVERIFY(!program.isEmpty());
    const QString dataFile = dir.filePath(QStringLiteral("AccountData.dat"));
    // Its password is "pw-alice", its login address "https://example.com".
    QVERIFY(WriteDataFile(dataFile, QList<ListedAccount>{{0, QStringLiteral("example.com"),
                                                          QStringLiteral("alice"), QString()}}));
    QFile file(dataFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    // On Wayland itself, and read through the accessibility bus as a screen reader reads it.
    QProcessEnvironment environment = m_desktop.environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    for (const char* name : {"AT_SPI_BUS_ADDRESS", "QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"}) {
        environment.remove(QString::fromLatin1(name));
    }
    QProcess memo;
    const auto cleanUp =
        qScopeGuard([&] { m_x.stopAfterTest(memo, QStringLiteral("app_wayland_native")); });
    memo.setProcessEnvironment(environment);
    memo.setProcessChannelMode(QProcess::MergedChannels);
    memo.setWorkingDirectory(QDir::rootPath());
    memo.start(program, {});
    QVERIFY(memo.waitForStarted());
    const ShownWindow main = waitForMainWindow(memo);
    QVERIFY2(!main.title.isEmpty(), memo.readAll().right(2000).constData());
    // A Wayland window of the program's own.
    QVERIFY(main.native);
    QCOMPARE(main.pid, memo.processId());

    AccessibilityTree tree(m_desktop.sessionBus());
    QVERIFY2(tree.isConnected(), qPrintable(tree.error()));
    AccessibleObject window;
    QTRY_VERIFY_WITH_TIMEOUT(!(window = tree.find(tree.application(memo.processId()),
                                                  QStringLiteral("frame"), kMainCaption))
                                  .isNull(),
                             kWindowTimeoutMs);

    // 置顶 is greyed, and says why; its neighbours are not.
    const AccessibleObject stayOnTop = tree.find(window, QString(), QStringLiteral("置顶"));
    QVERIFY(!stayOnTop.isNull());
    QVERIFY(!tree.hasState(stayOnTop, AccessibleState::Enabled));
    QVERIFY(!tree.hasState(stayOnTop, AccessibleState::Sensitive));
    QCOMPARE(tree.description(stayOnTop), QStringLiteral("Wayland 桌面不允许程序自行置顶"));
    const AccessibleObject add =
        tree.find(window, QStringLiteral("push button"), QStringLiteral("添加"));
    QVERIFY(!add.isNull());
    QVERIFY(tree.hasState(add, AccessibleState::Enabled));

    // Down in the list, once the window has the keyboard, selects the account, and the detail
    // page shows it with its links.
    QTRY_VERIFY_WITH_TIMEOUT(tree.hasState(window, AccessibleState::Active), kWindowTimeoutMs);
    QVERIFY(m_desktop.pressKey(QStringLiteral("Down")));
    const auto link = [&](const QString& name) {
        return tree.find(window, QStringLiteral("link"), name);
    };
    AccessibleObject userName;
    QTRY_VERIFY_WITH_TIMEOUT(!(userName = link(QStringLiteral("alice"))).isNull(),
                             kWindowTimeoutMs);
    QCOMPARE(tree.description(userName), QStringLiteral("点击复制"));
    QVERIFY(!link(QStringLiteral("pw-alice")).isNull());

    // Tab goes from the list to the login address, then to the user name; Enter copies it to
    // the clipboard.
    const AccessibleObject loginAddress = link(QStringLiteral("https://example.com"));
    QVERIFY(!loginAddress.isNull());
    QVERIFY(m_desktop.pressKey(QStringLiteral("Tab")));
    QTRY_VERIFY_WITH_TIMEOUT(tree.hasState(loginAddress, AccessibleState::Focused),
                             kWindowTimeoutMs);
    QVERIFY(m_desktop.pressKey(QStringLiteral("Tab")));
    QTRY_VERIFY_WITH_TIMEOUT(tree.hasState(userName, AccessibleState::Focused), kWindowTimeoutMs);
    QVERIFY(m_desktop.pressKey(QStringLiteral("Return")));
    QTRY_COMPARE_WITH_TIMEOUT(m_desktop.clipboardText(), QStringLiteral("alice"), kWindowTimeoutMs);
    // Reading it took the keyboard for a moment: wl-paste shows a surface of its own to be
    // given the clipboard. The main window has it back once it is active again.
    QTRY_VERIFY_WITH_TIMEOUT(tree.hasState(window, AccessibleState::Active), kWindowTimeoutMs);

    // Ctrl+N: the add/modify window is a Wayland window of its own, made transient for the
    // main window; Esc closes it.
    QVERIFY(m_desktop.pressKey(QStringLiteral("ctrl+n")));
    ShownWindow edit;
    QTRY_VERIFY_WITH_TIMEOUT(!(edit = m_desktop.findWindow(kEditCaption)).title.isEmpty(),
                             kWindowTimeoutMs);
    QVERIFY(edit.native);
    QCOMPARE(m_desktop.parentTitleOf(kEditCaption), kMainCaption);
    QVERIFY(m_desktop.pressKey(QStringLiteral("Escape")));
    QTRY_VERIFY_WITH_TIMEOUT(m_desktop.findWindow(kEditCaption).title.isEmpty(), kWindowTimeoutMs);
    // The keyboard goes back to the main window, as weston gives it to the next window.
    QTRY_VERIFY_WITH_TIMEOUT(tree.hasState(window, AccessibleState::Active), kWindowTimeoutMs);

    // Here Qt draws the title bar itself, with a maximise box, and the compositor may maximise
    // any window (weston's Super+Shift+M does what that box does). A client that then keeps a
    // size of its own breaks the protocol and is cut off: the program takes the size it is
    // given and goes on, its list and its keys working.
    const QRect designed = m_desktop.findWindow(kMainCaption).place;
    QVERIFY(m_desktop.pressKey(QStringLiteral("super+shift+m")));
    QTRY_VERIFY_WITH_TIMEOUT(m_desktop.findWindow(kMainCaption).place.width() > designed.width(),
                             kWindowTimeoutMs);
    QTest::qWait(500);
    QCOMPARE(memo.state(), QProcess::Running);
    QVERIFY(m_desktop.pressKey(QStringLiteral("Up")));
    QTRY_VERIFY_WITH_TIMEOUT(tree.hasState(window, AccessibleState::Active), kWindowTimeoutMs);

    // Esc in the main window ends the program; nothing was saved.
    QVERIFY(m_desktop.pressKey(QStringLiteral("Escape")));
    QVERIFY(memo.waitForFinished(30000));
    QCOMPARE(memo.exitStatus(), QProcess::NormalExit);
    QCOMPARE(memo.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(m_desktop.findWindow(kMainCaption).title.isEmpty(), kWindowTimeoutMs);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll() == before);
}

QTEST_GUILESS_MAIN(WaylandTest)
#include "tst_wayland.moc"
