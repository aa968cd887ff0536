#include "platform/page_settling.h"

#include <QVariantMap>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace {

// Run in the isolated world: the first call in a document installs the watch (an observer of
// every change to the document, and a turn through a zero-delay timer and an animation frame,
// queued behind what the page queued at load); each call answers how long the document has
// been unchanged since then, or -1 while the page's queued tasks have not had their turn. An
// animation frame may never come for a view that is not painted, so only the timer is awaited;
// a frame that does come restarts the quiet period.
constexpr const char *kWatchDocument = R"js(
(function () {
    var watch = window.settleWatch;
    if (!watch) {
        // A page without scripts cannot have queued timers; asked once, as it scans the
        // document.
        watch = window.settleWatch = { last: performance.now(), yielded: false,
            scripted: document.scripts.length > 0
                || document.querySelector('[onload],[onerror],[onpageshow]') !== null };
        var touched = function () { watch.last = Math.max(watch.last, performance.now()); };
        new MutationObserver(touched).observe(document, {
            subtree: true, childList: true, characterData: true, attributes: true });
        setTimeout(function () { watch.yielded = true; touched(); }, 0);
        requestAnimationFrame(touched);
    }
    return { quiet: watch.yielded ? performance.now() - watch.last : -1,
             scripted: watch.scripted };
})()
)js";

} // namespace

PageSettling::PageSettling(QObject *parent)
    : QObject(parent)
{
    m_bound.setSingleShot(true);
    // A coarse timer may end a 3 s bound 150 ms early, before a page's late work.
    m_bound.setTimerType(Qt::PreciseTimer);
    m_bound.setInterval(kSettleBound);
    connect(&m_bound, &QTimer::timeout, this, &PageSettling::passBound);
    m_poll.setSingleShot(true);
    m_poll.setInterval(kPollInterval);
    connect(&m_poll, &QTimer::timeout, this, &PageSettling::poll);
}

void PageSettling::watch(QWebEnginePage *page)
{
    ++m_round;
    m_page = page;
    m_loading = false;
    if (m_overdue) {
        finish();
        return;
    }
    if (!m_bound.isActive())
        m_bound.start();
    poll();
}

void PageSettling::pause()
{
    ++m_round;
    m_poll.stop();
    m_loading = true;
}

void PageSettling::cancel()
{
    ++m_round;
    m_poll.stop();
    m_bound.stop();
    m_page.clear();
    m_loading = false;
    m_overdue = false;
}

void PageSettling::passBound()
{
    // In the middle of a load of the page's own, the document may not even have a body yet:
    // the load that is under way ends the settle as soon as it finishes.
    if (m_loading) {
        m_overdue = true;
        return;
    }
    finish();
}

void PageSettling::finish()
{
    cancel();
    emit settled();
}

void PageSettling::poll()
{
    if (!m_page)
        return;
    // A page that does not answer (a script that never lets go) is left to the bound.
    QPointer<PageSettling> self(this);
    m_page->runJavaScript(QString::fromLatin1(kWatchDocument), QWebEngineScript::ApplicationWorld,
                          [self, round = m_round](const QVariant &answer) {
                              if (!self || round != self->m_round)
                                  return;
                              const QVariantMap watch = answer.toMap();
                              const double quiet
                                  = watch.value(QStringLiteral("quiet"), -1.0).toDouble();
                              const auto needed = watch.value(QStringLiteral("scripted")).toBool()
                                  ? kScriptedQuietPeriod
                                  : kQuietPeriod;
                              if (quiet >= double(needed.count()))
                                  self->finish();
                              else
                                  self->m_poll.start();
                          });
}
