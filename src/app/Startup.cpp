// Assembles the program: start-up, the main window, the event loop and the exit.
#include "app/Startup.h"

#include "app/StartupChecks.h"
#include "detail/DetailView.h"
#include "mainwindow/MainWindow.h"
#include "shell/ProgramIcon.h"
#include "shell/ProgramPaths.h"
#include "shell/ProgramState.h"
#include "shell/QtTranslation.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QMessageBox>

#include <new>

namespace {

constexpr int kExitMainWindowFailed = 2;
constexpr int kExitOutOfMemory = 3;
constexpr int kExitNoGraphicalSession = 4;

void ShowFatalMessage(const QString& text)
{
    QMessageBox::critical(nullptr, QStringLiteral("栗墨帐号备忘录"), text);
}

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

        QMainWindow* mainWindow = CreateMainWindow();
        if (mainWindow == nullptr) {
            ShowFatalMessage(QStringLiteral("无法创建主窗口，程序将退出。"));
            return kExitMainWindowFailed;
        }
        mainWindow->show();
        const int code = QApplication::exec();
        delete mainWindow;
        return code;
    } catch (const std::bad_alloc&) {
        ShowFatalMessage(QStringLiteral("内存不足，程序将退出。"));
        return kExitOutOfMemory;
    }
}
