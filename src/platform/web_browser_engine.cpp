#include "platform/web_browser.h"

#include "platform/local_pages.h"
#include "platform/request_guard.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include <unistd.h>

// The engine's set-up: the process-wide switches, the profile and its settings, and what keeps a
// hostile page from reaching anything that its text does not need.

namespace {

// Removes the constructors of WebRTC's peer connections from every document, in every frame,
// before the page's own scripts run. It keeps WebRTC's TCP part (TURN over TCP, TCP candidates),
// which no switch of the engine closes, from ordinary documents; a frame that a page makes and
// uses at once is not reached by it, which is why local pages are read by an engine without
// network (WebPages). The UDP part is closed for the whole engine by a hardening flag (see
// WebBrowser::hardeningFlags).
constexpr const char *kRemovePeerConnections = R"js(
(function () {
    for (const name of ['RTCPeerConnection', 'webkitRTCPeerConnection'])
        delete window[name];
})();
)js";

void configure(QWebEngineSettings *settings)
{
    // Script-generated text is part of what a reader sees.
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    settings->setAttribute(QWebEngineSettings::AllowWindowActivationFromJavaScript, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    settings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    // WebRTC is kept off by a hardening flag and kRemovePeerConnections; in case a page gets a
    // peer connection all the same: only public interfaces, and the camera and microphone are
    // refused with every other permission.
    settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    // WebGL and accelerated 2D canvas: see WebBrowser::hardeningFlags.
    settings->setAttribute(QWebEngineSettings::WebGLEnabled, false);
    settings->setAttribute(QWebEngineSettings::Accelerated2dCanvasEnabled, false);
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, true);
    settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    // A local file is shown under an address of its own (LocalPages), which these do not govern;
    // what they still govern (the page of a folder or of a missing file) reads no other file and
    // nothing remote.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    // A page loading in the background must not take the keyboard from the panes.
    settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    // Icons and prefetches are requests that no reader of the text needs.
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    settings->setAttribute(QWebEngineSettings::TouchIconsEnabled, false);
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    // A hidden page must not start other programs through addresses such as mailto:.
    settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
}

} // namespace

QList<QByteArray> WebBrowser::hardeningFlags()
{
    // The engine is an older Chromium that loads whatever page the user names; what follows
    // cuts what a hostile page can reach without changing any page's text. (Settings that Qt
    // offers for the same are in configure(); requests in RequestGuard, navigations in
    // NavigationRules, local files in LocalPages.)
    return {
        // JavaScript without the JIT: most engine exploits need the JIT's code generation. It
        // also removes WebAssembly, which no page needs for its text; saying so at once keeps V8
        // from warning about it on standard error at every start.
        "--js-flags=--jitless,--no-expose-wasm",
        // WebGL and WebGPU: a large GPU-facing surface, and canvas drawing has no text.
        "--disable-3d-apis",
        "--disable-webgl",
        "--disable-features=WebGPU",
        // Canvas drawing in the GPU process: a canvas has no text, so it is drawn in software.
        "--disable-accelerated-2d-canvas",
        // WebRTC sends no UDP at all (no STUN, no TURN over UDP, no UDP candidates), for every
        // page: no page needs a peer connection for its text. Its TCP part is removed from
        // documents by kRemovePeerConnections, and has no network to reach in the engine that
        // reads local pages.
        "--force-webrtc-ip-handling-policy=disable_non_proxied_udp",
    };
}

QByteArray WebBrowser::chromiumFlags(const QByteArray &existing, bool runningAsRoot)
{
    QList<QByteArray> flags = existing.simplified().split(' ');
    flags.removeAll(QByteArray());
    QList<QByteArray> wanted = hardeningFlags();
    // Chromium refuses to start sandboxed as root; the sandbox stays for everyone else.
    if (runningAsRoot)
        wanted.append("--no-sandbox");
    for (const QByteArray &flag : std::as_const(wanted)) {
        if (!flags.contains(flag))
            flags.append(flag);
    }
    return flags.join(' ');
}

void WebBrowser::prepareProcess(WebPages::Road road)
{
    WebPages::setRoad(road);
    // The engine draws through OpenGL contexts shared with Qt's; this has to be known before
    // the application object exists.
    if (!QCoreApplication::instance())
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    const QByteArray name("QTWEBENGINE_CHROMIUM_FLAGS");
    const QByteArray existing = qgetenv(name.constData());
    WebPages::setUserFlags(existing);
    QByteArray flags = chromiumFlags(existing, ::geteuid() == 0);
    // Given last, they win over the same switches given by the user.
    if (road == WebPages::Road::Helper)
        flags += ' ' + WebPages::noNetworkFlags().join(' ');
    if (flags != existing)
        qputenv(name.constData(), flags);
    // The engine reports its graphics set-up at every start; users have no use for it. A rule
    // given in QT_LOGGING_RULES still wins.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    LocalPages::registerScheme();
}

void WebBrowser::createProfile()
{
    // A profile without a storage name is off the record: cookies, cache, history and local
    // storage live in memory and end with the run.
    m_profile = new QWebEngineProfile(this);
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_profile->setSpellCheckEnabled(false);
    // Off the record a page's storage (IndexedDB, caches, file systems) lives in memory, but the
    // engine still makes empty folders for it, by default under the home folder. They are named
    // where no folder can be made, so none is made anywhere; the storage works as before. (A
    // temporary folder would be left behind whenever the program ends at once.)
    m_profile->setPersistentStoragePath(QStringLiteral("/dev/null/vantorel-engine"));
    configure(m_profile->settings());
    m_profile->setUrlRequestInterceptor(new RequestGuard(m_profile));
    m_localFiles = new LocalFileServer(m_profile);
    m_profile->installUrlSchemeHandler(LocalPages::kScheme, m_localFiles);
    QWebEngineScript noPeerConnections;
    noPeerConnections.setName(QStringLiteral("no-peer-connections"));
    noPeerConnections.setInjectionPoint(QWebEngineScript::DocumentCreation);
    noPeerConnections.setWorldId(QWebEngineScript::MainWorld);
    noPeerConnections.setRunsOnSubFrames(true);
    noPeerConnections.setSourceCode(QString::fromLatin1(kRemovePeerConnections));
    m_profile->scripts()->insert(noPeerConnections);
    // Nothing is ever written to disk: a response that the engine would save is dropped, and
    // the address shows no document of its own.
    connect(m_profile, &QWebEngineProfile::downloadRequested, this,
            [this](QWebEngineDownloadRequest *download) {
                download->cancel();
                if (!m_stopping) {
                    m_offeredAsDownload = true;
                    setReadyState(READYSTATE_COMPLETE);
                }
            });
}
