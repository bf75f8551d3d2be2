#include "detail/DetailView.h"

#include "detail/DetailPage.h"
#include "shell/TextOps.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNavigationRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

const QString kBridgeName = QStringLiteral("clipboardBridge");
const QUrl kBlankUrl(QStringLiteral("about:blank"));
// How often to look whether a long page has been parsed to its end.
constexpr int kParsePollMs = 10;

// The object behind the page's window.clipboardData, and what the view needs to remember
// between calls: the latest page, and whether the view has a document to write it into.
class ClipboardBridge : public QObject
{
    Q_OBJECT

public:
    explicit ClipboardBridge(QObject* parent) : QObject(parent) {}

    // The text that the password link of the shown page copies; copying it marks the clipboard
    // data as secret, so clipboard managers leave it out of their history.
    QString secretText;
    bool hasSecret = false;

    QString latestPage;
    bool hasPage = false;
    // True from the start of a load of the blank document until it has finished; a page that
    // arrives meanwhile is written once the document is there.
    bool waitingForDocument = true;
    // Each page gets the next number; the document holds the page numbered `shownPage`.
    quint64 latestPageNumber = 0;
    quint64 shownPage = 0;
    // Counts the blank documents loaded; a write's answer counts only for its own document.
    quint64 documentNumber = 0;
    // The renderer has gone away, and how often since a page was last shown: a page that takes
    // the renderer down is written once more, not again and again.
    bool rendererGone = false;
    int crashesSinceShown = 0;

    Q_INVOKABLE bool setData(const QString& format, const QString& text)
    {
        const QString kind = format.toLower();
        if (kind != u"text" && kind != u"url") {
            return false;
        }
        auto* data = new QMimeData;
        data->setText(text);
        if (hasSecret && text == secretText) {
            data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
        }
        QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
        return true;
    }
};

ClipboardBridge* BridgeOf(QWebEngineView* view)
{
    if (view == nullptr || view->page() == nullptr) {
        return nullptr;
    }
    return view->page()->findChild<ClipboardBridge*>(QString(), Qt::FindDirectChildrenOnly);
}

// Defines window.clipboardData for the page's copyToClipboard: a synchronous setData that hands
// the text to the bridge as soon as the channel is up (a click before that is queued, not lost).
QString BridgeScript()
{
    static const QString script = [] {
        QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        QString source;
        if (file.open(QIODevice::ReadOnly)) {
            source = QString::fromUtf8(file.readAll());
        }
        source += QStringLiteral(R"JS(
(function () {
    if (window.clipboardData && window.clipboardData.memoBridge) {
        return;
    }
    var bridge = null;
    var queued = [];
    var data = {
        memoBridge: true,
        setData: function (format, text) {
            var item = [String(format), String(text)];
            if (bridge) {
                bridge.setData(item[0], item[1]);
            } else {
                queued.push(item);
            }
            return true;
        }
    };
    window.clipboardData = data;
    if (typeof qt === 'undefined' || !qt.webChannelTransport) {
        return;
    }
    new QWebChannel(qt.webChannelTransport, function (channel) {
        bridge = channel.objects.%1;
        for (var i = 0; i < queued.length; ++i) {
            bridge.setData(queued[i][0], queued[i][1]);
        }
        queued = [];
    });
})();
)JS")
                      .arg(kBridgeName);
        return source;
    }();
    return script;
}

// Marks the page numbered `number` as shown once it has been parsed to its end (the document
// is "interactive" or "complete"; it is "loading" until then).
void OnPageWritten(QWebEnginePage* page, ClipboardBridge* bridge, quint64 number, quint64 document,
                   const QString& state)
{
    if (bridge->documentNumber != document || bridge->latestPageNumber != number) {
        return; // a later page or a fresh document has taken its place
    }
    if (state == u"interactive" || state == u"complete") {
        bridge->shownPage = number;
        bridge->crashesSinceShown = 0;
        return;
    }
    if (state.isEmpty()) {
        return; // the document is gone; the load that replaced it writes the page again
    }
    QPointer<ClipboardBridge> guard(bridge);
    QTimer::singleShot(kParsePollMs, bridge, [page, guard, number, document] {
        if (!guard) {
            return;
        }
        page->runJavaScript(
            QStringLiteral("document.memoPageNumber===%1?document.readyState:''").arg(number),
            QWebEngineScript::MainWorld, [page, guard, number, document](const QVariant& state) {
                if (guard) {
                    OnPageWritten(page, guard, number, document, state.toString());
                }
            });
    });
}

void WriteLatestPage(QWebEnginePage* page, ClipboardBridge* bridge)
{
    // setHtml would go through a data: URL, which silently fails above 2 MB; the document's own
    // open, write and close take a page of any size.
    QString script = QStringLiteral("document.open();document.write(");
    script += ScriptStringLiteral(bridge->latestPage);
    script += QStringLiteral(");document.close();document.memoPageNumber=");
    script += QString::number(bridge->latestPageNumber);
    script += u';';
    // The window and its globals outlive document.open(), so window.clipboardData stays; should
    // an engine ever drop them, the bridge is set up again for the new document.
    script += QStringLiteral("if(!window.clipboardData||!window.clipboardData.memoBridge){");
    script += BridgeScript();
    script += u'}';
    // The script's value is the document's state: a long page may still be parsing when the
    // script returns, and it counts as shown only once it has been parsed to its end.
    script += QStringLiteral("document.readyState;");
    const quint64 number = bridge->latestPageNumber;
    const quint64 document = bridge->documentNumber;
    page->runJavaScript(
        script, QWebEngineScript::MainWorld,
        [page, guard = QPointer<ClipboardBridge>(bridge), number, document](const QVariant& state) {
            if (guard) {
                OnPageWritten(page, guard, number, document, state.toString());
            }
        });
}

void OnNavigationRequested(QWebEngineNavigationRequest& request)
{
    // The view only ever holds the blank document that pages are written into: nothing in a
    // page, no drop and no key may navigate it elsewhere. (Loads of about:blank itself do not
    // come this way.)
    if (request.url() == kBlankUrl &&
        request.navigationType() != QWebEngineNavigationRequest::LinkClickedNavigation &&
        request.navigationType() != QWebEngineNavigationRequest::FormSubmittedNavigation) {
        request.accept();
    } else {
        request.reject();
    }
}

void OnLoadingChanged(QWebEnginePage* page, ClipboardBridge* bridge,
                      const QWebEngineLoadingInfo& info)
{
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
        // A fresh blank document is on its way (the first one, or the main window or a
        // restarted renderer loading it again): it will not hold the page.
        if (info.url() == kBlankUrl) {
            bridge->waitingForDocument = true;
            bridge->shownPage = 0;
            ++bridge->documentNumber;
        }
        return;
    }
    // The end of a load, or of a refused one. A fresh document does not hold the page: write
    // it. Writing a page loads nothing, and the check keeps it that way should an engine see
    // it otherwise.
    bridge->waitingForDocument = false;
    if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus) {
        bridge->rendererGone = false;
    }
    if (!bridge->hasPage) {
        return;
    }
    const quint64 number = bridge->latestPageNumber;
    const quint64 document = bridge->documentNumber;
    page->runJavaScript(
        QStringLiteral("document.memoPageNumber===%1?document.readyState:'absent'").arg(number),
        QWebEngineScript::MainWorld,
        [page, guard = QPointer<ClipboardBridge>(bridge), number, document](const QVariant& state) {
            if (!guard || guard->documentNumber != document || guard->latestPageNumber != number) {
                return; // a later write or load takes care of it
            }
            if (state.toString() == u"absent") {
                WriteLatestPage(page, guard);
            } else {
                OnPageWritten(page, guard, number, document, state.toString());
            }
        });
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

} // namespace

QWebEngineView* CreateDetailView(QWidget* parent)
{
    auto* view = new QWebEngineView(parent);
    view->setObjectName(QStringLiteral("DetailView"));
    view->setAccessibleName(QStringLiteral("帐号详细信息"));
    view->setContextMenuPolicy(Qt::NoContextMenu);
    view->setAcceptDrops(false);

    // The default profile keeps nothing on disk; the page needs no storage of any kind.
    auto* page = new QWebEnginePage(QWebEngineProfile::defaultProfile(), view);
    QWebEngineSettings* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);

    auto* bridge = new ClipboardBridge(page);
    auto* channel = new QWebChannel(page);
    channel->registerObject(kBridgeName, bridge);
    page->setWebChannel(channel, QWebEngineScript::MainWorld);

    QWebEngineScript script;
    script.setName(QStringLiteral("clipboardData"));
    script.setSourceCode(BridgeScript());
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    page->scripts().insert(script);

    QObject::connect(page, &QWebEnginePage::navigationRequested, &OnNavigationRequested);
    QObject::connect(page, &QWebEnginePage::loadingChanged, bridge,
                     [page, bridge](const QWebEngineLoadingInfo& info) {
                         OnLoadingChanged(page, bridge, info);
                     });
    QObject::connect(page, &QWebEnginePage::newWindowRequested, bridge, &OnNewWindowRequested);
    QObject::connect(page, &QWebEnginePage::renderProcessTerminated, bridge, [page, bridge] {
        // The view is empty now; a fresh document brings the renderer back and gets the latest
        // page, unless that page has just taken the renderer down already.
        bridge->rendererGone = true;
        bridge->shownPage = 0;
        if (++bridge->crashesSinceShown <= 1) {
            page->setUrl(kBlankUrl);
        }
    });

    view->setPage(page);
    page->setUrl(kBlankUrl);
    return view;
}

void ShowAccountDetails(QWebEngineView* view, const AccountRecord& record)
{
    ClipboardBridge* bridge = BridgeOf(view);
    if (bridge == nullptr) {
        return;
    }
    bridge->latestPage = BuildDetailPage(record);
    bridge->hasPage = true;
    ++bridge->latestPageNumber;
    bridge->secretText =
        TrimBlanks(record.UserPasswd).isEmpty() ? QStringLiteral("\u00a0") : record.UserPasswd;
    bridge->hasSecret = !(record.WebSite.isEmpty() && record.LoginURL.isEmpty());
    if (bridge->waitingForDocument) {
        return; // the load under way writes it when it ends
    }
    if (bridge->rendererGone) {
        // A new page deserves a new try after a crash.
        bridge->crashesSinceShown = 0;
        view->page()->setUrl(kBlankUrl);
        return;
    }
    WriteLatestPage(view->page(), bridge);
}

bool IsDetailPageShown(QWebEngineView* view)
{
    const ClipboardBridge* bridge = BridgeOf(view);
    return bridge != nullptr && bridge->hasPage && !bridge->waitingForDocument &&
           bridge->shownPage == bridge->latestPageNumber;
}

#include "DetailView.moc"
