// Checks and settings made before the application object exists: a screen to show the windows
// on and the platform to show them through, the web engine's sandbox when the program runs as
// root, and the engine's own logging.
#pragma once

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <utility>

// What start-up has to do before the application object exists.
struct StartupPlan
{
    // The one line that explains why the program cannot start; empty when it can.
    QString refusal;
    // Lines for standard error before the program starts.
    QStringList notes;
    // Environment variables to set, with their new values.
    QList<std::pair<QByteArray, QByteArray>> variables;
    // Qt's platform plugins to try in turn while the application object is made, when the user
    // named none; empty to leave the choice to Qt.
    QByteArray platforms;
};

inline constexpr char kNoDisplayLine[] =
    "account-memo needs a graphical session (DISPLAY or WAYLAND_DISPLAY is not set)";
inline constexpr char kNoSandboxLine[] =
    "account-memo runs as root: its web view, which only ever shows the program's own page, "
    "runs without the web engine's sandbox";

// The plan for a process with this environment, run as root or not.
StartupPlan PlanStartup(const QProcessEnvironment& environment, bool runningAsRoot);

// Plans for this process and carries the plan out: prints its lines on standard error, sets its
// variables and its platforms (as QT_QPA_PLATFORM) and quiets the web engine's informational
// logging. Returns false when the program cannot start; the reason has been printed then.
bool PrepareStartup();

// Once the application object exists: takes the platforms that PrepareStartup chose out of the
// environment again, so that the programs started from this one (the browser for a link) make
// their own choice. A QT_QPA_PLATFORM of the user's stays.
void ForgetChosenPlatforms();
