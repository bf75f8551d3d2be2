// Writing the detail pages into the view's blank document and keeping the latest one there.
#include "detail/PageWriter.h"

#include "detail/DetailPage.h"

#include <QPointer>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <utility>

namespace {

// How often to look whether a long page has been parsed to its end.
constexpr int kParsePollMs = 10;

// The document's state ("loading", "interactive", "complete") while it holds page `number`,
// and `otherwise` while it does not.
QString ReadyStateScript(quint64 number, const char* otherwise)
{
    return QStringLiteral("document.memoPageNumber===%1?document.readyState:'%2'")
        .arg(number)
        .arg(QLatin1String(otherwise));
}

} // namespace

const QUrl& BlankDocumentUrl()
{
    static const QUrl url(QStringLiteral("about:blank"));
    return url;
}

PageWriter::PageWriter(QWebEnginePage* page, QString documentScript)
    : QObject(page), m_page(page), m_documentScript(std::move(documentScript))
{
    connect(page, &QWebEnginePage::loadingChanged, this, &PageWriter::onLoadingChanged);
    connect(page, &QWebEnginePage::renderProcessTerminated, this, &PageWriter::onRendererGone);
}

void PageWriter::show(const QString& html)
{
    m_latestPage = html;
    m_hasPage = true;
    ++m_latestPageNumber;
    switch (m_state) {
    case State::LoadingDocument:
    case State::ReloadingAfterCrash:
        return; // the load under way writes it when it ends
    case State::RendererGone:
        // A new page deserves a new try after a crash.
        m_crashesSinceShown = 0;
        m_page->setUrl(BlankDocumentUrl());
        return;
    case State::Ready:
        writeLatestPage();
        return;
    }
}

bool PageWriter::isShown() const
{
    return m_hasPage && m_state == State::Ready && m_shownPage == m_latestPageNumber;
}

bool PageWriter::isLatest(Ticket asked) const
{
    return asked.page == m_latestPageNumber && asked.document == m_documentNumber;
}

bool PageWriter::rendererGone() const
{
    return m_state == State::RendererGone || m_state == State::ReloadingAfterCrash;
}

void PageWriter::onLoadingChanged(const QWebEngineLoadingInfo& info)
{
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
        // A fresh blank document is on its way (the first one, or the main window or a
        // restarted renderer loading it again): it will not hold the page.
        if (info.url() == BlankDocumentUrl()) {
            m_state = rendererGone() ? State::ReloadingAfterCrash : State::LoadingDocument;
            m_shownPage = 0;
            ++m_documentNumber;
        }
        return;
    }
    // The end of a load, or of a refused one. A load that succeeded has a renderer behind it.
    if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus || !rendererGone()) {
        m_state = State::Ready;
    } else {
        m_state = State::RendererGone;
    }
    if (!m_hasPage) {
        return;
    }
    // A fresh document does not hold the page: write it. Writing a page loads nothing, and the
    // check keeps it that way should an engine see it otherwise.
    askDocument(latest(), ReadyStateScript(m_latestPageNumber, "absent"),
                &PageWriter::onLoadCheckAnswer);
}

void PageWriter::onRendererGone()
{
    // The document is gone with the renderer; a fresh one brings the renderer back and gets the
    // latest page, unless that page has just taken the renderer down already.
    const bool loading = m_state == State::LoadingDocument || m_state == State::ReloadingAfterCrash;
    m_state = loading ? State::ReloadingAfterCrash : State::RendererGone;
    m_shownPage = 0;
    ++m_documentNumber;
    if (++m_crashesSinceShown <= 1) {
        m_page->setUrl(BlankDocumentUrl());
    }
}

void PageWriter::writeLatestPage()
{
    // setHtml would go through a data: URL, which silently fails above 2 MB; the document's own
    // open, write and close take a page of any size.
    QString script = QStringLiteral("document.open();document.write(");
    script += ScriptStringLiteral(m_latestPage);
    script += QStringLiteral(");document.close();document.memoPageNumber=");
    script += QString::number(m_latestPageNumber);
    script += u';';
    // The window and its globals outlive document.open(), so what the document script set up
    // stays; should an engine ever drop them, it is set up again for the new document.
    script += m_documentScript;
    // The script's value is the document's state: a long page may still be parsing when the
    // script returns, and it counts as shown only once it has been parsed to its end.
    script += QStringLiteral(";document.readyState;");
    askDocument(latest(), script, &PageWriter::onWriteAnswer);
}

void PageWriter::onLoadCheckAnswer(Ticket asked, const QString& answer)
{
    if (answer == u"absent") {
        writeLatestPage();
    } else {
        onWriteAnswer(asked, answer);
    }
}

void PageWriter::onWriteAnswer(Ticket asked, const QString& readyState)
{
    if (readyState == u"interactive" || readyState == u"complete") {
        m_shownPage = asked.page;
        m_crashesSinceShown = 0;
        return;
    }
    if (readyState.isEmpty()) {
        return; // the document is gone; the load that replaced it writes the page again
    }
    // Still parsing: look again in a moment.
    QTimer::singleShot(kParsePollMs, this, [this, asked] {
        askDocument(asked, ReadyStateScript(asked.page, ""), &PageWriter::onWriteAnswer);
    });
}

void PageWriter::askDocument(Ticket asked, const QString& script, AnswerHandler handler)
{
    m_page->runJavaScript(
        script, QWebEngineScript::MainWorld,
        [self = QPointer<PageWriter>(this), asked, handler](const QVariant& answer) {
            if (self && self->isLatest(asked)) {
                (self.data()->*handler)(asked, answer.toString());
            }
        });
}
