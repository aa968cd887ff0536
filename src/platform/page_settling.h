#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>

class QWebEnginePage;

// Tells when a loaded page has settled: the tasks that it queued at load time (zero-delay
// timers, ready handlers, animation frames, observers' first callbacks) have had their turn and
// its document has not changed for a quiet period; or when the settle bound has passed, for a
// page that never settles (a clock, a ticker). It watches from the isolated world that reads the
// text, so the page's own scripts never see the watching.
class PageSettling : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageSettling)

public:
    // Nothing but a script changes a document after its load, so a document without scripts
    // only waits a short quiet period, in case a script came in a way the watch does not see;
    // it keeps a static page's text about as quick as before (the page-to-text benchmark).
    static constexpr std::chrono::milliseconds kQuietPeriod {100};
    // A page with scripts may have queued timers of a few hundred milliseconds at load (a
    // section revealed, a header rewritten): they are not visible from outside the page, so
    // such a page must stay unchanged for longer than those timers before its text is taken.
    static constexpr std::chrono::milliseconds kScriptedQuietPeriod {600};
    // The longest settle after the load finished: long enough for a quiet period after the
    // late work of a slow page, short enough that a page that never settles gives its text
    // without keeping the user waiting.
    static constexpr std::chrono::milliseconds kSettleBound {3000};
    // How often the document is asked how long it has been unchanged.
    static constexpr std::chrono::milliseconds kPollInterval {25};

    explicit PageSettling(QObject *parent = nullptr);

    // The page's load finished: watches its document. The bound runs from the first load that
    // finished since the last cancel, so a page that keeps navigating itself still ends at it.
    void watch(QWebEnginePage *page);
    // The page started a load of its own: its document is about to change, so the watch waits
    // for that load to finish; the bound keeps running. Once the bound has passed, that load's
    // finish ends the settle at once.
    void pause();
    // Ends the watch and the bound without a report (a new load, Stop, a dead renderer).
    void cancel();

signals:
    void settled();

private:
    void poll();
    void passBound();
    void finish();

    QPointer<QWebEnginePage> m_page;
    QTimer m_bound;
    QTimer m_poll;
    // Counts watches, so an answer to an earlier poll completes nothing later.
    quint64 m_round = 0;
    // The page is loading a document of its own (after pause, before the next watch).
    bool m_loading = false;
    // The bound passed while the page was loading.
    bool m_overdue = false;
};
