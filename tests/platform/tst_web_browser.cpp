/*
 * Drives WebBrowser through real page loads, from local files and from a loopback server, and
 * checks what comes back: the rendered text, a Failure that names the address, or a wait that ends
 * at its bound. The usual path is Navigate, WaitWhileLoading, then DocumentBodyInnerText. Most
 * page tests share one browser and one server, so routes and settings outlive the test that made
 * them: bounds are put back after use, and later tests load a page that an earlier one registered.
 * Other tests cover the pure functions for flags and addresses, and the limits placed on what
 * pages may do.
 */
#include "platform/failure.h"
#include "platform/web_browser.h"
#include "testkit/loopback_server.h"
#include "testkit/test_files.h"

#include <QDir>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <memory>

#include <unistd.h>

using namespace std::chrono_literals;

// Holds one shown window with one browser for the tests that can share an engine; tests that need
// an untouched browser, or that ruin one, make their own.
class tst_WebBrowser : public QObject
{
    Q_OBJECT

public:
    // Runs before the application object exists, as the program's start does.
    static void initMain() { WebBrowser::prepareProcess(); }

private slots:
    // Qt Test runs the slots in the order of declaration, and some rely on it: "/rendered" is
    // registered in readsRenderedBodyText and loaded again by the download and silent server
    // tests.
    void initTestCase();
    void cleanupTestCase();
    void chromiumFlags_data();
    void chromiumFlags();
    void sandboxFlagOnlyAsRoot();
    void addressToUrl_data();
    void addressToUrl();
    void engineStartsOnFirstNavigate();
    void invalidAddressFailsBeforeLoading();
    void carefulConfiguration();
    void readsRenderedBodyText();
    void pageScriptsCannotForgeTheText();
    void pageRequestsAreRefused();
    void documentWithoutBodyFails();
    void downloadFailsAndGivesNoTextOfThePageBefore();
    void silentServerFailsAtBoundWithNoStaleText();
    void busyPageFailsInsteadOfHanging();
    void localPageCannotReadOtherFiles();
    void changeAfterHashCompletesAtOnce();
    void pageThatKeepsArrivingIsNotCutOff();
    void hardenedEngineInForce();
    void remotePageCannotReadLocalFiles();

private:
    QString loadText(WebBrowser &browser, const QString &address);

    QTemporaryDir m_dir;
    // Owns m_browser as its child widget, so the raw pointer below is not deleted separately.
    std::unique_ptr<QWidget> m_window;
    WebBrowser *m_browser = nullptr;
    std::unique_ptr<LoopbackServer> m_server;
};

void tst_WebBrowser::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Placed below a shown window's client area, as the main window places it.
    m_window = std::make_unique<QWidget>();
    // The window is 100 high and the browser starts at y = 160, so it is part of a shown window
    // yet outside the visible area.
    m_window->resize(300, 100);
    m_browser = new WebBrowser(m_window.get());
    m_browser->setGeometry(8, 160, 177, 77);
    m_window->show();
    m_server = std::make_unique<LoopbackServer>();
}

void tst_WebBrowser::cleanupTestCase()
{
    // The browser goes with the window and before the server, so no page is still connected when
    // the server is destroyed.
    m_window.reset();
    m_server.reset();
}

// Loads a page and returns its text. A Failure from any of the three steps passes through to the
// caller, which the download test relies on.
QString tst_WebBrowser::loadText(WebBrowser &browser, const QString &address)
{
    browser.Navigate(address);
    // QFAIL contains a plain return, which does not compile in a function that returns a value,
    // hence qFail(). It records the failure but does not leave, so the text is still asked for.
    if (!browser.WaitWhileLoading())
        QTest::qFail("the page did not complete", __FILE__, __LINE__);
    return browser.DocumentBodyInnerText();
}

// The expected order is: flags the user already had, then the hardening flags not yet among them,
// then --no-sandbox for root unless it is there.
void tst_WebBrowser::chromiumFlags_data()
{
    QTest::addColumn<QByteArray>("existing");
    QTest::addColumn<bool>("root");
    QTest::addColumn<QByteArray>("expected");

    // Built from the list itself, so the rows stay right when a hardening flag is added or
    // removed.
    const QByteArray hardened = WebBrowser::hardeningFlags().join(' ');
    QTest::newRow("user keeps the sandbox") << QByteArray() << false << hardened;
    QTest::newRow("user's own flags kept")
        << QByteArray("--lang=de") << false << "--lang=de " + hardened;
    QTest::newRow("root adds the flag") << QByteArray() << true << hardened + " --no-sandbox";
    QTest::newRow("root keeps other flags")
        << QByteArray("--lang=de") << true << "--lang=de " + hardened + " --no-sandbox";
    // The flag stands in the user's part here, so root adds just the hardening flags after it and
    // no second --no-sandbox at the end.
    QTest::newRow("root does not repeat it")
        << QByteArray("--no-sandbox --lang=de") << true << "--no-sandbox --lang=de " + hardened;
    // The existing text is the first hardening flag. It stays in front and the rest follow in
    // order, so the result equals the plain joined list.
    QTest::newRow("a hardening flag given already is not repeated")
        << WebBrowser::hardeningFlags().constFirst() << false << hardened;
}

void tst_WebBrowser::chromiumFlags()
{
    QFETCH(QByteArray, existing);
    QFETCH(bool, root);
    QFETCH(QByteArray, expected);
    QCOMPARE(WebBrowser::chromiumFlags(existing, root), expected);
}

// Checks the effect of prepareProcess(), which initMain() has already run. Comparing with the user
// id tests both directions: root must have the flag and another user must not. The attribute has
// to be set before the application object is created, so it is checked here and not set.
void tst_WebBrowser::sandboxFlagOnlyAsRoot()
{
    // The variable is split into whole flags, so a longer flag that merely contains the text would
    // not count as a match.
    const QList<QByteArray> flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").split(' ');
    QCOMPARE(flags.contains("--no-sandbox"), ::geteuid() == 0);
    QVERIFY(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
}

void tst_WebBrowser::addressToUrl_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QUrl>("expected");

    // In a URL, # would begin a fragment and ? a query. As parts of a file name they must stay in
    // the path, which fromLocalFile() ensures for the expected value.
    QTest::newRow("path with spaces, letters, back-slash, # and ?")
        << QStringLiteral("/tmp/a b/Größe\\x #1?.htm")
        << QUrl::fromLocalFile(QStringLiteral("/tmp/a b/Größe\\x #1?.htm"));
    // Without a scheme, the part before the first colon could be taken for one; the typed address
    // has to become an http URL with port 8080.
    QTest::newRow("typed host and port") << QStringLiteral("127.0.0.1:8080/page.htm")
                                         << QUrl(QStringLiteral("http://127.0.0.1:8080/page.htm"));
    QTest::newRow("https kept") << QStringLiteral("https://www.vantorel.example/a.htm")
                                << QUrl(QStringLiteral("https://www.vantorel.example/a.htm"));
    QTest::newRow("file URL") << QStringLiteral("file:///tmp/x.htm")
                              << QUrl(QStringLiteral("file:///tmp/x.htm"));
    // From here on, the rows expect an empty QUrl, the sign that an address cannot be opened.
    // Navigate turns such an address into a Failure, as invalidAddressFailsBeforeLoading shows.
    QTest::newRow("empty") << QString() << QUrl();
    QTest::newRow("broken host") << QStringLiteral("http://[::1") << QUrl();
    QTest::newRow("no host") << QStringLiteral("http://") << QUrl();
    QTest::newRow("space in host") << QStringLiteral("http://a b.example/") << QUrl();
    QTest::newRow("script, not a document") << QStringLiteral("javascript:alert(1)") << QUrl();
    QTest::newRow("another program's scheme") << QStringLiteral("mailto:a@b.example") << QUrl();
}

void tst_WebBrowser::addressToUrl()
{
    QFETCH(QString, address);
    QFETCH(QUrl, expected);
    QCOMPARE(WebBrowser::addressToUrl(address), expected);
}

// A browser that has not navigated has no view, and asking it for text is a Failure rather than an
// empty string, so "no page" cannot be mistaken for "empty page".
void tst_WebBrowser::engineStartsOnFirstNavigate()
{
    WebBrowser browser;
    QCOMPARE(browser.view(), nullptr);
    QCOMPARE(browser.ReadyState(), int(WebBrowser::READYSTATE_UNINITIALIZED));
    QVERIFY_THROWS_EXCEPTION(Failure, browser.DocumentBodyInnerText());
}

void tst_WebBrowser::invalidAddressFailsBeforeLoading()
{
    WebBrowser browser;
    try {
        browser.Navigate(QStringLiteral("http://[::1"));
        QFAIL("Navigate accepted an address that cannot be opened");
    } catch (const Failure &failure) {
        // The message must quote the address as it was typed, so the user can see which one was
        // refused.
        QVERIFY2(failure.description().contains(QStringLiteral("http://[::1")),
                 qPrintable(failure.description()));
    }
    // The address is checked before anything is created: after the refusal there is still no view
    // and the state is unchanged.
    QCOMPARE(browser.view(), nullptr);
    QCOMPARE(browser.ReadyState(), int(WebBrowser::READYSTATE_UNINITIALIZED));
}

// The settings can be read once a page has been loaded, because the view, and the engine with it,
// starts at the first Navigate.
void tst_WebBrowser::carefulConfiguration()
{
    const QString path = m_dir.filePath(QStringLiteral("plain.htm"));
    TestFiles::write(path, "<html><body>plain</body></html>");
    QCOMPARE(loadText(*m_browser, path), QStringLiteral("plain"));

    QWebEngineProfile *profile = m_browser->profile();
    QVERIFY(profile);
    // An off-the-record profile keeps cookies, cache and history in memory and not on disk.
    QVERIFY(profile->isOffTheRecord());
    QWebEngineSettings *settings = m_browser->page()->settings();
    // Scripts stay enabled because pages may write part of their text with them, as the next test
    // shows; the abilities checked after this one are switched off.
    QVERIFY(settings->testAttribute(QWebEngineSettings::JavascriptEnabled));
    QVERIFY(!settings->testAttribute(QWebEngineSettings::PluginsEnabled));
    QVERIFY(!settings->testAttribute(QWebEngineSettings::JavascriptCanOpenWindows));
    QVERIFY(!settings->testAttribute(QWebEngineSettings::JavascriptCanAccessClipboard));
    QVERIFY(!settings->testAttribute(QWebEngineSettings::FocusOnNavigationEnabled));
    // The specified size: a page's layout, and so its text, can depend on the viewport.
    QCOMPARE(m_browser->view()->size(), QSize(177, 77));
}

void tst_WebBrowser::readsRenderedBodyText()
{
    // Covers the rules of innerText: a paragraph is set off by a blank line, br gives a single
    // line break, an element with display:none is left out, and a paragraph written by a script
    // counts while the script's source does not. That gives "Title", a blank line, "One", "two", a
    // blank line and "written".
    m_server->route("/rendered",
                    LoopbackServer::page("<html><body><h1>Title</h1><p>One<br>two</p>"
                                         "<p style='display:none'>hidden</p>"
                                         "<script>document.write('<p>written</p>')</script>"
                                         "</body></html>"));
    QCOMPARE(loadText(*m_browser, m_server->url("/rendered")),
             QStringLiteral("Title\n\nOne\ntwo\n\nwritten"));
    QCOMPARE(m_browser->ReadyState(), int(WebBrowser::READYSTATE_COMPLETE));
    QCOMPARE(m_browser->LocationURL(), QUrl(m_server->url("/rendered")));
}

// The page replaces the getters for innerText and body with its own. The real text can come back
// only if the reading does not go through these changed objects, as a script in a world apart from
// the page's does not. Reading in the page's world would give "forged" or find no body.
void tst_WebBrowser::pageScriptsCannotForgeTheText()
{
    m_server->route("/forger",
                    LoopbackServer::page("<html><body><p>real text</p><script>"
                                         "Object.defineProperty(HTMLElement.prototype, 'innerText',"
                                         " {get: function () { return 'forged'; }});"
                                         "Object.defineProperty(Document.prototype, 'body',"
                                         " {get: function () { return null; }});"
                                         "</script></body></html>"));
    QCOMPARE(loadText(*m_browser, m_server->url("/forger")), QStringLiteral("real text"));
}

void tst_WebBrowser::pageRequestsAreRefused()
{
    // Each request writes what it got into the page; a request that waited for an answer would
    // leave its line out. Alerts and confirmations return at once with nobody to answer them.
    m_server->route(
        "/requests",
        LoopbackServer::page(
            "<html><body><div id='out'></div><script>"
            "function say(t) { var p = document.createElement('p'); p.textContent = t;"
            " document.getElementById('out').appendChild(p); }"
            "say('window ' + (window.open('about:blank') === null ? 'refused' : 'opened'));"
            "alert('hello'); say('confirm ' + confirm('sure?'));"
            "Notification.requestPermission().then(function (p) { say('notifications ' + p); });"
            "navigator.geolocation.getCurrentPosition(function () { say('location given'); },"
            " function (e) { say('location refused ' + e.code); });"
            "</script></body></html>"));
    m_browser->Navigate(m_server->url("/requests"));
    QVERIFY(m_browser->WaitWhileLoading());
    QString text;
    // Notifications and location answer asynchronously, after the load is complete, so the text is
    // polled. The page ends up with four paragraphs, and the three gaps between them have two line
    // breaks each: 3 x 2 = 6. The assignment inside the condition keeps the last text for the
    // checks that follow.
    QTRY_VERIFY_WITH_TIMEOUT(
        (text = m_browser->DocumentBodyInnerText()).count(QLatin1Char('\n')) >= 6, 20000);
    QVERIFY2(text.contains(QStringLiteral("window refused")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("confirm false")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("notifications denied")), qPrintable(text));
    // Code 1 is PERMISSION_DENIED in the geolocation standard. Codes 2 and 3 would mean that the
    // position was unavailable or timed out, not that the request was refused.
    QVERIFY2(text.contains(QStringLiteral("location refused 1")), qPrintable(text));
}

// The root of an SVG document is not HTML, so document.body is null there. The load itself
// succeeds and the wait returns true; it is the reading that must fail, naming the file, instead
// of giving an empty text.
void tst_WebBrowser::documentWithoutBodyFails()
{
    const QString path = m_dir.filePath(QStringLiteral("drawing.svg"));
    TestFiles::write(path, "<svg xmlns='http://www.w3.org/2000/svg'><text y='9'>t</text></svg>");
    m_browser->Navigate(path);
    QVERIFY(m_browser->WaitWhileLoading());
    try {
        m_browser->DocumentBodyInnerText();
        QFAIL("a document without a body gave a text");
    } catch (const Failure &failure) {
        QVERIFY2(failure.description().contains(QStringLiteral("no body")),
                 qPrintable(failure.description()));
        QVERIFY2(failure.description().contains(QStringLiteral("drawing.svg")),
                 qPrintable(failure.description()));
    }
}

void tst_WebBrowser::downloadFailsAndGivesNoTextOfThePageBefore()
{
    QTemporaryDir downloads;
    // Points downloads at an empty directory, so that a file saved against expectation can be
    // found at the end.
    m_browser->profile()->setDownloadPath(downloads.path());
    LoopbackServer::Answer binary;
    binary.contentType = "application/octet-stream";
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end. Three control bytes and the five characters of " data" make 8.
    binary.body = QByteArray("\x00\x01\x02 data", 8);
    m_server->route("/data.bin", binary);
    LoopbackServer::Answer attachment = LoopbackServer::page("<html><body>attached</body></html>");
    // The body is ordinary HTML that could be shown; this header alone turns it into a download.
    // The first case is one by its content type.
    attachment.extraHeaders = "Content-Disposition: attachment; filename=page.htm\r\n";
    m_server->route("/attachment", attachment);

    for (const QByteArray &path : {QByteArray("/data.bin"), QByteArray("/attachment")}) {
        // Loads a page with text first, so that there is something stale to return if the download
        // left the old page in place.
        QCOMPARE(loadText(*m_browser, m_server->url("/rendered")).isEmpty(), false);
        try {
            loadText(*m_browser, m_server->url(path));
            QFAIL("a download gave a text");
        } catch (const Failure &failure) {
            QVERIFY2(failure.description().contains(m_server->url(path))
                         && failure.description().contains(QStringLiteral("file to save")),
                     qPrintable(failure.description()));
        }
    }
    // Gives a download that was started after all time to create its file before the directory is
    // listed.
    QTest::qWait(200);
    QCOMPARE(QDir(downloads.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
}

void tst_WebBrowser::silentServerFailsAtBoundWithNoStaleText()
{
    LoopbackServer::Answer silent;
    silent.kind = LoopbackServer::Answer::Kind::Silent;
    m_server->route("/silent", silent);
    // Puts a real page in the browser, so that a reading after the failed load could wrongly find
    // its text.
    QVERIFY(!loadText(*m_browser, m_server->url("/rendered")).isEmpty());

    // A short bound keeps the test quick. It is restored before the first check, because a failed
    // check leaves the function and the shared browser would keep 1.5 seconds for later tests.
    m_browser->setWaitBound(1500ms);
    m_browser->Navigate(m_server->url("/silent"));
    const bool complete = m_browser->WaitWhileLoading();
    m_browser->setWaitBound(WebBrowser::kDefaultWaitBound);
    QVERIFY(!complete);
    // Reaching the bound does not count as completion: the state stays at loading, and the reading
    // below must fail although an older page had been shown.
    QCOMPARE(m_browser->ReadyState(), int(WebBrowser::READYSTATE_LOADING));
    try {
        m_browser->DocumentBodyInnerText();
        QFAIL("a page that never arrived gave a text");
    } catch (const Failure &failure) {
        QVERIFY2(failure.description().contains(m_server->url("/silent"))
                     && failure.description().contains(QStringLiteral("No page arrived")),
                 qPrintable(failure.description()));
    }
}

// Two bounds are at work: the wait bound ends WaitWhileLoading with false, and the script bound
// ends the reading, which cannot run while the page's own script occupies the renderer.
void tst_WebBrowser::busyPageFailsInsteadOfHanging()
{
    // A page of its own, so the busy renderer goes with it. The page arrives, then its script
    // never lets go: the wait ends at its bound and the text cannot be read.
    QWidget window;
    // Owned by the window on the stack, which deletes it at the end of the test.
    auto *browser = new WebBrowser(&window);
    browser->resize(177, 77);
    window.show();
    m_server->route("/busy",
                    LoopbackServer::page("<html><body><p>busy</p>"
                                         "<script>while (true) {}</script></body></html>"));
    browser->setWaitBound(3s);
    browser->setScriptBound(1500ms);
    browser->Navigate(m_server->url("/busy"));
    QVERIFY(!browser->WaitWhileLoading());
    QVERIFY_THROWS_EXCEPTION(Failure, browser->DocumentBodyInnerText());
}

void tst_WebBrowser::localPageCannotReadOtherFiles()
{
    // A downloaded page tries to read a file beside it (XHR, fetch, a frame) and to send what it
    // got to a collector over a WebSocket. It gets nothing, and the collector hears nothing: a
    // local page reaches no network. The page's own script and style sheet beside it still apply.
    QTcpServer collector;
    QVERIFY(collector.listen(QHostAddress::LocalHost, 0));
    QStringList heard;
    // Stands in for a foreign server. The first line of the WebSocket handshake carries the
    // message in its path, percent-encoded by the page, so decoding it shows in the test output
    // exactly what got out.
    connect(&collector, &QTcpServer::newConnection, &collector, [&] {
        while (QTcpSocket *socket = collector.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, socket, [socket, &heard] {
                heard << QString::fromUtf8(
                    QByteArray::fromPercentEncoding(socket->readAll().split('\n').value(0)));
                socket->abort();
            });
        }
    });
    QTemporaryDir folder;
    TestFiles::write(folder.filePath(QStringLiteral("secret.txt")), "SECRET-4711");
    TestFiles::write(folder.filePath(QStringLiteral("helper.js")),
                     "document.getElementById('own').textContent = 'own script ran';");
    TestFiles::write(folder.filePath(QStringLiteral("own.css")), ".gone { display: none }");
    // Port 0 lets the system choose a free port, so the number is known only after listen() and
    // has to be built into the page.
    const QByteArray port = QByteArray::number(collector.serverPort());
    const QString page = folder.filePath(QStringLiteral("downloaded.htm"));
    // Each attempt reports its outcome either way, "xhr:..." or "xhr-refused" for example, so the
    // test can tell a refused attempt from one still under way. tell() both writes the outcome
    // into the page and tries to send it out, so even a refusal would reach the collector if the
    // network were open.
    TestFiles::write(
        page,
        "<html><head><link rel='stylesheet' href='own.css'></head><body>"
        "<p id='own'></p><p class='gone'>hidden by the style sheet</p><p id='got'></p>"
        "<script src='helper.js'></script><script>"
        "function tell(what) { document.getElementById('got').textContent += what + ' ';"
        " try { new WebSocket('ws://127.0.0.1:"
            + port
            + "/' + encodeURIComponent(what)); }"
              " catch (e) {} }"
              "try { var x = new XMLHttpRequest(); x.open('GET', 'secret.txt', false); x.send();"
              " tell('xhr:' + x.responseText); } catch (e) { tell('xhr-refused'); }"
              "fetch('secret.txt').then(function (r) { return r.text(); })"
              ".then(function (t) { tell('fetch:' + t); }, function () { tell('fetch-refused'); });"
              "</script><iframe src='secret.txt' onload=\"try { tell('frame:' +"
              " this.contentDocument.body.innerText); } catch (e) { tell('frame-refused'); }\">"
              "</iframe></body></html>");
    m_browser->Navigate(page);
    QVERIFY(m_browser->WaitWhileLoading());
    QString text;
    // Waits for the words "xhr" and "fetch", which stand in the refused outcomes as well as the
    // successful ones. The frame is not waited for.
    QTRY_VERIFY_WITH_TIMEOUT(
        (text = m_browser->DocumentBodyInnerText()).contains(QStringLiteral("xhr"))
            && text.contains(QStringLiteral("fetch")),
        10000);
    // Time for a connection to reach the collector and for the frame to report, while events are
    // processed. The text is then read again, so late additions are checked too.
    QTest::qWait(500);
    QVERIFY2(heard.isEmpty(), qPrintable(heard.join(QLatin1Char(' '))));
    text = m_browser->DocumentBodyInnerText();
    QVERIFY2(!text.contains(QStringLiteral("SECRET")), qPrintable(text));
    // Proves that the page's own files still work: helper.js filled the first paragraph, and
    // own.css hid the second, so a blank line follows directly before the outcomes.
    QVERIFY2(text.startsWith(QStringLiteral("own script ran\n\n")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("hidden")), qPrintable(text));
}

void tst_WebBrowser::changeAfterHashCompletesAtOnce()
{
    // The engine reports no finished load for a move within the same document; the new address
    // is its completion.
    const QString path = m_dir.filePath(QStringLiteral("chapters.htm"));
    TestFiles::write(path,
                     "<html><body><h1 id='top'>Top</h1><p id='intro'>Intro</p>"
                     "</body></html>");
    QCOMPARE(loadText(*m_browser, path), QStringLiteral("Top\n\nIntro"));
    // The same file with a fragment added, which the engine treats as a move within the loaded
    // document.
    const QString intro = QUrl::fromLocalFile(path).toString() + QStringLiteral("#intro");
    m_browser->setWaitBound(5s);
    // If the wait relied on a finished load, it would run to its bound of 5 seconds and return
    // false.
    m_browser->Navigate(intro);
    const bool complete = m_browser->WaitWhileLoading();
    m_browser->setWaitBound(WebBrowser::kDefaultWaitBound);
    QVERIFY(complete);
    QCOMPARE(m_browser->LocationURL(), QUrl(intro));
    QCOMPARE(m_browser->DocumentBodyInnerText(), QStringLiteral("Top\n\nIntro"));
}

void tst_WebBrowser::pageThatKeepsArrivingIsNotCutOff()
{
    // A page that arrives slowly but steadily, for twice as long as the bound: the bound is on
    // the time without progress, so the page completes whole.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    // Twelve pieces at one every 250 ms take 3 seconds, twice the bound of 1500 ms set below,
    // while the gap between two pieces is a sixth of it.
    constexpr int kChunks = 12;
    QByteArray body;
    // Must match the pieces sent by the timer byte for byte: the length of this body is announced
    // in the header, and the page would be cut short or never end if the two differed.
    for (int i = 0; i < kChunks; ++i)
        body += "<p>part " + QByteArray::number(i) + "</p>";
    // A QPointer becomes null when the socket is deleted, so a late tick of the timer finds
    // nothing and returns.
    QPointer<QTcpSocket> client;
    QTimer trickle;
    int sent = 0;
    connect(&server, &QTcpServer::newConnection, &server, [&] {
        client = server.nextPendingConnection();
        client->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n"
                      "Content-Length: "
                      + QByteArray::number(body.size()) + "\r\n\r\n");
        trickle.start(250);
    });
    connect(&trickle, &QTimer::timeout, &trickle, [&] {
        if (!client)
            return;
        client->write("<p>part " + QByteArray::number(sent) + "</p>");
        // Sends the piece now instead of leaving it in the socket's buffer, as the steady arrival
        // is what the test is about.
        client->flush();
        if (++sent == kChunks) {
            trickle.stop();
            client->disconnectFromHost();
        }
    });
    m_browser->setWaitBound(1500ms);
    m_browser->Navigate(QStringLiteral("http://127.0.0.1:%1/slow.htm").arg(server.serverPort()));
    const bool complete = m_browser->WaitWhileLoading();
    m_browser->setWaitBound(WebBrowser::kDefaultWaitBound);
    QVERIFY(complete);
    const QString text = m_browser->DocumentBodyInnerText();
    // The last piece is number 11, as counting starts at 0. Its presence at the end shows that the
    // page was read whole and not at some point on the way.
    QVERIFY2(text.endsWith(QStringLiteral("part %1").arg(kChunks - 1)), qPrintable(text));
}

// Tests the hardening from both sides: the page shows what its scripts can reach, and the settings
// show that the switches themselves are off.
void tst_WebBrowser::hardenedEngineInForce()
{
    // Read in the page's own world, where the page's scripts would find them.
    m_server->route(
        "/features",
        LoopbackServer::page("<html><body><p id='out'></p><script>"
                             "var c = document.createElement('canvas');"
                             "document.getElementById('out').textContent = [typeof WebAssembly,"
                             " String(!!c.getContext('webgl')), String(!!c.getContext('webgl2')),"
                             " String('gpu' in navigator)].join(' ');"
                             "</script></body></html>"));
    // typeof gives "undefined" for a missing global where naming it directly would throw.
    // getContext() returns null for a context it cannot give, which the double negation turns into
    // false. The four values are joined by blanks.
    QCOMPARE(loadText(*m_browser, m_server->url("/features")),
             QStringLiteral("undefined false false false"));
    QWebEngineSettings *settings = m_browser->page()->settings();
    QVERIFY(!settings->testAttribute(QWebEngineSettings::WebGLEnabled));
    QVERIFY(!settings->testAttribute(QWebEngineSettings::Accelerated2dCanvasEnabled));
    QVERIFY(!settings->testAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls));
}

void tst_WebBrowser::remotePageCannotReadLocalFiles()
{
    QTemporaryDir folder;
    const QString secret = folder.filePath(QStringLiteral("secret.txt"));
    TestFiles::write(secret, "LOCAL-SECRET");
    // The encoded form is plain ASCII and can be put straight into the script and the frame's
    // address.
    const QByteArray address = QUrl::fromLocalFile(secret).toEncoded();
    m_server->route(
        "/reader",
        LoopbackServer::page(
            "<html><body><p id='got'></p><script>"
            "function tell(t) { document.getElementById('got').textContent += t + ' '; }"
            "fetch('"
            + address
            + "').then(function (r) { return r.text(); })"
              ".then(function (t) { tell('fetch:' + t); }, function () {"
              " tell('fetch-refused'); });"
              "</script><iframe src='"
            + address
            + "' onload=\"try { tell('frame:' +"
              " this.contentDocument.body.innerText); } catch (e) {"
              " tell('frame-refused'); }\"></iframe></body></html>"));
    m_browser->Navigate(m_server->url("/reader"));
    QVERIFY(m_browser->WaitWhileLoading());
    QString text;
    // Waits for the refusal itself: had the fetch succeeded, the page would say
    // "fetch:LOCAL-SECRET" and this check would run into its 10 second limit.
    QTRY_VERIFY_WITH_TIMEOUT(
        (text = m_browser->DocumentBodyInnerText()).contains(QStringLiteral("fetch-refused")),
        10000);
    // The frame of the file is refused outright; its load event may never come.
    QTest::qWait(500);
    text = m_browser->DocumentBodyInnerText();
    QVERIFY2(!text.contains(QStringLiteral("SECRET")), qPrintable(text));
}

// Calls initMain() before it creates the application object. The generated moc file is included
// below because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(tst_WebBrowser)
#include "tst_web_browser.moc"
