// The floor for the start-up benchmark: the least a Qt program with a web view does before its
// window is shown. A window of the main window's size holding a QWebEngineView with a one-line
// page; Esc closes it.

#include <QApplication>
#include <QKeySequence>
#include <QShortcut>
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
    view->setHtml(QStringLiteral("<p>floor</p>"));
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
    QObject::connect(escape, &QShortcut::activated, &window, &QWidget::close);
    window.show();
    return QApplication::exec();
}
