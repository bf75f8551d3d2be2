// How long a save by Alt+S takes, from the key to the add/modify window closed, with 100 000
// everyday accounts in the list: modifying the selected account and adding a new one. In this
// process, through Qt's own key and shortcut handling, with the real store and list.

#include "editwindow/EditWindow.h"
#include "mainwindow/AccountList.h"
#include "mainwindow/MainToolbar.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/ToolbarCommands.h"
#include "MainWindowFixture.h"
#include "PageProbe.h"
#include "SampleAccount.h"
#include "shell/ProgramPaths.h"
#include "shell/ProgramState.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

constexpr int kAccounts = 100'000;
constexpr int kRounds = 15;
// The first rounds warm up (the window's first opening, the file in the cache).
constexpr int kWarmUpRounds = 3;

double Median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

void SetText(QDialog* window, const char* name, const QString& text)
{
    if (auto* combo = window->findChild<QComboBox*>(QLatin1String(name))) {
        combo->setEditText(text);
    } else if (auto* line = window->findChild<QLineEdit*>(QLatin1String(name))) {
        line->setText(text);
    }
}

} // namespace

class SaveBenchmark : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void altS_data();
    void altS();

private:
    // Opens the edit window through the toolbar item, fills it with `fill` once it is the
    // active window, presses Alt+S and returns the milliseconds until the window is hidden;
    // -1 when the window did not open or close.
    double timeOneSave(int position, const std::function<void(QDialog*)>& fill);

    QTemporaryDir m_dir;
    MainWindow* m_window = nullptr;
};

void SaveBenchmark::initTestCase()
{
    QVERIFY(m_dir.isValid());
    ProgramDirectory = m_dir.path();
    QVERIFY(WriteRealisticAccounts(DataFilePathIn(m_dir.path()), kAccounts));
    m_window = new MainWindow;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QVERIFY(WaitUntilShown(m_window->detailView(), 30000));
    QCOMPARE(m_window->accountList()->AccountRowCount(), kAccounts);
}

void SaveBenchmark::cleanupTestCase()
{
    delete m_window;
}

double SaveBenchmark::timeOneSave(int position, const std::function<void(QDialog*)>& fill)
{
    double elapsed = -1;
    auto* poll = new QTimer(this);
    poll->setInterval(1);
    QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
        QDialog* window = CurrentEditWindow();
        if (window == nullptr || QApplication::activeWindow() != window) {
            return;
        }
        poll->stop();
        fill(window);
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(window->focusWidget(), Qt::Key_S, Qt::AltModifier);
        while (window->isVisible() && clock.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        if (!window->isVisible()) {
            elapsed = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        }
        window->close();
    });
    poll->start();
    m_window->mainToolbar()->itemAction(position)->trigger();
    // The command runs from the event queue, right after the click: here, until the window has
    // closed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    delete poll;
    return elapsed;
}

void SaveBenchmark::altS_data()
{
    QTest::addColumn<bool>("modify");
    QTest::newRow("modify the selected account") << true;
    QTest::newRow("add an account") << false;
}

void SaveBenchmark::altS()
{
    QFETCH(bool, modify);
    QList<double> times;
    for (int round = 0; round < kRounds; ++round) {
        const QString name = QStringLiteral("李雷%1").arg(round);
        double elapsed = -1;
        if (modify) {
            m_window->findChild<QTableView*>("AccountList")->selectRow(0);
            elapsed = timeOneSave(kModifyPosition,
                                  [&](QDialog* window) { SetText(window, "UserNameBox", name); });
            QCOMPARE(m_window->accountList()->AccountRowText(0, 1), name);
        } else {
            const int rows = m_window->accountList()->AccountRowCount();
            elapsed = timeOneSave(kAddPosition, [&](QDialog* window) {
                SetText(window, "WebSiteBox", QStringLiteral("新浪微博"));
                SetText(window, "LoginURLBox", QStringLiteral("https://weibo.com/login"));
                SetText(window, "UserNameBox", name);
                SetText(window, "UserPasswdBox", QStringLiteral("Pw!2024x"));
            });
            QCOMPARE(m_window->accountList()->AccountRowCount(), rows + 1);
        }
        QVERIFY(elapsed >= 0);
        if (round >= kWarmUpRounds) {
            times.append(elapsed);
        }
    }
    qInfo("Alt+S to the window closed, %d accounts, %s: median %.1f ms of %lld (fastest %.1f ms, "
          "slowest %.1f ms)",
          kAccounts, QTest::currentDataTag(), Median(times), static_cast<long long>(times.size()),
          *std::min_element(times.begin(), times.end()),
          *std::max_element(times.begin(), times.end()));
}

int main(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    SaveBenchmark benchmark;
    return QTest::qExec(&benchmark, argc, argv);
}

#include "bench_save.moc"
