#include "platform/web_browser.h"

#include "platform/failure.h"
#include "platform/file_names.h"
#include "platform/hidden_page.h"
#include "platform/local_pages.h"
#include "platform/long_operation.h"
#include "platform/navigation_rules.h"
#include "platform/page_settling.h"

#include <QAuthenticator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QPointer>
#include <QStringConverter>
#include <QTimer>
#include <QWebEngineClientCertificateSelection>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <memory>
#include <utility>

#include <cerrno>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_LOGGING_CATEGORY(lcTextRead)

namespace {

// Refuses a local file that holds no page: one that cannot be opened, a special file (a device,
// a pipe, a socket; the engine would wait on it or read it for ever) and a binary file (NUL bytes
// in its first block). A missing file and a folder are left to the engine, which shows a page of
// its own for them.
void checkLocalDocument(const QString &path)
{
    const QString shown = FileNames::readable(path);
    const int descriptor
        = ::open(FileNames::encode(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return;
        throw Failure::refusal(
            QStringLiteral("Cannot open %1: %2").arg(shown, qt_error_string(error)));
    }
    struct stat info
    {
    };
    QByteArray head(4096, Qt::Uninitialized);
    ssize_t got = -1;
    if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode))
        got = ::read(descriptor, head.data(), size_t(head.size()));
    const int error = errno;
    ::close(descriptor);
    if (S_ISDIR(info.st_mode))
        return;
    if (!S_ISREG(info.st_mode))
        throw Failure::refusal(
            QStringLiteral("%1 is not a regular file (it is a device, a pipe or a "
                           "socket), so it holds no page to show")
                .arg(shown));
    if (got < 0)
        throw Failure::refusal(
            QStringLiteral("Cannot read %1: %2").arg(shown, qt_error_string(error)));
    head.truncate(got);
    const auto encoding = QStringConverter::encodingForData(head);
    const bool wideText = encoding && *encoding != QStringConverter::Utf8;
    if (!wideText && head.contains('\0'))
        throw Failure::refusal(
            QStringLiteral("%1 is not a text file: it holds binary data, so it holds "
                           "no page to show")
                .arg(shown));
}

// How far the parser has come: the number of elements in the document, and the length of its last
// text, which is all that grows while a long text of one element (a <pre> of a log) arrives.
constexpr const char *kCountNodes = R"js(
(function () {
    var last = document.documentElement;
    while (last && last.lastChild)
        last = last.lastChild;
    return document.getElementsByTagName('*').length
        + (last && last.nodeType === 3 ? last.length : 0);
})()
)js";

LoadEnd loadEndOf(const QWebEngineLoadingInfo &info)
{
    LoadEnd end;
    end.status = info.status() == QWebEngineLoadingInfo::LoadFailedStatus
        ? LoadEnd::Status::Failed
        : info.status() == QWebEngineLoadingInfo::LoadStoppedStatus ? LoadEnd::Status::Stopped
                                                                    : LoadEnd::Status::Succeeded;
    end.httpStatus = info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain;
    end.errorCode = info.errorCode();
    end.errorString = info.errorString();
    end.errorPage = info.isErrorPage();
    return end;
}

} // namespace

WebBrowser::WebBrowser(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

WebBrowser::~WebBrowser()
{
    // The page must go before the profile it uses.
    delete m_view;
    delete m_profile;
}

void WebBrowser::runBounded(QEventLoop &loop, std::chrono::milliseconds bound)
{
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(bound);
    loop.exec();
}

QUrl WebBrowser::addressToUrl(const QString &address)
{
    // A path is taken as it stands: spaces, '#', '?' and back-slashes are parts of a file name,
    // and so is every byte of a name that is not UTF-8.
    if (address.startsWith(QLatin1Char('/')))
        return FileNames::toUrl(address);
    const QString typed = address.trimmed();
    // An address that names its scheme is taken as written: guessing would turn a mistyped
    // address into some other address. A shorter one ("host:port/page") is completed.
    const QUrl url = typed.contains(QStringLiteral("://")) ? QUrl(typed, QUrl::TolerantMode)
                                                           : QUrl::fromUserInput(typed);
    if (!url.isValid())
        return {};
    const QString scheme = url.scheme();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    if (web && url.host().isEmpty())
        return {};
    // Only documents: other schemes run scripts or start other programs.
    if (!web && scheme != QLatin1String("file") && scheme != QLatin1String("data")
        && scheme != QLatin1String("about"))
        return {};
    return url;
}

void WebBrowser::Navigate(const QString &address)
{
    const QUrl url = addressToUrl(address);
    if (!url.isValid())
        throw Failure::refusal(
            QStringLiteral("Cannot open \"%1\": it is neither a web address (http or "
                           "https) nor the path of a file")
                .arg(address));
    if (url.isLocalFile())
        checkLocalDocument(FileNames::fromUrl(url));
    const QString scheme = url.scheme();
    if (WebPages::road() == WebPages::Road::Helper
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))) {
        navigateInHelper(url);
        return;
    }
    endHelperLoad();
    ensureEngine();
    // A very large file is laid out once, when its text is read, not at every step of its parse.
    m_view->setVisible(!url.isLocalFile()
                       || QFileInfo(FileNames::fromUrl(url)).size() <= kLargeDocumentBytes);
    // Only the part after '#' changes: the engine moves within the document it holds and
    // reports no load for it, only the new address.
    const QUrl current = LocationURL();
    m_sameDocument = m_readyState == READYSTATE_COMPLETE && m_documentArrived && url.hasFragment()
        && url != current
        && url.adjusted(QUrl::RemoveFragment) == current.adjusted(QUrl::RemoveFragment);
    ++m_navigation;
    m_settling->cancel();
    emit navigationEnded();
    m_requestedUrl = url;
    m_loadedUrl = m_sameDocument && m_localFiles->document().isDocument(m_view->page()->url())
        ? m_localFiles->document().pageUrl(url.fragment())
        : loadAddress(url);
    forgetLoad();
    setReadyState(READYSTATE_LOADING);
    startWait();
    // Set for each load, as the engine applies its settings when a load starts: a local file that
    // declares no encoding is read as a browser reads it from its file address, a web page keeps
    // the engine's default.
    m_view->page()->settings()->setDefaultTextEncoding(m_localFiles->document().defaultEncoding());
    m_view->page()->load(m_loadedUrl);
}

QUrl WebBrowser::loadAddress(const QUrl &url)
{
    LocalDocument document;
    // A missing file and a folder keep the engine's own page for them. A web archive keeps its
    // file address, where the engine opens it and runs none of its scripts.
    const QString path = url.isLocalFile() ? FileNames::fromUrl(url) : QString();
    const std::optional<struct stat> info = FileNames::status(path);
    if (info && S_ISREG(info->st_mode)
        && !QMimeDatabase()
                .mimeTypeForFile(path, QMimeDatabase::MatchExtension)
                .inherits(QStringLiteral("multipart/related")))
        document = LocalDocument(url);
    m_localFiles->setDocument(document);
    return document.isNull() ? url : document.pageUrl();
}

bool WebBrowser::acceptNavigation(const QUrl &url, int type, bool mainFrame)
{
    // This program's own loads.
    if (type == QWebEnginePage::NavigationTypeTyped && mainFrame && url == m_loadedUrl)
        return true;
    const std::optional<QString> refusal = NavigationRules::refusal(
        url, QWebEnginePage::NavigationType(type), mainFrame, m_loadedUrl);
    if (!refusal)
        return true;
    // The page goes no further: the first refusal of the page's own navigation ends its load. A
    // frame that is refused stays empty: a frame's document is no part of the page's text.
    if (mainFrame && !m_stopping && !m_refusal) {
        m_refusal = refusal;
        m_settling->cancel();
        setReadyState(READYSTATE_COMPLETE);
    }
    return false;
}

void WebBrowser::forgetLoad()
{
    m_refusal.reset();
    m_documentArrived = false;
    m_lastLoadEnd.reset();
    m_rendererGone = false;
    m_rendererUnresponsive = false;
    m_offeredAsDownload = false;
}

void WebBrowser::navigateInHelper(const QUrl &url)
{
    ++m_navigation;
    if (m_settling)
        m_settling->cancel();
    emit navigationEnded();
    endHelperLoad();
    m_requestedUrl = url;
    m_loadedUrl = url;
    m_sameDocument = false;
    forgetLoad();
    auto *load = new WebPageHelper(
        {url, size(), m_waitBound, m_overallBound, m_scriptBound, m_textScope}, this);
    m_helperLoad = load;
    connect(load, &WebPageHelper::done, this, [this, load] {
        if (load != m_helperLoad)
            return;
        const WebPageHelper::Answer &answer = load->answer();
        m_lastLoadEnd = answer.end;
        m_documentArrived = true;
        endWait(answer.complete);
        // The helper's own wait is the load's; its start and its text read are not.
        m_waitTime = answer.waitTime.count();
        // A page taken at a bound was still loading, as it would be here.
        if (answer.complete)
            setReadyState(READYSTATE_COMPLETE);
    });
    setReadyState(READYSTATE_LOADING);
    m_waitOver = false;
    m_waitCompleted = false;
    m_loadClock.start();
    m_sinceProgress.start();
}

void WebBrowser::endHelperLoad()
{
    if (!m_helperLoad)
        return;
    delete std::exchange(m_helperLoad, nullptr);
}

QWebEnginePage *WebBrowser::page() const { return m_view ? m_view->page() : nullptr; }

QUrl WebBrowser::LocationURL() const
{
    if (m_helperLoad)
        return m_helperLoad->isDone() ? m_helperLoad->answer().location : m_requestedUrl;
    const QWebEnginePage *current = page();
    return current ? LocalPages::fileUrl(current->url()) : QUrl();
}

bool WebBrowser::WaitWhileLoading()
{
    const quint64 navigation = m_navigation;
    if (!loadWaitOver()) {
        QEventLoop loop;
        connect(this, &WebBrowser::loadWaitEnded, &loop, &QEventLoop::quit);
        connect(this, &WebBrowser::navigationEnded, &loop, &QEventLoop::quit);
        // A stop asked for by the user ends the wait at once.
        LongOperation::quitOnStop(loop);
        if (QWebEnginePage *current = page())
            connect(current, &QWebEnginePage::loadProgress, &loop,
                    [](int percent) { LongOperation::report(percent / 100.0); });
        loop.exec();
        LongOperation::checkpoint();
    }
    // Another command's load may have run inside the wait: what the engine holds now is not
    // the page asked for here.
    if (navigation != m_navigation)
        throw Failure::refusal(
            QStringLiteral("The load of %1 was ended by another load before its page "
                           "could be read")
                .arg(m_requestedUrl.toDisplayString()));
    return m_waitCompleted;
}

void WebBrowser::startWait()
{
    if (!m_progressCheck) {
        m_progressCheck = new QTimer(this);
        connect(m_progressCheck, &QTimer::timeout, this, &WebBrowser::checkProgress);
    }
    m_waitOver = false;
    m_waitCompleted = false;
    m_nodeCount = -1;
    m_loadClock.start();
    m_sinceProgress.start();
    m_progressCheck->start(kProgressCheckInterval);
}

void WebBrowser::noteProgress()
{
    if (!m_waitOver)
        m_sinceProgress.restart();
}

void WebBrowser::checkProgress()
{
    // A long document that keeps arriving or keeps growing is not cut off: the bound is on the
    // time without progress, under an overall cap.
    if (std::chrono::milliseconds(m_sinceProgress.elapsed()) >= m_waitBound
        || std::chrono::milliseconds(m_loadClock.elapsed()) >= m_overallBound) {
        endWait(m_readyState == READYSTATE_COMPLETE);
        return;
    }
    // The parser of a long document shows its progress only in the document itself.
    QWebEnginePage *current = page();
    if (!current || !m_documentArrived)
        return;
    current->runJavaScript(QString::fromLatin1(kCountNodes), QWebEngineScript::ApplicationWorld,
                           [self = QPointer<WebBrowser>(this), navigation = m_navigation](
                               const QVariant &count) {
                               if (!self || self->m_navigation != navigation)
                                   return;
                               const qint64 now = count.toLongLong();
                               if (now != self->m_nodeCount) {
                                   self->m_nodeCount = now;
                                   self->noteProgress();
                               }
                           });
}

void WebBrowser::endWait(bool completed)
{
    if (!m_waitOver)
        qCDebug(lcTextRead, "the wait ended %s after %lld ms",
                completed ? "with the page complete" : "at a bound", m_loadClock.elapsed());
    if (m_progressCheck)
        m_progressCheck->stop();
    if (m_waitOver)
        return;
    m_waitOver = true;
    m_waitCompleted = completed;
    m_waitTime = m_loadClock.isValid() ? m_loadClock.elapsed() : 0;
    emit loadWaitEnded();
}

void WebBrowser::Stop()
{
    // The helper's answer stays for what the caller still asks of the load; its process ends.
    if (m_helperLoad)
        m_helperLoad->end();
    QWebEnginePage *current = page();
    ++m_navigation;
    if (m_settling)
        m_settling->cancel();
    endWait(false);
    emit navigationEnded();
    if (!current)
        return;
    if (m_rendererUnresponsive) {
        // A page that does not answer is running a script that may never end.
        killRenderer();
        return;
    }
    // An empty document in the page's place ends its scripts, timers and requests, and with
    // them any navigation of its own that could still complete while the next load waits.
    m_stopping = true;
    m_refusal.reset();
    m_loadedUrl = QUrl(QStringLiteral("about:blank"));
    QEventLoop loop;
    bool blank = false;
    connect(current, &QWebEnginePage::loadingChanged, &loop,
            [&](const QWebEngineLoadingInfo &info) {
                if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus
                    && info.url() == QUrl(QStringLiteral("about:blank"))) {
                    blank = true;
                    loop.quit();
                }
            });
    connect(current, &QWebEnginePage::renderProcessTerminated, &loop, &QEventLoop::quit);
    current->load(m_loadedUrl);
    runBounded(loop, kStopBound);
    m_stopping = false;
    if (!blank)
        killRenderer();
}

void WebBrowser::killRenderer()
{
    QWebEnginePage *current = page();
    const qint64 pid = current ? current->renderProcessPid() : 0;
    if (pid <= 0)
        return;
    // The engine's report of the death comes later; it is awaited here, so that it cannot
    // arrive during the next load and be taken for that load's.
    QEventLoop loop;
    connect(current, &QWebEnginePage::renderProcessTerminated, &loop, &QEventLoop::quit,
            Qt::QueuedConnection);
    ::kill(pid_t(pid), SIGKILL);
    runBounded(loop, kStopBound);
}

void WebBrowser::setReadyState(int state)
{
    if (m_readyState == state)
        return;
    keepOutOfFocusChain();
    m_readyState = state;
    emit readyStateChanged(state);
    if (state == READYSTATE_COMPLETE)
        endWait(true);
}

void WebBrowser::keepOutOfFocusChain()
{
    // The engine adds its own widgets as pages load; none of them may take the keyboard, or Tab
    // would stop in a page that nobody sees.
    const QList<QWidget *> inner = findChildren<QWidget *>();
    for (QWidget *widget : inner)
        widget->setFocusPolicy(Qt::NoFocus);
}

void WebBrowser::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_view)
        m_view->setGeometry(rect());
}

void WebBrowser::retireView()
{
    // A view whose renderer died is hidden now and deleted once its signal has returned; the
    // next Navigate builds a fresh one with a fresh renderer.
    QWebEngineView *dead = std::exchange(m_view, nullptr);
    if (!dead)
        return;
    dead->page()->disconnect(this);
    dead->hide();
    // The window draws the engine's render widgets from a list that it rebuilds only when some
    // part of it needs painting, and hiding the view marks nothing, as the browser lies outside
    // the window's visible area. Left so, the list would still hold the view's render widget
    // after the delete, and the next expose with nothing to paint (the window uncovered while a
    // message box is open) would read the deleted widget. A window due for painting rebuilds the
    // list first.
    window()->update();
    dead->deleteLater();
}

void WebBrowser::ensureEngine()
{
    if (m_view)
        return;
    if (!m_profile)
        createProfile();

    if (!m_settling) {
        m_settling = new PageSettling(this);
        connect(m_settling, &PageSettling::settled, this, [this] {
            if (!m_stopping)
                setReadyState(READYSTATE_COMPLETE);
        });
    }

    m_view = new QWebEngineView(this);
    m_view->setFocusPolicy(Qt::NoFocus);
    // Nobody sees the page, so it takes no input at all: the engine gives its render widget the
    // keyboard focus as a page loads, whatever its settings and focus policies say, and there
    // it would swallow the window's shortcuts and Escape. A disabled widget cannot take the
    // focus, and the page loads and runs as before.
    m_view->setEnabled(false);
    auto *hidden
        = new HiddenPage(m_profile, m_view,
                         [this](const QUrl &url, QWebEnginePage::NavigationType type,
                                bool mainFrame) { return acceptNavigation(url, type, mainFrame); });
    m_view->setPage(hidden);
    m_view->setGeometry(rect());
    m_view->show();

    connect(hidden, &QWebEnginePage::loadProgress, this, &WebBrowser::noteProgress);
    connect(hidden, &QWebEnginePage::urlChanged, this, &WebBrowser::noteProgress);
    connect(hidden, &QWebEnginePage::loadStarted, this, [this] {
        if (!m_stopping)
            setReadyState(READYSTATE_LOADING);
    });
    connect(hidden, &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo &info) {
                // The empty document that Stop puts in place is no page of the user's.
                if (m_stopping)
                    return;
                if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
                    m_lastLoadEnd = loadEndOf(info);
                switch (info.status()) {
                case QWebEngineLoadingInfo::LoadStartedStatus:
                    m_sameDocument = false;
                    m_settling->pause();
                    setReadyState(READYSTATE_LOADING);
                    break;
                case QWebEngineLoadingInfo::LoadSucceededStatus:
                    // The page is now the document; it is complete once it has settled.
                    m_documentArrived = true;
                    m_settling->watch(page());
                    break;
                case QWebEngineLoadingInfo::LoadFailedStatus:
                    // The engine's own error page is now the document; nothing of the page
                    // runs in it.
                    m_documentArrived = true;
                    m_settling->cancel();
                    setReadyState(READYSTATE_COMPLETE);
                    break;
                case QWebEngineLoadingInfo::LoadStoppedStatus:
                    // Stopped before a document came: a download, or a load given up. The
                    // engine tells of a download only after the stop, so the load ends when
                    // it does, or a moment later. A document that did arrive settles first.
                    if (m_documentArrived)
                        m_settling->watch(page());
                    else
                        QTimer::singleShot(kDownloadNoticeBound, this, [this, n = m_navigation] {
                            if (n == m_navigation)
                                setReadyState(READYSTATE_COMPLETE);
                        });
                    break;
                }
            });
    // The engine reports a new address once the new document has replaced the old one.
    connect(hidden, &QWebEnginePage::urlChanged, this, [this](const QUrl &url) {
        if (m_stopping)
            return;
        m_documentArrived = true;
        if (m_sameDocument && url == m_loadedUrl) {
            m_sameDocument = false;
            setReadyState(READYSTATE_COMPLETE);
        }
    });
    connect(hidden, &QWebEnginePage::renderProcessTerminated, this, [this] {
        m_rendererGone = true;
        m_settling->cancel();
        retireView();
        setReadyState(READYSTATE_COMPLETE);
    });

    connect(hidden, &QWebEnginePage::featurePermissionRequested, hidden,
            [hidden](const QUrl &origin, QWebEnginePage::Feature feature) {
                hidden->setFeaturePermission(origin, feature,
                                             QWebEnginePage::PermissionDeniedByUser);
            });
    connect(hidden, &QWebEnginePage::fullScreenRequested, hidden,
            [](QWebEngineFullScreenRequest request) { request.reject(); });
    connect(hidden, &QWebEnginePage::registerProtocolHandlerRequested, hidden,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    connect(hidden, &QWebEnginePage::fileSystemAccessRequested, hidden,
            [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    connect(hidden, &QWebEnginePage::selectClientCertificate, hidden,
            [](QWebEngineClientCertificateSelection selection) { selection.selectNone(); });
    // A null authenticator cancels the request; no one is there to type a password.
    connect(hidden, &QWebEnginePage::authenticationRequired, hidden,
            [](const QUrl &, QAuthenticator *authenticator) { *authenticator = QAuthenticator(); });
    connect(hidden, &QWebEnginePage::proxyAuthenticationRequired, hidden,
            [](const QUrl &, QAuthenticator *authenticator, const QString &) {
                *authenticator = QAuthenticator();
            });
}
