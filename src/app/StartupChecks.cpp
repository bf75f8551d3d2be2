// Checks and settings made before the application object exists.
#include "app/StartupChecks.h"

#include <QLoggingCategory>

#include <cstdio>
#include <unistd.h>

namespace {

const QString kPlatformVariable = QStringLiteral("QT_QPA_PLATFORM");
const QString kEngineFlagsVariable = QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS");
const QString kDisableSandboxVariable = QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX");

// Whether PrepareStartup put its choice of platforms into the environment.
bool platformsChosen = false;

// Qt's own report of the web engine's set-up, a dozen lines at every start. A rule in
// QT_LOGGING_RULES still overrides this one.
constexpr char kQuietEngineRules[] = "qt.webenginecontext.info=false";

// Whether the platform plugins named in QT_QPA_PLATFORM ("xcb", "wayland;xcb", "offscreen",
// "xcb:option=value"...) all need a display server. Without any, Qt picks xcb or wayland.
bool PlatformNeedsDisplay(const QString& platforms)
{
    if (platforms.trimmed().isEmpty()) {
        return true;
    }
    for (const QString& entry : platforms.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = entry.section(QLatin1Char(':'), 0, 0).trimmed();
        if (name != QLatin1String("xcb") && !name.startsWith(QLatin1String("wayland"))) {
            return false;
        }
    }
    return true;
}

// X first wherever there is an X display, the XWayland of a Wayland desktop included: there the
// main window can be kept above the others, and the windows open centred and the add/modify
// window modal over its owner, where a Wayland desktop decides all of these itself and lets no
// program keep its window on top. Wayland when X cannot be reached, and where there is no X at
// all. Qt's own default tries Wayland first, and warns before it goes on to X where its Wayland
// plugin is not installed. A QT_QPA_PLATFORM of the user's always wins; Qt takes an empty one
// for none.
QByteArray ChoosePlatforms(const QProcessEnvironment& environment)
{
    if (!environment.value(kPlatformVariable).isEmpty()) {
        return {};
    }
    if (!environment.value(QStringLiteral("DISPLAY")).isEmpty()) {
        return QByteArrayLiteral("xcb;wayland");
    }
    if (!environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty()) {
        return QByteArrayLiteral("wayland");
    }
    return {};
}

bool HasFlag(const QStringList& flags, const QString& flag)
{
    for (const QString& given : flags) {
        if (given == flag || given.startsWith(flag + QLatin1Char('='))) {
            return true;
        }
    }
    return false;
}

} // namespace

StartupPlan PlanStartup(const QProcessEnvironment& environment, bool runningAsRoot)
{
    StartupPlan plan;
    // Without a display Qt aborts with a core dump, after a screenful about platform plugins.
    if (PlatformNeedsDisplay(environment.value(kPlatformVariable)) &&
        environment.value(QStringLiteral("DISPLAY")).isEmpty() &&
        environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty()) {
        plan.refusal = QString::fromLatin1(kNoDisplayLine);
        return plan;
    }
    plan.platforms = ChoosePlatforms(environment);

    const QString given = environment.value(kEngineFlagsVariable);
    const QStringList flags = given.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList added;
    // The engine writes its own errors to the terminal too, about the graphics driver mostly,
    // none of which the user can act on; whoever asks for its logging gets it.
    if (!HasFlag(flags, QStringLiteral("--log-level")) &&
        !HasFlag(flags, QStringLiteral("--enable-logging"))) {
        added << QStringLiteral("--log-level=3");
    }
    // The engine refuses to run as root with its sandbox and ends the program. The view shows
    // only the page that the program writes itself and loads nothing from outside, so as root it
    // runs without the sandbox, and says so. Anyone else keeps the sandbox.
    if (runningAsRoot && !environment.contains(kDisableSandboxVariable) &&
        !HasFlag(flags, QStringLiteral("--no-sandbox"))) {
        added << QStringLiteral("--no-sandbox");
        plan.notes << QString::fromLatin1(kNoSandboxLine);
    }
    if (!added.isEmpty()) {
        QStringList value = added;
        if (!flags.isEmpty()) {
            value.prepend(given.trimmed());
        }
        plan.variables.append(
            {kEngineFlagsVariable.toLatin1(), value.join(QLatin1Char(' ')).toLocal8Bit()});
    }
    return plan;
}

bool PrepareStartup()
{
    const StartupPlan plan =
        PlanStartup(QProcessEnvironment::systemEnvironment(), getuid() == 0 || geteuid() == 0);
    if (!plan.refusal.isEmpty()) {
        std::fprintf(stderr, "%s\n", plan.refusal.toLocal8Bit().constData());
        return false;
    }
    for (const QString& note : plan.notes) {
        std::fprintf(stderr, "%s\n", note.toLocal8Bit().constData());
    }
    for (const auto& [name, value] : plan.variables) {
        qputenv(name.constData(), value);
    }
    if (!plan.platforms.isEmpty()) {
        qputenv(kPlatformVariable.toLatin1().constData(), plan.platforms);
        platformsChosen = true;
    }
    QLoggingCategory::setFilterRules(QString::fromLatin1(kQuietEngineRules));
    return true;
}

void ForgetChosenPlatforms()
{
    if (platformsChosen) {
        qunsetenv(kPlatformVariable.toLatin1().constData());
        platformsChosen = false;
    }
}
