// What start-up decides from the environment before the application object exists: whether
// there is a display, the platform to show the windows through, the web engine's sandbox for
// root, and the engine's logging.

#include "app/StartupChecks.h"

#include <QScopeGuard>
#include <QTest>

namespace {

const QString kFlags = QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS");
const QString kUnset = QStringLiteral("<unset>");

QProcessEnvironment EnvironmentOf(const QStringList& assignments)
{
    QProcessEnvironment environment;
    for (const QString& assignment : assignments) {
        environment.insert(assignment.section(QLatin1Char('='), 0, 0),
                           assignment.section(QLatin1Char('='), 1, -1));
    }
    return environment;
}

} // namespace

class StartupChecksTest : public QObject
{
    Q_OBJECT

private slots:
    void display_data();
    void display();
    void platforms_data();
    void platforms();
    void chosenPlatformsLastOnlyWhileQtStarts_data();
    void chosenPlatformsLastOnlyWhileQtStarts();
    void webEngineFlags_data();
    void webEngineFlags();
};

void StartupChecksTest::display_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<bool>("refused");

    QTest::newRow("no display at all") << QStringList{} << true;
    QTest::newRow("empty DISPLAY is none") << QStringList{"DISPLAY="} << true;
    QTest::newRow("X display") << QStringList{"DISPLAY=:0"} << false;
    QTest::newRow("Wayland display") << QStringList{"WAYLAND_DISPLAY=wayland-0"} << false;
    QTest::newRow("xcb asked for, no display") << QStringList{"QT_QPA_PLATFORM=xcb"} << true;
    QTest::newRow("wayland, then xcb, no display")
        << QStringList{"QT_QPA_PLATFORM=wayland;xcb"} << true;
    QTest::newRow("xcb with options, no display")
        << QStringList{"QT_QPA_PLATFORM=xcb:nograb"} << true;
    QTest::newRow("offscreen needs no display")
        << QStringList{"QT_QPA_PLATFORM=offscreen"} << false;
    QTest::newRow("minimal needs no display") << QStringList{"QT_QPA_PLATFORM=minimal"} << false;
    QTest::newRow("offscreen with options")
        << QStringList{"QT_QPA_PLATFORM=offscreen:x=1"} << false;
    QTest::newRow("xcb, else offscreen") << QStringList{"QT_QPA_PLATFORM=xcb;offscreen"} << false;
}

void StartupChecksTest::display()
{
    QFETCH(QStringList, environment);
    QFETCH(bool, refused);

    for (const bool root : {false, true}) {
        const StartupPlan plan = PlanStartup(EnvironmentOf(environment), root);
        QCOMPARE(plan.refusal, refused ? QString::fromLatin1(kNoDisplayLine) : QString());
        if (refused) {
            // Nothing else is said or set when the program does not start.
            QVERIFY(plan.notes.isEmpty());
            QVERIFY(plan.variables.isEmpty());
            QVERIFY(plan.platforms.isEmpty());
        }
    }
}

void StartupChecksTest::platforms_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QByteArray>("platforms"); // empty: Qt's own choice

    const QByteArray xFirst = "xcb;wayland";
    QTest::newRow("X session: X, else Wayland") << QStringList{"DISPLAY=:0"} << xFirst;
    QTest::newRow("Wayland desktop with XWayland: X, else Wayland")
        << QStringList{"DISPLAY=:0", "WAYLAND_DISPLAY=wayland-0", "XDG_SESSION_TYPE=wayland"}
        << xFirst;
    QTest::newRow("Wayland without X: Wayland")
        << QStringList{"WAYLAND_DISPLAY=wayland-0", "XDG_SESSION_TYPE=wayland"}
        << QByteArray("wayland");
    QTest::newRow("empty QT_QPA_PLATFORM names none")
        << QStringList{"QT_QPA_PLATFORM=", "DISPLAY=:0", "WAYLAND_DISPLAY=wayland-0"} << xFirst;
    QTest::newRow("user's wayland wins")
        << QStringList{"QT_QPA_PLATFORM=wayland", "DISPLAY=:0", "WAYLAND_DISPLAY=wayland-0"}
        << QByteArray();
    QTest::newRow("user's xcb wins")
        << QStringList{"QT_QPA_PLATFORM=xcb", "DISPLAY=:0", "WAYLAND_DISPLAY=wayland-0"}
        << QByteArray();
    QTest::newRow("user's list wins")
        << QStringList{"QT_QPA_PLATFORM=wayland;xcb", "DISPLAY=:0", "WAYLAND_DISPLAY=wayland-0"}
        << QByteArray();
    QTest::newRow("user's offscreen wins, displays or not")
        << QStringList{"QT_QPA_PLATFORM=offscreen", "DISPLAY=:0"} << QByteArray();
}

void StartupChecksTest::platforms()
{
    QFETCH(QStringList, environment);
    QFETCH(QByteArray, platforms);

    for (const bool root : {false, true}) {
        const StartupPlan plan = PlanStartup(EnvironmentOf(environment), root);
        QVERIFY(plan.refusal.isEmpty());
        QCOMPARE(plan.platforms, platforms);
        // The choice is Qt's alone to read: it is no variable for later.
        for (const auto& [name, value] : plan.variables) {
            QVERIFY(name != "QT_QPA_PLATFORM");
        }
    }
}

void StartupChecksTest::chosenPlatformsLastOnlyWhileQtStarts_data()
{
    QTest::addColumn<QByteArray>("given"); // QT_QPA_PLATFORM of the user's, empty for unset
    QTest::addColumn<QByteArray>("whileQtStarts");

    QTest::newRow("chosen, then taken back") << QByteArray() << QByteArray("xcb;wayland");
    QTest::newRow("the user's, kept") << QByteArray("wayland") << QByteArray("wayland");
}

// What PrepareStartup puts into this process's own environment, and what ForgetChosenPlatforms
// leaves there for the programs that this one starts.
void StartupChecksTest::chosenPlatformsLastOnlyWhileQtStarts()
{
    QFETCH(QByteArray, given);
    QFETCH(QByteArray, whileQtStarts);

    const char* const names[] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY",
                                 "QTWEBENGINE_CHROMIUM_FLAGS"};
    QList<std::pair<const char*, QByteArray>> saved;
    for (const char* name : names) {
        if (qEnvironmentVariableIsSet(name)) {
            saved.append({name, qgetenv(name)});
        }
    }
    const auto restore = qScopeGuard([&] {
        for (const char* name : names) {
            qunsetenv(name);
        }
        for (const auto& [name, value] : saved) {
            qputenv(name, value);
        }
    });
    qunsetenv("QT_QPA_PLATFORM");
    if (!given.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", given);
    }
    qputenv("DISPLAY", ":0");
    qputenv("WAYLAND_DISPLAY", "wayland-0");

    QVERIFY(PrepareStartup());
    QCOMPARE(qgetenv("QT_QPA_PLATFORM"), whileQtStarts);
    ForgetChosenPlatforms();
    QCOMPARE(qEnvironmentVariableIsSet("QT_QPA_PLATFORM"), !given.isEmpty());
    QCOMPARE(qgetenv("QT_QPA_PLATFORM"), given);
}

void StartupChecksTest::webEngineFlags_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<bool>("root");
    QTest::addColumn<QString>("flags"); // QTWEBENGINE_CHROMIUM_FLAGS to set, or <unset>
    QTest::addColumn<bool>("saysSandboxIsOff");

    const QStringList display{"DISPLAY=:0"};
    QTest::newRow("user: sandbox kept, engine quiet")
        << display << false << QStringLiteral("--log-level=3") << false;
    QTest::newRow("root: sandbox off, and said so")
        << display << true << QStringLiteral("--log-level=3 --no-sandbox") << true;
    QTest::newRow("root who switched the sandbox off already")
        << display + QStringList{"QTWEBENGINE_DISABLE_SANDBOX=1"} << true
        << QStringLiteral("--log-level=3") << false;
    QTest::newRow("root with --no-sandbox among own flags")
        << display + QStringList{"QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --no-sandbox"} << true
        << QStringLiteral("--disable-gpu --no-sandbox --log-level=3") << false;
    QTest::newRow("own flags kept")
        << display + QStringList{"QTWEBENGINE_CHROMIUM_FLAGS= --disable-gpu "} << false
        << QStringLiteral("--disable-gpu --log-level=3") << false;
    QTest::newRow("own log level kept")
        << display + QStringList{"QTWEBENGINE_CHROMIUM_FLAGS=--log-level=0"} << false << kUnset
        << false;
    QTest::newRow("logging asked for")
        << display + QStringList{"QTWEBENGINE_CHROMIUM_FLAGS=--enable-logging=stderr --v=1"}
        << false << kUnset << false;
    QTest::newRow("root with logging asked for")
        << display + QStringList{"QTWEBENGINE_CHROMIUM_FLAGS=--enable-logging"} << true
        << QStringLiteral("--enable-logging --no-sandbox") << true;
}

void StartupChecksTest::webEngineFlags()
{
    QFETCH(QStringList, environment);
    QFETCH(bool, root);
    QFETCH(QString, flags);
    QFETCH(bool, saysSandboxIsOff);

    const StartupPlan plan = PlanStartup(EnvironmentOf(environment), root);
    QVERIFY(plan.refusal.isEmpty());
    QString set = kUnset;
    for (const auto& [name, value] : plan.variables) {
        QCOMPARE(QString::fromLatin1(name), kFlags);
        set = QString::fromLocal8Bit(value);
    }
    QCOMPARE(set, flags);
    QCOMPARE(plan.notes,
             saysSandboxIsOff ? QStringList{QString::fromLatin1(kNoSandboxLine)} : QStringList{});
}

QTEST_APPLESS_MAIN(StartupChecksTest)
#include "tst_startupchecks.moc"
