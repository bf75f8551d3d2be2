// Checks and settings made before the application object exists: a screen to show the windows
// on, the web engine's sandbox when the program runs as root, and the engine's own logging.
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
};

inline constexpr char kNoDisplayLine[] =
    "account-memo needs a graphical session (DISPLAY or WAYLAND_DISPLAY is not set)";
inline constexpr char kNoSandboxLine[] =
    "account-memo runs as root: its web view, which only ever shows the program's own page, "
    "runs without the web engine's sandbox";

// The plan for a process with this environment, run as root or not.
StartupPlan PlanStartup(const QProcessEnvironment& environment, bool runningAsRoot);

// Plans for this process and carries the plan out: prints its lines on standard error, sets its
// variables and quiets the web engine's informational logging. Returns false when the program
// cannot start; the reason has been printed then.
bool PrepareStartup();
