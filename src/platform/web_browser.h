#pragma once

#include "platform/load_end.h"
#include "platform/page_scope.h"
#include "platform/web_page_helper.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

class LocalFileServer;
class PageSettling;
class QEventLoop;
class QTimer;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

// The embedded web browser that turns a page into the text a reader sees. It lives below the
// window's client area and is never seen. The engine behind it (Chromium, through Qt WebEngine)
// starts on the first Navigate, so its start-up never delays the window's first paint.
//
// It is set up as a careful embedded browser: nothing is kept between runs (off-the-record
// profile, which makes no folder anywhere), every permission request is
// refused, pages cannot open windows or show dialogs, nothing is downloaded, plugins are off,
// WebRTC is off. A local file is shown with an origin of its own (LocalPages): it uses its style
// sheets, scripts, fonts and images, reads no other file and reaches no network (RequestGuard),
// and no page can put another document in place of the one asked for (NavigationRules). On the
// helper road (WebPages) a web address is read by a helper process, and the engine here, which
// opens the local files, has no network at all.
class WebBrowser : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WebBrowser)

public:
    // The loading states that ReadyState reports.
    enum ReadyStateValue {
        READYSTATE_UNINITIALIZED = 0,
        READYSTATE_LOADING = 1,
        READYSTATE_COMPLETE = 4,
    };

    // How long the wait for a page lets the event loop run without progress (nothing more
    // arrived, the document did not grow) before the text is taken as the document holds it.
    static constexpr std::chrono::milliseconds kDefaultWaitBound {30000};
    // The longest wait for a page that keeps making progress, unless a shorter one is set.
    static constexpr std::chrono::milliseconds kOverallWaitBound {300000};
    // How often the wait looks for progress.
    static constexpr std::chrono::milliseconds kProgressCheckInterval {1000};
    // How long the page may take to answer the script that reads its text.
    static constexpr std::chrono::milliseconds kDefaultScriptBound {10000};
    // How long after a load stopped without a document the engine may still tell of a download.
    static constexpr std::chrono::milliseconds kDownloadNoticeBound {1000};
    // A local file larger than this loads with the engine's view hidden: a visible page is laid out
    // again at every step of its parse, which made a 100 MB page take 15 times as long, and ran
    // the renderer out of memory; hidden, it is laid out once, when its text is read.
    static constexpr qint64 kLargeDocumentBytes = qint64(16) << 20;
    // A page's text longer than this comes from the engine in slices of this many characters
    // (never ending inside a surrogate pair), not in one string.
    static constexpr int kTextSliceCharacters = 1 << 20;
    // How long Stop lets the empty document take the page's place before it ends the renderer.
    static constexpr std::chrono::milliseconds kStopBound {3000};

    explicit WebBrowser(QWidget *parent = nullptr);
    ~WebBrowser() override;

    // Process-wide set-up that must run before the QApplication is created: the engine shares
    // its OpenGL contexts with Qt, runs hardened, knows the local documents' scheme, and keeps
    // Chromium's sandbox on except as root, where Chromium refuses to start sandboxed and
    // "--no-sandbox" is added. With the helper road, web addresses are read by a helper process
    // and this process's engine gets no network at all (see WebPages).
    static void prepareProcess(WebPages::Road road = WebPages::Road::ThisEngine);
    // The flags prepareProcess gives Chromium: the user's own, then the hardening flags, then
    // "--no-sandbox" as root only; none is given twice.
    static QByteArray chromiumFlags(const QByteArray &existing, bool runningAsRoot);
    // The switches that cut the engine's attack surface, each with its reason in the source.
    static QList<QByteArray> hardeningFlags();

    // Starts loading the address and returns at once; from here on ReadyState describes the new
    // page. An absolute local path is opened as a file; anything else is read as a typed
    // address. Throws Failure for an address that cannot be opened, and for a local file that
    // holds no page (unreadable, binary, or a device, pipe or socket).
    void Navigate(const QString &address);
    int ReadyState() const { return m_readyState; }

    // ReadyState becomes 4 once the load has finished and the page has settled (see
    // PageSettling): what the page's scripts do at load time is in its text, so loading the
    // same page again gives the same text.

    // Lets the event loop run until ReadyState is 4, the wait bound has passed without progress,
    // or the overall bound has passed; true when the page is complete. Throws Failure when another
    // Navigate or Stop ran inside the wait, as the engine then no longer holds the page that this
    // wait was for. Both bounds count from the Navigate, so a page that loads while the caller
    // attends to other pages waits no longer in all; a wait that is over when it is called
    // returns at once, with what was found when it ended.
    bool WaitWhileLoading();
    // Whether the wait for the last Navigate's page is over: the page is complete or a bound has
    // passed (or Stop ended it). loadWaitEnded tells when it comes to an end.
    bool loadWaitOver() const { return m_waitOver; }
    // How long the wait for the current load has run: until it ended, when it is over.
    std::chrono::milliseconds loadWaitTime() const
    {
        return std::chrono::milliseconds(m_waitOver ? m_waitTime : m_loadClock.elapsed());
    }

    // Ends the page: an empty document takes its place, so nothing of it runs any more and none
    // of its own navigations can complete while the next load waits. A page that did not
    // answer, or that does not give way within a short bound, has its renderer ended instead.
    // Any wait still running for an earlier Navigate ends.
    void Stop();

    // The innerText of the document's body, read by a script in a world of its own that the
    // page's scripts cannot reach. Throws Failure when the address asked for has shown no
    // document (none arrived within the wait, or the engine took it as a download), when the
    // page tried a navigation that was refused (its message says which), when the document has
    // no body, or when it does not answer within the script bound.
    QString DocumentBodyInnerText();
    // Whether the document had arrived whole when DocumentBodyInnerText last gave its text: its
    // parser had come to the end of its data and the engine did not cut its load short (a
    // transfer broken off, a load stopped). The wait's bounds count time without visible
    // progress, and a large page can keep the engine too busy to show any while it still
    // arrives whole: whether its text is whole is known only when the text is taken.
    bool textTakenWhole() const { return m_textWhole; }
    // The parts of every page whose text DocumentBodyInnerText reads; the whole body by default.
    // It also throws Failure when the scope's selectors match nothing or cannot be used.
    void setTextScope(const PageScope &scope) { m_textScope = scope; }
    const PageScope &textScope() const { return m_textScope; }

    // The address that the current document was loaded from; for a local document, its file.
    QUrl LocationURL() const;
    // How the engine ended the load that the last Navigate started (it takes an error page for a
    // page); empty while that load runs, or when it ended with no report.
    const std::optional<LoadEnd> &lastLoadEnd() const { return m_lastLoadEnd; }

    void setWaitBound(std::chrono::milliseconds bound) { m_waitBound = bound; }
    std::chrono::milliseconds waitBound() const { return m_waitBound; }
    // How long the wait for a page may take in all, progress or not (checked with the progress).
    void setOverallBound(std::chrono::milliseconds bound) { m_overallBound = bound; }
    std::chrono::milliseconds overallBound() const { return m_overallBound; }
    void setScriptBound(std::chrono::milliseconds bound) { m_scriptBound = bound; }
    std::chrono::milliseconds scriptBound() const { return m_scriptBound; }

    // The address that Navigate opens for a given text; invalid when it cannot be opened.
    static QUrl addressToUrl(const QString &address);

    // The engine, once the first Navigate has started it; nullptr before.
    QWebEngineView *view() const { return m_view; }
    QWebEnginePage *page() const;
    QWebEngineProfile *profile() const { return m_profile; }

signals:
    void readyStateChanged(int state);
    // A Navigate or Stop has ended whatever load came before it.
    void navigationEnded();
    // The wait for the current load has come to an end (see loadWaitOver).
    void loadWaitEnded();
    // DocumentBodyInnerText has taken `read` of the text's `total` characters; told before each
    // slice of a long text and once at its end.
    void textReadProgress(qint64 read, qint64 total);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void keepOutOfFocusChain();
    void createProfile();
    // The address that the engine loads for the address asked for: a local document's own.
    QUrl loadAddress(const QUrl &url);
    // The navigation rules for the page's own navigations; a refused one ends the load.
    bool acceptNavigation(const QUrl &url, int type, bool mainFrame);
    void ensureEngine();
    // Forgets what the engine told of the last load, as a new one starts.
    void forgetLoad();
    // Navigate for a web address on the helper road: the helper loads the page and reads its
    // text; this browser waits for its answer as for a load of its own.
    void navigateInHelper(const QUrl &url);
    // Ends the helper's load, if one runs, and forgets it.
    void endHelperLoad();
    void retireView();
    // Runs the loop until something quits it or the bound has passed.
    static void runBounded(QEventLoop &loop, std::chrono::milliseconds bound);
    void killRenderer();
    void setReadyState(int state);
    // The wait for a load: started by Navigate, watched for progress until it is over.
    void startWait();
    void noteProgress();
    void checkProgress();
    void endWait(bool completed);
    // Runs a script in the isolated world and waits for its answer, letting the event loop run.
    // Throws Failure when none comes within the bound, and OperationStopped at a stop.
    QVariant runScript(const QString &script, std::chrono::milliseconds bound);
    // The engine ended the load with part of the document shown (see textTakenWhole).
    bool loadCutShort() const;

    QWebEngineProfile *m_profile = nullptr;
    LocalFileServer *m_localFiles = nullptr;
    QWebEngineView *m_view = nullptr;
    // Holds ReadyState below 4 after the load finished until the page has settled.
    PageSettling *m_settling = nullptr;
    int m_readyState = READYSTATE_UNINITIALIZED;
    // The address that the last Navigate opened.
    QUrl m_requestedUrl;
    // The address that the engine was last told to load (by Navigate, or Stop's empty document).
    QUrl m_loadedUrl;
    // Why the page's own navigation was refused during this load.
    std::optional<QString> m_refusal;
    // False from Navigate until the address asked for has shown a document of its own (its
    // page, or the engine's error page): until then the engine still shows the page before.
    bool m_documentArrived = false;
    // The process that ran the page ended; its document is gone.
    bool m_rendererGone = false;
    // The page did not answer the script that reads its text.
    bool m_rendererUnresponsive = false;
    // The address asked for differs from the document's only after '#'.
    bool m_sameDocument = false;
    std::optional<LoadEnd> m_lastLoadEnd;
    // The helper's load of the current web address on the helper road; nullptr when the engine
    // here holds the current page.
    WebPageHelper *m_helperLoad = nullptr;
    // The engine took the address asked for as a download, which is never saved.
    bool m_offeredAsDownload = false;
    // Stop is putting the empty document in place; the engine's reports are about that.
    bool m_stopping = false;
    // Counts the Navigate and Stop calls, so a wait knows whether its load is still the current.
    quint64 m_navigation = 0;
    // The wait for the current load: how long it has run in all and since its last progress
    // (more arrived, the address changed, the document grew), looked at every
    // kProgressCheckInterval until it is over.
    QElapsedTimer m_loadClock;
    QElapsedTimer m_sinceProgress;
    QTimer *m_progressCheck = nullptr;
    qint64 m_nodeCount = -1;
    bool m_waitOver = true;
    // Whether the wait ended with the page complete, rather than at a bound: what it found then
    // holds, however late the caller comes for the page.
    bool m_waitCompleted = false;
    qint64 m_waitTime = 0; // in milliseconds, once the wait is over
    std::chrono::milliseconds m_waitBound = kDefaultWaitBound;
    std::chrono::milliseconds m_overallBound = kOverallWaitBound;
    std::chrono::milliseconds m_scriptBound = kDefaultScriptBound;
    PageScope m_textScope;
    bool m_textWhole = false;
};
