#include "cli/page_reader.h"

#include "app/form1.h"
#include "loading/page_to_text.h"
#include "platform/failure.h"
#include "platform/rich_text_box.h"
#include "platform/text_decoding.h"
#include "platform/web_browser.h"

#include <QFile>
#include <QFileInfo>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

namespace Cli {

// How the last load ended, as the engine reported it: the browser itself takes an error page as
// the page, while a script needs to know.
struct PageReader::LoadOutcome
{
    bool ended = false;
    QWebEngineLoadingInfo::LoadStatus status = QWebEngineLoadingInfo::LoadSucceededStatus;
    QWebEngineLoadingInfo::ErrorDomain domain = QWebEngineLoadingInfo::NoErrorDomain;
    int code = 0;
    QString reason;
};

PageReader::PageReader(std::chrono::milliseconds waitBound)
    : m_form(std::make_unique<Form1>())
    , m_outcome(std::make_unique<LoadOutcome>())
{
    m_form->WebBrowser1->setWaitBound(waitBound);
    // The window is shown on the offscreen platform only, so that its browser is a live one as
    // in a window on a screen.
    m_form->show();
    QObject::connect(m_form->WebBrowser1, &WebBrowser::readyStateChanged, m_form.get(),
                     [this] { watchLoads(); });
}

PageReader::~PageReader() = default;

void PageReader::watchLoads()
{
    // The browser builds a new page after a renderer died, so each page is watched as it comes.
    QWebEnginePage *page = m_form->WebBrowser1->page();
    if (!page || page == m_watched)
        return;
    m_watched = page;
    QObject::connect(page, &QWebEnginePage::loadingChanged, m_form.get(),
                     [this](const QWebEngineLoadingInfo &info) {
                         // The empty page that quiets the engine after each read is not the
                         // document's load.
                         if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus
                             || info.url() == QUrl(QStringLiteral("about:blank")))
                             return;
                         m_outcome->ended = true;
                         m_outcome->status = info.status();
                         m_outcome->domain = info.errorDomain();
                         m_outcome->code = info.errorCode();
                         m_outcome->reason = info.errorString();
                     });
}

QString PageReader::pageText(const NamedDocuments::Source &source)
{
    if (source.kind == NamedDocuments::Source::Kind::File) {
        const QFileInfo info(source.location);
        if (!info.exists())
            throw Failure(QStringLiteral("does not exist"));
        if (info.isDir())
            throw Failure(QStringLiteral("is a folder, not a file"));
        // Opening a pipe would wait for a writer, and a device may never end.
        if (!info.isFile())
            throw Failure(QStringLiteral("is not a regular file (it is a device, a pipe or a "
                                         "socket), not a page"));
        QFile file(source.location);
        if (!file.open(QIODevice::ReadOnly))
            throw Failure(QStringLiteral("cannot be read: %1").arg(file.errorString()));
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw Failure(QStringLiteral("cannot be read: %1").arg(file.errorString()));
        if (!TextDecoding::decode(bytes))
            throw Failure(QStringLiteral("holds binary data, not a page"));
    }
    *m_outcome = LoadOutcome();
    WebBrowser &browser = *m_form->WebBrowser1;
    HTML::PageText page;
    try {
        page = HTML::ReadPageText(browser, source.location);
    } catch (const Failure &failure) {
        throw Failure(QStringLiteral("could not be read as a page (%1)").arg(failure.description()));
    }
    if (!page.complete)
        throw Failure(QStringLiteral("did not finish loading within %1 seconds")
                          .arg(std::chrono::duration_cast<std::chrono::seconds>(browser.waitBound())
                                   .count()));
    if (m_outcome->ended && m_outcome->status == QWebEngineLoadingInfo::LoadFailedStatus) {
        if (m_outcome->domain == QWebEngineLoadingInfo::HttpStatusCodeDomain)
            throw Failure(QStringLiteral("could not be loaded: the server answered with HTTP "
                                         "status %1")
                              .arg(m_outcome->code));
        throw Failure(QStringLiteral("could not be loaded: %1")
                          .arg(m_outcome->reason.isEmpty() ? QStringLiteral("error %1")
                                                                 .arg(m_outcome->code)
                                                           : m_outcome->reason));
    }
    if (m_outcome->ended && m_outcome->status == QWebEngineLoadingInfo::LoadStoppedStatus)
        throw Failure(QStringLiteral("is not shown as a page (the engine would save it as a "
                                     "download)"));
    return page.text;
}

QString PageReader::paneText(const NamedDocuments::Source &source)
{
    const QString text = pageText(source);
    QString pane;
    try {
        // The name only goes into a message; asking for the page text file's path would make
        // its folder.
        pane = RichTextBox::TextOfFile(HTML::PageTextFileBytes(text), source.location);
    } catch (const Failure &failure) {
        throw Failure(QStringLiteral("gives a page text that a pane cannot load (%1)")
                          .arg(failure.description()));
    }
    // "Load HTML" closes a file's text with a carriage return; "Load Site" adds none.
    if (source.kind == NamedDocuments::Source::Kind::File)
        pane += QChar(13);
    return pane;
}

} // namespace Cli
