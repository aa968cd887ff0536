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
#include <QEventLoop>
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
                       Rules::RuleSet rules, int pages)
    : m_form(std::make_unique<Form1>())
    , m_rules(std::move(rules))
{
    WebBrowser *first = m_form->WebBrowser1;
    for (int i = 0; i < std::max(1, pages); ++i) {
        WebBrowser *browser = first;
        if (i > 0) {
            // Another browser of the window's kind, in the window's browser's place: a page's
            // layout, and so its text, depends on the size of its view.
            browser = new WebBrowser(m_form.get());
            browser->setObjectName(QStringLiteral("WebBrowser1_%1").arg(i + 1));
            browser->setGeometry(first->geometry());
        }
        browser->setWaitBound(waitBound);
        browser->setOverallBound(loadBound);
        // Reading the text belongs to the load: it waits no longer than the load may take.
        browser->setScriptBound(std::min(browser->scriptBound(), loadBound));
        browser->setTextScope(m_rules.scope());
        Page page;
        page.browser = browser;
        m_pages.push_back(std::move(page));
    }
    // The window is shown on the offscreen platform only, so that its browsers are live ones as
    // in a window on a screen.
    m_form->show();
}

PageReader::~PageReader() = default;

void PageReader::startPage(Page &page, const NamedDocuments::Source &source)
{
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<StreamedDocuments::LocalCopy> copy;
    QString location = source.location;
    switch (source.kind) {
    case NamedDocuments::Source::Kind::Stream:
        copy = std::make_unique<StreamedDocuments::LocalCopy>(source.location);
        if (!TextDecoding::decode(copy->bytes()))
            throw Failure(QStringLiteral("holds binary data, not a page"));
        location = copy->path();
        break;
    case NamedDocuments::Source::Kind::File:
        checkFile(source.location);
        break;
    case NamedDocuments::Source::Kind::Address:
        break;
    }
    try {
        page.browser->Navigate(location);
    } catch (const Failure &failure) {
        throw Failure(
            QStringLiteral("could not be read as a page (%1)").arg(failure.description()));
    }
    page.source = source;
    page.copy = std::move(copy);
    page.startTime = std::chrono::milliseconds(clock.elapsed());
    page.busy = true;
}

QString PageReader::finishPage(Page &page)
{
    WebBrowser &browser = *page.browser;
    page.busy = false;
    // The copy of a stream is kept until the engine is done with it.
    const std::unique_ptr<StreamedDocuments::LocalCopy> copy = std::move(page.copy);
    // The time that the load took: its start, its wait, and what came after the wait, but not
    // the time its page lay ready while other pages were seen to.
    QElapsedTimer afterWait;
    if (browser.loadWaitOver())
        afterWait.start();
    const QMetaObject::Connection waitEnded
        = QObject::connect(&browser, &WebBrowser::loadWaitEnded, [&afterWait] {
              if (!afterWait.isValid())
                  afterWait.start();
          });
    const auto outOfTime = [&] {
        const std::chrono::milliseconds after(afterWait.isValid() ? afterWait.elapsed() : 0);
        return page.startTime + browser.loadWaitTime() + after >= browser.overallBound();
    };
    const Failure outOfTimeFailure(QStringLiteral("did not finish loading within %1 seconds in all")
                                       .arg(wholeSeconds(browser.overallBound())));
    HTML::PageText text;
    try {
        text = HTML::FinishPageText(browser);
    } catch (const Failure &failure) {
        QObject::disconnect(waitEnded);
        if (outOfTime())
            throw outOfTimeFailure;
        throw Failure(
            QStringLiteral("could not be read as a page (%1)").arg(failure.description()));
    }
    QObject::disconnect(waitEnded);
    // The whole load ran out of time: whatever the engine then held is not the page.
    if (!text.complete && outOfTime())
        throw outOfTimeFailure;
    if (!text.complete)
        throw Failure(QStringLiteral("did not finish loading within %1 seconds")
                          .arg(wholeSeconds(browser.waitBound())));
    // The browser takes an error page for a page; a script needs to know.
    const std::optional<LoadEnd> &end = browser.lastLoadEnd();
    if (end && end->status == LoadEnd::Status::Failed) {
        if (end->httpStatus)
            throw Failure(QStringLiteral("could not be loaded: the server answered with HTTP "
                                         "status %1")
                              .arg(end->errorCode));
        throw Failure(QStringLiteral("could not be loaded: %1")
                          .arg(end->errorString.isEmpty()
                                   ? QStringLiteral("error %1").arg(end->errorCode)
                                   : end->errorString));
    }
    if (end && end->status == LoadEnd::Status::Stopped)
        throw Failure(QStringLiteral("is not shown as a page (the engine would save it as a "
                                     "download)"));
    return text.text;
}

QString PageReader::pageText(const NamedDocuments::Source &source)
{
    Page &page = m_pages.front();
    startPage(page, source);
    return finishPage(page);
}

QString PageReader::paneText(const NamedDocuments::Source &source)
{
    return PaneTextOf(pageText(source), source);
}

void PageReader::startPane(int page, const NamedDocuments::Source &source)
{
    startPage(m_pages.at(std::size_t(page)), source);
}

int PageReader::waitForReadyPage()
{
    for (;;) {
        bool busy = false;
        for (std::size_t i = 0; i < m_pages.size(); ++i) {
            if (!m_pages[i].busy)
                continue;
            busy = true;
            if (m_pages[i].browser->loadWaitOver())
                return int(i);
        }
        if (!busy)
            return -1;
        QEventLoop loop;
        for (const Page &page : m_pages) {
            if (page.busy)
                QObject::connect(page.browser, &WebBrowser::loadWaitEnded, &loop,
                                 &QEventLoop::quit);
        }
        loop.exec();
    }
}

QString PageReader::finishPane(int page)
{
    Page &finished = m_pages.at(std::size_t(page));
    const NamedDocuments::Source source = finished.source;
    return PaneTextOf(finishPage(finished), source);
}

QString PaneTextOf(const QString &pageText, const NamedDocuments::Source &source)
{
    QString pane;
    try {
        // The name only goes into a message; asking for the page text file's path would make
        // its folder.
        pane = RichTextBox::TextOfFile(HTML::PageTextFileBytes(pageText), source.location);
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
