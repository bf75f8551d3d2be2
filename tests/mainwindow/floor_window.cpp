// The floor for the start-up benchmark: the least a Qt program with a web view does to show a
// page when a key is pressed. A window of the main window's size holding a QWebEngineView in the
// detail pane's place, created before the window is shown, with a blank document loading; Down
// writes an account's page into that document (as the program writes its pages), Esc closes.

#include "detail/DetailPage.h"
#include "SampleAccount.h"

#include <QApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

int main(int argc, char* argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("floor"));
    window.setFixedSize(479, 372);
    auto* view = new QWebEngineView(&window);
    view->setGeometry(243, 33, 227, 311);
    QWebEnginePage* page = view->page();
    page->setUrl(QUrl(QStringLiteral("about:blank")));

    bool loaded = false;
    bool wanted = false;
    const QString write = QStringLiteral("document.open();document.write(%1);document.close();")
                              .arg(ScriptStringLiteral(BuildDetailPage(RealisticAccount(0))));
    const auto writeWhenLoaded = [&] {
        if (loaded && wanted) {
            page->runJavaScript(write);
            wanted = false;
        }
    };
    QObject::connect(page, &QWebEnginePage::loadFinished, [&] {
        loaded = true;
        writeWhenLoaded();
    });
    auto* down = new QShortcut(QKeySequence(Qt::Key_Down), &window);
    QObject::connect(down, &QShortcut::activated, [&] {
        wanted = true;
        writeWhenLoaded();
    });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
    QObject::connect(escape, &QShortcut::activated, &window, &QWidget::close);
    window.show();
    return QApplication::exec();
}
