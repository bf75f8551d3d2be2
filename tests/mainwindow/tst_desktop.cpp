// The windows on an ordinary desktop: a window manager (openbox), Qt's GTK platform theme
// following the desktop's font, screens that scale by 1 and by 2, a light palette, GTK's dark
// theme and a dark palette of Qt's own.
// One X server with its window manager serves every case; each case starts the probe
// (desktop_probe.cpp) afresh, since Qt reads the theme, the font and the scale when it starts.
//
// Set MEMO_DESKTOP_SHOTS to a directory to keep screenshots of every case there, and to see what
// the probe measured.

#include "XServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The virtual screen: 1280 x 800 device-independent pixels at a scale of 2.
constexpr QSize kScreen(2560, 1600);
constexpr int kProbeTimeoutMs = 120000;
const QString kFontFamily = QStringLiteral("Noto Sans CJK SC");

// What the probe said that tells why it failed: Qt Test's verdicts and messages, without the web
// engine's chatter; its last words when it crashed.
QString Findings(const QString& output)
{
    QStringList kept;
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("FAIL!")) || line.startsWith(QStringLiteral("QFATAL")) ||
            line.startsWith(QStringLiteral("QINFO")) || line.startsWith(QStringLiteral("   ")) ||
            line.startsWith(QStringLiteral("Totals"))) {
            kept << line;
        }
    }
    if (!output.contains(QStringLiteral("Totals"))) {
        kept << QStringLiteral("(the probe ended early; its last output follows)")
             << output.right(3000);
    }
    return kept.join(QLatin1Char('\n'));
}

} // namespace

class DesktopTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowsOnADesktop_data();
    void windowsOnADesktop();

private:
    // A configuration directory (XDG_CONFIG_HOME) whose GTK settings name the desktop font, and
    // the dark theme when asked.
    QString desktopConfig(int pointSize, bool darkTheme);

    XServer m_x;
    QTemporaryDir m_configs;
};

void DesktopTest::initTestCase()
{
    QVERIFY(m_configs.isValid());
    QVERIFY2(m_x.start(kScreen), qPrintable(m_x.error()));
    QVERIFY2(m_x.startWindowManager(), qPrintable(m_x.error()));
}

QString DesktopTest::desktopConfig(int pointSize, bool darkTheme)
{
    const QString config = m_configs.filePath(
        QStringLiteral("font-%1%2").arg(pointSize).arg(darkTheme ? "-dark" : ""));
    if (QDir(config).exists()) {
        return config;
    }
    QDir().mkpath(config + QStringLiteral("/gtk-3.0"));
    QFile settings(config + QStringLiteral("/gtk-3.0/settings.ini"));
    if (settings.open(QIODevice::WriteOnly)) {
        QString text =
            QStringLiteral("[Settings]\ngtk-font-name=%1 %2\n").arg(kFontFamily).arg(pointSize);
        if (darkTheme) {
            text += QStringLiteral("gtk-theme-name=Adwaita-dark\n");
        }
        settings.write(text.toUtf8());
    }
    return config;
}

void DesktopTest::windowsOnADesktop_data()
{
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<int>("scale");
    // "light"; "dark", a dark palette that the program is given as a desktop's Qt settings
    // would give it; or "gtk-dark", GTK's own dark theme, which Qt's GTK theme reads.
    QTest::addColumn<QString>("palette");

    for (const int scale : {1, 2}) {
        for (const int pointSize : {9, 11, 12, 14}) {
            QTest::addRow("%d pt at scale %d", pointSize, scale) << pointSize << scale << "light";
        }
    }
    QTest::newRow("11 pt at scale 1, GTK's dark theme") << 11 << 1 << "gtk-dark";
    QTest::newRow("14 pt at scale 2, dark palette") << 14 << 2 << "dark";
}

void DesktopTest::windowsOnADesktop()
{
    QFETCH(int, pointSize);
    QFETCH(int, scale);
    QFETCH(QString, palette);

    QProcessEnvironment env = m_x.environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORMTHEME"), QStringLiteral("gtk3"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"),
               desktopConfig(pointSize, palette == QStringLiteral("gtk-dark")));
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
    env.remove(QStringLiteral("QT_FONT_DPI"));
    env.remove(QStringLiteral("GTK_THEME"));
    // GTK would look for the accessibility bus, which this server does not have.
    env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    env.insert(QStringLiteral("MEMO_PROBE_POINT_SIZE"), QString::number(pointSize));
    env.insert(QStringLiteral("MEMO_PROBE_PALETTE"), palette);
    const QString shots = qEnvironmentVariable("MEMO_DESKTOP_SHOTS");
    if (!shots.isEmpty()) {
        env.insert(QStringLiteral("MEMO_PROBE_SHOTS"), shots);
        env.insert(QStringLiteral("MEMO_PROBE_CASE"),
                   QStringLiteral("%1pt-x%2-%3").arg(pointSize).arg(scale).arg(palette));
    }

    QProcess probe;
    probe.setProcessEnvironment(env);
    probe.setProcessChannelMode(QProcess::MergedChannels);
    // Now and then a program here cannot reach the private X server at all; that is the test's
    // display failing, not the program, so such a start is made once more.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        probe.start(QStringLiteral(MEMO_DESKTOP_PROBE), {});
        QVERIFY2(probe.waitForStarted(), qPrintable(probe.errorString()));
        QVERIFY2(probe.waitForFinished(kProbeTimeoutMs), "the probe did not finish in time");
        if (!probe.peek(1 << 20).contains("could not connect to display")) {
            break;
        }
        qWarning("The probe could not reach the X server; starting it again");
    }
    const QString output = QString::fromLocal8Bit(probe.readAll());
    if (!shots.isEmpty()) {
        // A person looking at the screenshots gets the figures with them.
        qInfo().noquote() << Findings(output);
    }
    QVERIFY2(probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0,
             qPrintable(QStringLiteral("the probe found faults:\n") + Findings(output)));
}

QTEST_GUILESS_MAIN(DesktopTest)
#include "tst_desktop.moc"
