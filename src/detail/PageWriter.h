// Keeps the latest detail page written in a web page's blank document, through reloads and crashes.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class QWebEngineLoadingInfo;
class QWebEnginePage;

// The one document a detail view ever loads; pages are written into it, never navigated to.
const QUrl& BlankDocumentUrl();

// Writes pages into the blank document of one QWebEnginePage, whose child it is. The page loads
// that document at the start, whenever something points it there again, and after its renderer
// has gone away; every fresh document gets the latest page written again. The last page asked
// for wins: an answer from the document about an earlier page or an earlier document is dropped.
class PageWriter final : public QObject
{
    Q_OBJECT

public:
    enum class State {
        // A blank document is on its way; a page asked for meanwhile is written when it is there.
        LoadingDocument,
        // The document is there: it holds the latest page, or the page is being written.
        Ready,
        // The renderer has gone away and taken the document with it.
        RendererGone,
        // A blank document is on its way to a renderer started again after a crash.
        ReloadingAfterCrash,
    };

    // `documentScript` runs with every write, so that a document keeps what the page's script
    // needs even should an engine drop the window's globals on document.open(); it should set
    // up only what is missing.
    PageWriter(QWebEnginePage* page, QString documentScript);

    // Writes `html` into the document, replacing all of it, as soon as there is a document.
    void show(const QString& html);

    // True once the document holds the page of the last show(), parsed to its end.
    bool isShown() const;

    State state() const { return m_state; }

private:
    // Which page, in which document, a question to the document was about.
    struct Ticket
    {
        quint64 page = 0;
        quint64 document = 0;
    };
    using AnswerHandler = void (PageWriter::*)(Ticket, const QString&);

    void onLoadingChanged(const QWebEngineLoadingInfo& info);
    void onRendererGone();
    void writeLatestPage();
    void onLoadCheckAnswer(Ticket asked, const QString& answer);
    void onWriteAnswer(Ticket asked, const QString& readyState);

    // Runs `script` in the document and hands its answer to `handler`, unless by then a later
    // page or a fresh document has taken the place of the one `asked` was about.
    void askDocument(Ticket asked, const QString& script, AnswerHandler handler);
    Ticket latest() const { return {m_latestPageNumber, m_documentNumber}; }
    bool isLatest(Ticket asked) const;
    bool rendererGone() const;

    QWebEnginePage* m_page;
    const QString m_documentScript;
    State m_state = State::LoadingDocument;
    QString m_latestPage;
    bool m_hasPage = false;
    // Each page gets the next number; the document holds the page numbered m_shownPage.
    quint64 m_latestPageNumber = 0;
    quint64 m_shownPage = 0;
    // Counts the documents, each blank load and each renderer crash ending one.
    quint64 m_documentNumber = 0;
    // Crashes since a page was last shown: a page that takes the renderer down is written once
    // more, not again and again.
    int m_crashesSinceShown = 0;
};
