/*
 * Finds out whether CSS selectors are well formed by giving them to querySelector in a hidden web
 * page, and keeps the verdicts. ask() puts a question into m_sent, or into m_waiting while another
 * is with the engine. send() starts the page when there is none, and the page's loadFinished
 * signal calls send() again. The script's result goes to takeAnswer(); a timeout, a failed load or
 * an ended page goes to fail(). Both finish through endSent(), which moves the waiting question up
 * before the signals for the old one go out.
 */
#include "platform/selector_check.h"

#include "platform/hidden_page.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>

namespace {

// The judge's empty document asks for nothing; whatever asks all the same is refused.
class RefuseEveryRequest final : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo &info) override { info.block(true); }
};

// Gives each selector to querySelector of an empty fragment, as the read of a page gives it to
// the page's document: the same parser, and nothing to match.
constexpr const char *kJudgeSelectors = R"js(
(function (selectors) {
    var fragment = document.createDocumentFragment();
    return selectors.map(function (selector) {
        try {
            fragment.querySelector(selector);
            return '';
        } catch (e) {
            return String((e && e.message) || e) || 'not a selector';
        }
    });
})(%1)
)js";

// startPage() loads this address and its navigation filter accepts no other, so both must use the
// same value.
const QUrl kEmptyDocument(QStringLiteral("about:blank"));

} // namespace

SelectorCheck::SelectorCheck(QObject *parent)
    : QObject(parent)
    , m_bound(new QTimer(this))
{
    m_bound->setSingleShot(true);
    m_bound->setInterval(kAnswerBound);
    connect(m_bound, &QTimer::timeout, this, [this] {
        fail(QStringLiteral("the engine did not answer within %1 seconds")
                 .arg(std::chrono::duration_cast<std::chrono::seconds>(kAnswerBound).count()));
    });
}

SelectorCheck::~SelectorCheck()
{
    // The engine wants a profile's pages gone before the profile.
    delete m_page;
}

std::optional<QString> SelectorCheck::verdict(const QString &selector) const
{
    const auto found = m_verdicts.constFind(selector);
    if (found == m_verdicts.cend())
        return std::nullopt;
    return *found;
}

quint64 SelectorCheck::ask(const QStringList &selectors)
{
    // A selector that is with the engine right now still counts as unjudged and may wait a second
    // time; endSent() strikes it out once its verdict is in.
    QStringList unjudged;
    for (const QString &selector : selectors) {
        if (!m_verdicts.contains(selector) && !unjudged.contains(selector))
            unjudged.append(selector);
    }
    if (unjudged.isEmpty())
        return 0;
    const quint64 number = ++m_lastNumber;
    // One question at a time is with the engine; the others wait together as one.
    const bool sendNow = !m_sent;
    // While question 1 is out, asking for "b" (number 2) and then for "b" and "c" (number 3)
    // leaves one waiting question with numbers 2, 3 and selectors "b", "c"; one script run answers
    // both.
    std::optional<Question> &joined = sendNow ? m_sent : m_waiting;
    if (!joined)
        joined.emplace();
    joined->numbers.append(number);
    for (const QString &selector : std::as_const(unjudged)) {
        if (!joined->selectors.contains(selector))
            joined->selectors.append(selector);
    }
    if (sendNow)
        send();
    return number;
}

bool SelectorCheck::isOpen(quint64 number) const
{
    return (m_sent && m_sent->numbers.contains(number))
        || (m_waiting && m_waiting->numbers.contains(number));
}

bool SelectorCheck::waitFor(quint64 number, std::chrono::milliseconds bound)
{
    // A number that is not open has been answered unless m_failed holds it. The 0 that ask()
    // returns when nothing needs judging therefore gives true at once.
    if (!isOpen(number))
        return !m_failed.contains(number);
    QEventLoop loop;
    bool answeredIt = false;
    // Other questions may end while this loop runs, so their signals are passed over.
    const auto ended = [&](quint64 which, bool answered) {
        if (which != number)
            return;
        answeredIt = answered;
        loop.quit();
    };
    const QMetaObject::Connection onAnswer = connect(this, &SelectorCheck::answered, &loop,
                                                     [&](quint64 which) { ended(which, true); });
    const QMetaObject::Connection onFailure
        = connect(this, &SelectorCheck::failed, &loop,
                  [&](quint64 which, const QString &) { ended(which, false); });
    // When this timer ends the loop, the result is false but the question stays open and may still
    // be answered later.
    QTimer::singleShot(bound, &loop, &QEventLoop::quit);
    if (isOpen(number))
        loop.exec();
    disconnect(onAnswer);
    disconnect(onFailure);
    return answeredIt;
}

void SelectorCheck::startPage()
{
    // The profile is made once and outlives its pages; after a failure only the page is made anew.
    if (!m_profile) {
        // Off the record, as the window's own engine: nothing is kept, and no folder is made
        // (see WebBrowser::createProfile).
        m_profile = new QWebEngineProfile(this);
        m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        m_profile->setSpellCheckEnabled(false);
        // Nothing can be created below /dev/null, since it is not a folder, so the engine cannot
        // store anything at this path.
        m_profile->setPersistentStoragePath(QStringLiteral("/dev/null/vantorel-engine"));
        // The profile does not take ownership of an interceptor; as its parent it deletes this
        // one.
        m_profile->setUrlRequestInterceptor(new RefuseEveryRequest(m_profile));
        QWebEngineSettings *settings = m_profile->settings();
        settings->setAttribute(QWebEngineSettings::AutoLoadImages, false);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
        settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
        settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
        settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
        settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
        settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    }
    m_pageReady = false;
    m_page = new HiddenPage(m_profile, this,
                            [](const QUrl &url, QWebEnginePage::NavigationType, bool) {
                                return url == kEmptyDocument;
                            });
    // The page is captured so that a late signal from a page that fail() has dropped is not taken
    // for one from its successor. The m_pageReady test keeps a second loadFinished from sending
    // the same question twice.
    connect(m_page, &QWebEnginePage::loadFinished, this, [this, page = m_page.data()](bool ok) {
        if (page != m_page || m_pageReady)
            return;
        if (!ok) {
            fail(QStringLiteral("the engine could not open an empty document"));
            return;
        }
        m_pageReady = true;
        send();
    });
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this, [this, page = m_page.data()] {
        if (page == m_page)
            fail(QStringLiteral("the engine's page ended"));
    });
    m_page->load(kEmptyDocument);
}

void SelectorCheck::send()
{
    if (!m_sent)
        return;
    // A question that has to start the page passes here twice, before the load and after it. The
    // running timer is left alone, so loading and answering share one bound.
    if (!m_bound->isActive())
        m_bound->start();
    if (!m_page) {
        startPage();
        return;
    }
    if (!m_pageReady)
        return;
    // fail() raises this number too, so an answer to a question already given up no longer matches
    // and is dropped.
    const quint64 sending = ++m_sending;
    // Compact JSON is also a script array literal, with quotes and back-slashes in the selectors
    // escaped, so it can stand in the script as the function's argument.
    const QString list
        = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(m_sent->selectors))
                                .toJson(QJsonDocument::Compact));
    // The callback may run after this object is gone, hence the guarded pointer.
    QPointer<SelectorCheck> alive(this);
    m_page->runJavaScript(QString::fromLatin1(kJudgeSelectors).arg(list),
                          QWebEngineScript::ApplicationWorld,
                          [alive, sending](const QVariant &answer) {
                              if (alive && alive->m_sending == sending)
                                  alive->takeAnswer(answer);
                          });
}

void SelectorCheck::takeAnswer(const QVariant &answer)
{
    const QVariantList reasons = answer.toList();
    // The script returns one text per selector in the same order, and a sent question has at least
    // one selector. A script that did not run gives an empty list, so the sizes differ.
    if (!m_sent || reasons.size() != m_sent->selectors.size()) {
        fail(QStringLiteral("the engine gave no answer"));
        return;
    }
    // An empty text means accepted; the script's fallback wording keeps a refusal from ever being
    // empty.
    for (qsizetype i = 0; i < reasons.size(); ++i)
        m_verdicts.insert(m_sent->selectors.at(i), reasons.at(i).toString());
    // Copied first because endSent() replaces m_sent. The signals come last, so a slot that calls
    // ask() or isOpen() finds the state settled.
    const QList<quint64> numbers = m_sent->numbers;
    endSent();
    for (const quint64 number : numbers)
        emit answered(number);
}

// Gives up the question in m_sent and its page. No verdict is stored, so the same selectors can be
// asked again, and a waiting question goes to a new page.
void SelectorCheck::fail(const QString &reason)
{
    // A page that failed once is not trusted with the next question.
    ++m_sending;
    m_pageReady = false;
    if (m_page)
        m_page->deleteLater();
    m_page = nullptr;
    const QList<quint64> numbers = m_sent ? m_sent->numbers : QList<quint64>();
    // Kept after the signal has gone out, so that a later waitFor() on the number returns false.
    for (const quint64 number : numbers)
        m_failed.insert(number);
    endSent();
    for (const quint64 number : numbers)
        emit failed(number, reason);
}

void SelectorCheck::endSent()
{
    // send() starts the timer only when it is idle, so it must stop here for the next question to
    // get its full time.
    m_bound->stop();
    m_sent = std::exchange(m_waiting, std::nullopt);
    if (m_sent) {
        // The waiting question may hold selectors judged in the meantime; they need no asking.
        m_sent->selectors.removeIf([this](const QString &s) { return m_verdicts.contains(s); });
        if (m_sent->selectors.isEmpty()) {
            const QList<quint64> numbers = m_sent->numbers;
            m_sent.reset();
            // No script run is needed, but ask() promises its signal from the event loop, so it is
            // posted instead of emitted here. The numbers are no longer open by then, and a new
            // question can already be in m_sent.
            QTimer::singleShot(0, this, [this, numbers] {
                for (const quint64 number : numbers)
                    emit answered(number);
            });
            return;
        }
        send();
    }
}
