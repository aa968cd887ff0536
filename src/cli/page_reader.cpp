#include "cli/page_reader.h"

#include "app/form1.h"
#include "cli/command_line.h"
#include "loading/page_to_text.h"
#include "loading/streamed_documents.h"
#include "platform/failure.h"
#include "platform/file_names.h"
#include "platform/rich_text_box.h"
#include "platform/text_decoding.h"
#include "platform/web_browser.h"

#include <QElapsedTimer>
#include <QFile>

#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Cli {

static_assert(std::chrono::seconds(kLongestLoadSeconds) == WebBrowser::kOverallWaitBound);

namespace {

qint64 wholeSeconds(std::chrono::milliseconds bound)
{
    return std::chrono::duration_cast<std::chrono::seconds>(bound).count();
}

// A file's bytes, checked as a page's file: there, a regular file, readable, not binary.
void checkFile(const QString &path)
{
    const std::optional<struct stat> info = FileNames::status(path);
    if (!info)
        throw Failure(QStringLiteral("does not exist"));
    if (S_ISDIR(info->st_mode))
        throw Failure(QStringLiteral("is a folder, not a file"));
    // Opening a pipe would wait for a writer, and a device may never end.
    if (!S_ISREG(info->st_mode))
        throw Failure(QStringLiteral("is not a regular file (it is a device, a pipe or a "
                                     "socket), not a page"));
    const int descriptor = ::open(FileNames::encode(path).constData(), O_RDONLY | O_CLOEXEC);
    QFile file;
    if (descriptor < 0
        || !file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        const QString reason = descriptor < 0 ? qt_error_string(errno) : file.errorString();
        if (descriptor >= 0)
            ::close(descriptor);
        throw Failure(QStringLiteral("cannot be read: %1").arg(reason));
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Failure(QStringLiteral("cannot be read: %1").arg(file.errorString()));
    if (!TextDecoding::decode(bytes))
        throw Failure(QStringLiteral("holds binary data, not a page"));
}

} // namespace

PageReader::PageReader(std::chrono::milliseconds waitBound, std::chrono::milliseconds loadBound,
                       Rules::RuleSet rules)
    : m_form(std::make_unique<Form1>())
    , m_rules(std::move(rules))
{
    WebBrowser &browser = *m_form->WebBrowser1;
    browser.setWaitBound(waitBound);
    browser.setOverallBound(loadBound);
    // Reading the text belongs to the load: it waits no longer than the load may take.
    browser.setScriptBound(std::min(browser.scriptBound(), loadBound));
    browser.setTextScope(m_rules.scope());
    // The window is shown on the offscreen platform only, so that its browser is a live one as
    // in a window on a screen.
    m_form->show();
}

PageReader::~PageReader() = default;

QString PageReader::pageText(const NamedDocuments::Source &source)
{
    switch (source.kind) {
    case NamedDocuments::Source::Kind::Stream: {
        const StreamedDocuments::LocalCopy copy(source.location);
        if (!TextDecoding::decode(copy.bytes()))
            throw Failure(QStringLiteral("holds binary data, not a page"));
        return readPage(copy.path());
    }
    case NamedDocuments::Source::Kind::File:
        checkFile(source.location);
        break;
    case NamedDocuments::Source::Kind::Address:
        break;
    }
    return readPage(source.location);
}

QString PageReader::readPage(const QString &location)
{
    WebBrowser &browser = *m_form->WebBrowser1;
    QElapsedTimer clock;
    clock.start();
    // The whole load ran out of time: whatever the engine then held is not the page.
    const auto outOfTime
        = [&] { return std::chrono::milliseconds(clock.elapsed()) >= browser.overallBound(); };
    const Failure outOfTimeFailure(QStringLiteral("did not finish loading within %1 seconds in all")
                                       .arg(wholeSeconds(browser.overallBound())));
    HTML::PageText page;
    try {
        page = HTML::ReadPageText(browser, location);
    } catch (const Failure &failure) {
        if (outOfTime())
            throw outOfTimeFailure;
        throw Failure(
            QStringLiteral("could not be read as a page (%1)").arg(failure.description()));
    }
    if (!page.complete && outOfTime())
        throw outOfTimeFailure;
    if (!page.complete)
        throw Failure(QStringLiteral("did not finish loading within %1 seconds")
                          .arg(wholeSeconds(browser.waitBound())));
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
    if (source.kind != NamedDocuments::Source::Kind::Address)
        pane += QChar(13);
    return pane;
}

} // namespace Cli
