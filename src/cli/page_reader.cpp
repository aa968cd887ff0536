#include "cli/page_reader.h"

#include "app/form1.h"
#include "loading/page_to_text.h"
#include "platform/failure.h"
#include "platform/rich_text_box.h"
#include "platform/text_decoding.h"
#include "platform/web_browser.h"

#include <QFile>
#include <QFileInfo>

namespace Cli {

PageReader::PageReader(std::chrono::milliseconds waitBound)
    : m_form(std::make_unique<Form1>())
{
    m_form->WebBrowser1->setWaitBound(waitBound);
    // The window is shown on the offscreen platform only, so that its browser is a live one as
    // in a window on a screen.
    m_form->show();
}

PageReader::~PageReader() = default;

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
    // The browser takes an error page for a page; a script needs to know.
    const std::optional<QWebEngineLoadingInfo> &end = browser.lastLoadEnd();
    if (end && end->status() == QWebEngineLoadingInfo::LoadFailedStatus) {
        if (end->errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain)
            throw Failure(QStringLiteral("could not be loaded: the server answered with HTTP "
                                         "status %1")
                              .arg(end->errorCode()));
        throw Failure(QStringLiteral("could not be loaded: %1")
                          .arg(end->errorString().isEmpty()
                                   ? QStringLiteral("error %1").arg(end->errorCode())
                                   : end->errorString()));
    }
    if (end && end->status() == QWebEngineLoadingInfo::LoadStoppedStatus)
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
