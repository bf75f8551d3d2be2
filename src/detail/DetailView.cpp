// The detail pane's web view: its page, what the page may do, and showing an account in it.
#include "detail/DetailView.h"

#include "detail/ClipboardBridge.h"
#include "detail/DetailPage.h"
#include "detail/PageWriter.h"
#include "shell/TextOps.h"

#include <QDesktopServices>
#include <QWebChannel>
#include <QWebEngineNavigationRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// The page's helpers are its direct children, one of each kind.
template <typename Helper> Helper* HelperOf(QWebEnginePage* page)
{
    if (page == nullptr) {
        return nullptr;
    }
    return page->findChild<Helper*>(QString(), Qt::FindDirectChildrenOnly);
}

QWebEnginePage* PageOf(QWebEngineView* view)
{
    return view != nullptr ? view->page() : nullptr;
}

void OnNavigationRequested(QWebEngineNavigationRequest& request)
{
    // The view only ever holds the blank document that pages are written into: nothing in a
    // page, no drop and no key may navigate it elsewhere. (Loads of about:blank itself do not
    // come this way.)
    if (request.url() == BlankDocumentUrl() &&
        request.navigationType() != QWebEngineNavigationRequest::LinkClickedNavigation &&
        request.navigationType() != QWebEngineNavigationRequest::FormSubmittedNavigation) {
        request.accept();
    } else {
        request.reject();
    }
}

void OnNewWindowRequested(QWebEngineNewWindowRequest& request)
{
    // The login link's target "_blank" lands here. Only web addresses go to the system's
    // browser; the request is never opened in a view of ours.
    const QUrl target = LoginLinkTarget(request.requestedUrl().toString(QUrl::FullyEncoded));
    if (!target.isEmpty()) {
        QDesktopServices::openUrl(target);
    }
}

// Gives the page's copy links their window.clipboardData, from the moment a document exists.
void AddClipboardBridge(QWebEnginePage* page)
{
    auto* bridge = new ClipboardBridge(page);
    auto* channel = new QWebChannel(page);
    channel->registerObject(kClipboardBridgeName, bridge);
    page->setWebChannel(channel, QWebEngineScript::MainWorld);

    QWebEngineScript script;
    script.setName(QStringLiteral("clipboardData"));
    script.setSourceCode(ClipboardBridgeScript());
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    page->scripts().insert(script);
}

} // namespace

QWebEnginePage* CreateDetailPage(QObject* parent)
{
    // The default profile keeps nothing on disk; the page needs no storage of any kind.
    auto* page = new QWebEnginePage(QWebEngineProfile::defaultProfile(), parent);
    QWebEngineSettings* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);

    AddClipboardBridge(page);
    new PageWriter(page, ClipboardBridgeScriptIfMissing());
    QObject::connect(page, &QWebEnginePage::navigationRequested, &OnNavigationRequested);
    QObject::connect(page, &QWebEnginePage::newWindowRequested, &OnNewWindowRequested);
    page->setUrl(BlankDocumentUrl());
    return page;
}

QWebEngineView* CreateDetailView(QWidget* parent, QWebEnginePage* page)
{
    auto* view = new QWebEngineView(parent);
    view->setObjectName(QStringLiteral("DetailView"));
    view->setAccessibleName(QStringLiteral("帐号详细信息"));
    view->setContextMenuPolicy(Qt::NoContextMenu);
    view->setAcceptDrops(false);
    page->setParent(view);
    view->setPage(page);
    return view;
}

QWebEngineView* CreateDetailView(QWidget* parent)
{
    return CreateDetailView(parent, CreateDetailPage(nullptr));
}

void ShowAccountDetails(QWebEngineView* view, const AccountRecord& record)
{
    ShowAccountDetails(PageOf(view), record);
}

void ShowAccountDetails(QWebEnginePage* page, const AccountRecord& record)
{
    auto* writer = HelperOf<PageWriter>(page);
    auto* bridge = HelperOf<ClipboardBridge>(page);
    if (writer == nullptr || bridge == nullptr) {
        return;
    }
    bridge->setSecretText(TrimBlanks(record.UserPasswd).isEmpty() ? QStringLiteral("\u00a0")
                                                                  : record.UserPasswd,
                          !(record.WebSite.isEmpty() && record.LoginURL.isEmpty()));
    writer->show(BuildDetailPage(record));
}

bool IsDetailPageShown(QWebEngineView* view)
{
    const PageWriter* writer = HelperOf<PageWriter>(PageOf(view));
    return writer != nullptr && writer->isShown();
}
