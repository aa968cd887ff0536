#include "platform/web_browser.h"

#include "platform/failure.h"

#include <QEventLoop>
#include <QPointer>
#include <QVariantMap>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <memory>

// The text read: the body's innerText (or the scope's part of it), from a world of its own.

namespace {

// Reads the body's rendered text. It runs in a world of its own, where the page's scripts cannot
// replace what document, body or innerText give.
constexpr const char *kReadBodyText = R"js(
(function () {
    var body = document.body;
    return body ? { hasBody: true, text: String(body.innerText) } : { hasBody: false };
})()
)js";

} // namespace

QString WebBrowser::DocumentBodyInnerText()
{
    if (m_rendererGone)
        throw Failure(QStringLiteral("The page at %1 stopped before its text could be read")
                          .arg(m_requestedUrl.toDisplayString()));
    QWebEnginePage *current = page();
    if (!current)
        throw Failure(QStringLiteral("No page has been opened, so there is no text to read"));
    if (m_refusal)
        throw Failure(*m_refusal);
    if (!m_documentArrived && m_offeredAsDownload)
        throw Failure(QStringLiteral("%1 is offered as a file to save, not as a page to show, so "
                                     "it has no text to read")
                          .arg(m_requestedUrl.toDisplayString()));
    if (!m_documentArrived)
        throw Failure(QStringLiteral("No page arrived from %1 within %2 seconds")
                          .arg(m_requestedUrl.toDisplayString())
                          .arg(double(m_waitBound.count()) / 1000.0));

    struct Answer
    {
        bool arrived = false;
        QVariant value;
    };
    auto answer = std::make_shared<Answer>();
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    const QString script
        = m_textScope.isEmpty() ? QString::fromLatin1(kReadBodyText) : m_textScope.readScript();
    current->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                           [answer, waiting](const QVariant &value) {
                               answer->arrived = true;
                               answer->value = value;
                               if (waiting)
                                   waiting->quit();
                           });
    if (!answer->arrived)
        runBounded(loop, m_scriptBound);
    if (!answer->arrived) {
        m_rendererUnresponsive = true;
        throw Failure(QStringLiteral("The page at %1 did not give its text within %2 seconds")
                          .arg(LocationURL().toDisplayString())
                          .arg(double(m_scriptBound.count()) / 1000.0));
    }
    const QVariantMap result = answer->value.toMap();
    if (!result.value(QStringLiteral("hasBody")).toBool())
        throw Failure(
            QStringLiteral("The document at %1 has no body, so it has no text that a reader sees")
                .arg(LocationURL().toDisplayString()));
    m_textScope.checkAnswer(result, LocationURL());
    return result.value(QStringLiteral("text")).toString();
}
