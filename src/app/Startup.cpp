// Assembles the program: start-up, the main window, the event loop and the exit.
#include "app/Startup.h"

#include "app/StartupChecks.h"
#include "detail/WebEngineSetup.h"
#include "mainwindow/MainWindow.h"
#include "shell/OutOfMemory.h"
#include "shell/ProgramIcon.h"
#include "shell/ProgramPaths.h"
#include "shell/ProgramState.h"
#include "shell/QtTranslation.h"

#include <QApplication>
#include <QDir>

#include <new>

namespace {

constexpr int kExitNoGraphicalSession = 4;

// The directory of the running executable (see ProgramDirectoryOf).
QString ReadProgramDirectory()
{
    // applicationFilePath() is the resolved path of the executable itself, whatever directory
    // the program was started from.
    return ProgramDirectoryOf(QCoreApplication::applicationFilePath());
}

// Runs once at a normal end, after the event loop has returned.
void OnProgramExit()
{
    DataFilePath.clear();
}

} // namespace

int RunProgram(int argc, char* argv[])
{
    // Before the application object: without a display it would abort the process, and the web
    // engine reads its settings from the environment.
    if (!PrepareStartup()) {
        return kExitNoGraphicalSession;
    }
    PrepareWebEngine();
    // The web view shares OpenGL contexts with the widgets; Qt needs to know before the
    // application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ForgetChosenPlatforms();
    QApplication::setApplicationName(QStringLiteral("account-memo"));
    QApplication::setApplicationVersion(QStringLiteral(MEMO_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("account-memo"));
    QApplication::setWindowIcon(ProgramIcon());
    // Before any window exists, so that every text Qt shows is Chinese from the start. Without
    // Qt's translation the program runs all the same, with the texts it sets itself.
    InstallChineseQtTexts(&app);

    try {
        ProgramDirectory = ReadProgramDirectory();
        // An executable in the root directory has the empty text as its directory.
        QDir::setCurrent(ProgramDirectory.isEmpty() ? QDir::rootPath() : ProgramDirectory);
        QObject::connect(&app, &QCoreApplication::aboutToQuit, &OnProgramExit);

        MainWindow mainWindow;
        mainWindow.show();
        return QApplication::exec();
    } catch (const std::bad_alloc&) {
        ShowOutOfMemoryMessage();
        return kExitOutOfMemory;
    }
}
