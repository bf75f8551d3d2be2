// What the packaging tests share: running the scripts in a fake home, listing what they left,
// and starting the installed program on a private X server to save an account with it.
#pragma once

#include "XServer.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The output and the end of one run of a script or tool.
struct CommandResult
{
    bool finished = false;
    int exitCode = -1;
    QString output; // standard output and standard error together

    bool succeeded() const { return finished && exitCode == 0; }
    // For failure messages: how it ended and what it said.
    QString describe() const;
};

CommandResult RunCommand(const QString& program, const QStringList& arguments,
                         const QProcessEnvironment& environment, int timeoutMs = 120000);

// The environment of a user whose home is `home`, with the XDG folders left at their defaults
// (~/.local/share and so on), as on a fresh account. `runtime` is the user's runtime folder,
// which a desktop session has and the toolkit expects; `cache` takes the toolkit's caches, so
// that the home holds only what the scripts and the program's data file put there.
QProcessEnvironment UserEnvironment(const QProcessEnvironment& base, const QString& home,
                                    const QString& runtime, const QString& cache);

// The files of the program folder that the install and the archive make, relative to the folder
// and sorted: the program, its guide, icons, desktop entry, metainfo, README and scripts.
QStringList ProgramFolderFiles();

// What a registration puts into the user's data folder (~/.local/share), relative to it.
QStringList RegisteredFiles();
// The same, relative to the home, sorted.
QStringList RegisteredInHome();

// Every file (and symbolic link) under `folder`, as paths relative to it, sorted.
QStringList FilesUnder(const QString& folder);

// The folders of a home, relative to it, where registering the program with the desktop puts
// files: the menu entries, the icons and the software-centre data.
QStringList RegistrationFolders();

// Every file under the given folders of `home`, as paths relative to the home, sorted.
QStringList FilesUnder(const QString& home, const QStringList& folders);

// The entries of `from` that `without` lacks, in the order of `from`. What a command removed
// from a home is the files before it without those after it; what it added, the reverse. The
// rest of a home is not the program's to keep clean: a desktop's own services (its session
// bus's launcher, its settings store) write there when the program is started from the menu.
QStringList Without(const QStringList& from, const QStringList& without);

// The sites of the accounts in a data file, in ID order, read as another program would; an
// error comes back as the only entry.
QStringList StoredSites(const QString& dataFile);

// Copies the repository's scripts into `root`/scripts, as a clone of the repository that has
// nothing else: what the scripts find in the real clone (an old build/src/AccountData.dat, say)
// is then not mixed into a test.
bool CopyScripts(const QString& root);

// Installs the program from the build into `prefix`, as cmake --install does for a user.
CommandResult InstallBuild(const QString& prefix);

// Starts the program as a desktop does, through the menu entry `desktopFile` (gio launch), and
// waits for its main window. Returns the process id of the program, 0 on failure (with a test
// failure recorded); `window` receives the main window's id.
qint64 LaunchFromMenu(const XServer& x, const QProcessEnvironment& environment,
                      const QString& desktopFile, QString* window);

// Waits for the main window of a program started as `process`; the window's id, or empty with a
// test failure recorded.
QString WaitForMainWindow(const XServer& x, QProcess& process);

// In the running program's main window, adds an account with the four required fields, each
// derived from `site`, and waits until the add/modify window has closed again: by then the
// account is in the data file. Records a test failure when it could not.
void AddAccount(const XServer& x, qint64 pid, const QString& mainWindow, const QString& site);

// Closes the program with Esc in its main window and waits until the process has ended.
void CloseProgram(const XServer& x, qint64 pid, const QString& mainWindow);

// The value of a key in a desktop entry as written in the file, escapes and all; empty when the
// key is not there.
QString EntryValue(const QString& entry, const QString& key);

// Ends a program that a failed test left running.
void StopProgram(qint64 pid);

// The executable that a running process was started from.
QString ExecutableOf(qint64 pid);
