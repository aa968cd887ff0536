#include "platform/web_browser.h"

#include "platform/failure.h"
#include "platform/local_pages.h"
#include "platform/long_operation.h"
#include "platform/memory_budget.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QPointer>
#include <QVariantMap>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <memory>

// The text read: the body's innerText (or the scope's part of it), from a world of its own.

// How long each step of a text read took; off unless asked for (where a large page's time goes).
Q_LOGGING_CATEGORY(lcTextRead, "vantorel.textread", QtWarningMsg)

namespace {

// Reads the body's rendered text. It runs in a world of its own, where the page's scripts cannot
// replace what document, body or innerText give.
constexpr const char *kReadBodyText = R"js(
(function () {
    var body = document.body;
    return body ? { hasBody: true, text: String(body.innerText) } : { hasBody: false };
})()
)js";

// Runs a read script (%1) whose answer holds the text, and tells whether the parser had come to
// the end of the document's data as the text was taken (its readyState is no longer "loading"). A
// text longer than a slice (%2) is kept in the isolated world to be taken in slices: one string of
// a large page would cost the engine and the window a copy of hundreds of megabytes each, and hold
// the window while it is converted. A shorter one comes at once, so that a page that navigates
// itself cannot come between two slices.
constexpr const char *kKeepLongText = R"js(
(function (answer, sliceSize) {
    answer.readyState = document.readyState;
    if (typeof answer.text === 'string' && answer.text.length > sliceSize) {
        self.pageTextForReading = answer.text;
        answer.length = answer.text.length;
        delete answer.text;
    }
    return answer;
})(%1, %2)
)js";

// A slice of the text kept by kKeepLongText, from %1 on, of at most %2 characters; it never ends
// inside a surrogate pair, whose lone half the engine would hand over as U+FFFD.
constexpr const char *kTextSlice = R"js(
(function (start, size) {
    var text = self.pageTextForReading;
    var end = Math.min(start + size, text.length);
    if (end < text.length && end > start && (text.charCodeAt(end - 1) & 0xFC00) === 0xD800)
        --end;
    return text.substring(start, end);
})(%1, %2)
)js";

constexpr const char *kForgetText = "delete self.pageTextForReading";

// The characters in the body's text nodes, counted without building a text: how long reading its
// rendered text may take.
constexpr const char *kCountCharacters = R"js(
(function () {
    if (!document.body)
        return 0;
    var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    var count = 0;
    while (walker.nextNode())
        count += walker.currentNode.length;
    return count;
})()
)js";

// The engine lays the page out to give its rendered text: a large page takes a while. The script
// bound grows by a second for every so many characters of the page.
constexpr qint64 kCharactersPerSecondOfBound = 100000;

} // namespace

QString WebBrowser::DocumentBodyInnerText()
{
    m_textWhole = false;
    if (m_helperLoad) {
        if (!m_helperLoad->isDone())
            throw Failure::refusal(QStringLiteral("No page arrived from %1 within %2 seconds")
                                       .arg(m_requestedUrl.toDisplayString())
                                       .arg(double(m_waitBound.count()) / 1000.0));
        WebPageHelper::Answer &answer = m_helperLoad->answer();
        if (answer.failure)
            throw *answer.failure;
        m_textWhole = answer.whole;
        return answer.text;
    }
    if (m_rendererGone)
        throw Failure(QStringLiteral("The page at %1 stopped before its text could be read")
                          .arg(m_requestedUrl.toDisplayString()));
    QWebEnginePage *current = page();
    if (!current)
        throw Failure(QStringLiteral("No page has been opened, so there is no text to read"));
    if (m_refusal)
        throw Failure::refusal(*m_refusal);
    if (!m_documentArrived && m_offeredAsDownload)
        throw Failure::refusal(
            QStringLiteral("%1 is offered as a file to save, not as a page to show, so "
                           "it has no text to read")
                .arg(m_requestedUrl.toDisplayString()));
    if (!m_documentArrived)
        throw Failure::refusal(QStringLiteral("No page arrived from %1 within %2 seconds")
                                   .arg(m_requestedUrl.toDisplayString())
                                   .arg(double(m_waitBound.count()) / 1000.0));

    // A large document may keep the engine busy for a while after its load (its parse, a
    // collection of its garbage): the count waits as long as the read of a text of the file's
    // size would.
    QElapsedTimer clock;
    clock.start();
    const QString file = LocalPages::fileUrl(current->url()).toLocalFile();
    const qint64 fileBytes = file.isEmpty() ? 0 : QFileInfo(file).size();
    const QVariant characters
        = runScript(QString::fromLatin1(kCountCharacters),
                    m_scriptBound + std::chrono::seconds(fileBytes / kCharactersPerSecondOfBound));
    qCDebug(lcTextRead, "counted %lld characters: %lld ms", characters.toLongLong(),
            clock.restart());
    const std::chrono::milliseconds textBound = m_scriptBound
        + std::chrono::seconds(characters.toLongLong() / kCharactersPerSecondOfBound);
    const QString read
        = m_textScope.isEmpty() ? QString::fromLatin1(kReadBodyText) : m_textScope.readScript();
    const QVariantMap result
        = runScript(QString::fromLatin1(kKeepLongText)
                        .arg(read.trimmed(), QString::number(kTextSliceCharacters)),
                    textBound)
              .toMap();
    qCDebug(lcTextRead, "read the text (%s): %lld ms",
            qPrintable(result.value(QStringLiteral("readyState")).toString()), clock.restart());
    if (!result.value(QStringLiteral("hasBody")).toBool())
        throw Failure(
            QStringLiteral("The document at %1 has no body, so it has no text that a reader sees")
                .arg(LocationURL().toDisplayString()));
    m_textScope.checkAnswer(result, LocationURL());
    const bool parsed
        = result.value(QStringLiteral("readyState")).toString() != QLatin1String("loading");
    if (!result.contains(QStringLiteral("length"))) {
        m_textWhole = parsed && !loadCutShort();
        return result.value(QStringLiteral("text")).toString();
    }
    const qint64 length = result.value(QStringLiteral("length")).toLongLong();
    MemoryBudget::ensureRoomFor(length * 4,
                                QStringLiteral("The text of the page at %1 (%2 characters)")
                                    .arg(LocationURL().toDisplayString())
                                    .arg(QLocale::system().toString(length)));
    QString text;
    text.reserve(length);
    while (text.size() < length) {
        emit textReadProgress(text.size(), length);
        const QString slice
            = runScript(QString::fromLatin1(kTextSlice).arg(text.size()).arg(kTextSliceCharacters),
                        m_scriptBound)
                  .toString();
        if (slice.isEmpty())
            throw Failure(QStringLiteral("The page at %1 gave only part of its text")
                              .arg(LocationURL().toDisplayString()));
        text += slice;
        qCDebug(lcTextRead, "slice to %lld: %lld ms", qint64(text.size()), clock.restart());
    }
    emit textReadProgress(length, length);
    runScript(QString::fromLatin1(kForgetText), m_scriptBound);
    // The engine's word on the load may have come while the slices were taken.
    m_textWhole = parsed && !loadCutShort();
    return text;
}

bool WebBrowser::loadCutShort() const
{
    // A load that did not succeed, with neither the engine's error page nor the server's page for
    // an error status in its place, ended with part of the document shown: the page stopped it,
    // or its transfer broke off.
    return m_lastLoadEnd && !m_lastLoadEnd->errorPage && !m_lastLoadEnd->httpStatus
        && m_lastLoadEnd->status != LoadEnd::Status::Succeeded;
}

QVariant WebBrowser::runScript(const QString &script, std::chrono::milliseconds bound)
{
    QWebEnginePage *current = page();
    struct Answer
    {
        bool arrived = false;
        QVariant value;
    };
    auto answer = std::make_shared<Answer>();
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    current->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                           [answer, waiting](const QVariant &value) {
                               answer->arrived = true;
                               answer->value = value;
                               if (waiting)
                                   waiting->quit();
                           });
    // A stop asked for by the user ends the wait at once.
    LongOperation::quitOnStop(loop);
    if (!answer->arrived)
        runBounded(loop, bound);
    LongOperation::checkpoint();
    if (!answer->arrived) {
        m_rendererUnresponsive = true;
        throw Failure::refusal(
            QStringLiteral("The page at %1 did not give its text within %2 seconds")
                .arg(LocationURL().toDisplayString())
                .arg(double(bound.count()) / 1000.0));
    }
    return answer->value;
}
