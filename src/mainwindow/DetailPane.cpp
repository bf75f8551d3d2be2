// DetailView's place in the main window: the web view, its page made first, and a stand-in frame.
#include "mainwindow/DetailPane.h"

#include "detail/DetailView.h"
#include "shell/DeferredCall.h"

#include <QFrame>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

// The border of the detail page's body, drawn by the frame that holds the page's place until
// the web view is up.
constexpr QRgb kPageBorderColour = qRgb(0x82, 0x87, 0x90);

QFrame* CreateDetailFrame(QWidget* window)
{
    auto* frame = new QFrame(window);
    frame->setObjectName(QStringLiteral("DetailFrame"));
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame->setLineWidth(1);
    QPalette palette = frame->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, QColor(kPageBorderColour));
    frame->setPalette(palette);
    frame->setAutoFillBackground(true);
    return frame;
}

} // namespace

DetailPane::DetailPane(QWidget* window) : QObject(window), m_window(window)
{
    // The page navigates itself to "about:blank", its first document, on creation; every page
    // is then written into that document, the empty page first.
    m_page = CreateDetailPage(window);
    ShowAccountDetails(m_page, AccountRecord());
    m_frame = CreateDetailFrame(window);
    m_viewSoon = new DeferredCall([this] { view(); }, this);
}

QWebEngineView* DetailPane::view()
{
    if (m_view == nullptr) {
        m_viewSoon->cancel();
        m_view = CreateDetailView(m_window, m_page);
        m_page = nullptr;
        m_view->setObjectName(QStringLiteral("DetailView"));
        m_view->setGeometry(m_frame->geometry());
        m_view->show();
    }
    return m_view;
}

void DetailPane::makeViewSoon()
{
    if (m_view == nullptr) {
        m_viewSoon->request();
    }
}

void DetailPane::showAccount(const AccountRecord& record)
{
    ShowAccountDetails(view(), record);
}

void DetailPane::setGeometry(const QRect& rect)
{
    m_frame->setGeometry(rect);
    if (m_view != nullptr) {
        m_view->setGeometry(rect);
    }
}
