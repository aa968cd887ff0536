/*
 * Loads small pages into a real WebBrowser and checks the text that HTML::ReadPageText() takes
 * from them and the file that PageToTextFile() writes. Pages come from files in m_pages, or from a
 * LoopbackServer where timing, status or a broken transfer matters. Most tests share the browser
 * built in initTestCase(), so a test that shortens its wait bound or changes the environment has
 * to put that back for the ones that follow. Beyond plain text, the tests cover when a page counts
 * as settled or complete, how a page is stopped, and what happens to the caller's address when a
 * step fails.
 */
#include "loading/page_to_text.h"
#include "platform/failure.h"
#include "platform/long_operation.h"
#include "platform/page_settling.h"
#include "platform/web_browser.h"
#include "testkit/loopback_server.h"
#include "testkit/test_files.h"

#include "testkit/temp_folder.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

class tst_PageToText : public QObject
{
    Q_OBJECT

public:
    // Qt Test calls this before it creates the application object, the last moment for setup that
    // has to precede it.
    static void initMain() { WebBrowser::prepareProcess(); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void pageText_data();
    void pageText();
    void twoLoadsLeaveOnlyTheSecond();
    void withoutTempTheSystemTemporaryFolder();
    void linkInPlaceOfTheFileIsRemovedNotFollowed();
    void newFileIsNeverOpenedThroughWhatIsThere_data();
    void newFileIsNeverOpenedThroughWhatIsThere();
    void writeFailureHandsOnNoPath();
    void failureBeforeTheTextKeepsTheAddress_data();
    void failureBeforeTheTextKeepsTheAddress();
    void wideTextIsAPageNotBinary();
    void restlessPageIsStoppedAndCannotTakeTheNextLoad();
    void pageThatFailsToGiveItsTextIsStopped();
    void sameTextEveryLoadOnceSettled_data();
    void sameTextEveryLoadOnceSettled();
    void unsettledPageEndsWithinTheBound_data();
    void unsettledPageEndsWithinTheBound();
    void newLoadRestartsTheSettle();
    void pageThatArrivedWholeIsComplete_data();
    void pageThatArrivedWholeIsComplete();
    void pageCutShortIsIncomplete_data();
    void pageCutShortIsIncomplete();
    void longTextReadShowsTheCharactersRead_data();
    void longTextReadShowsTheCharactersRead();

private:
    QString pagePath(const QString &name, const QByteArray &html);
    // Where a load should put its text as long as TEMP names m_temp's folder.
    QString textFilePath() const { return m_temp.filePath(QStringLiteral("temp.txt")); }

    QTemporaryDir m_pages;
    TempFolderOverride m_temp;
    std::unique_ptr<QWidget> m_window;
    // Created with m_window as its parent, so resetting the window in cleanupTestCase() ends the
    // browser too.
    WebBrowser *m_browser = nullptr;
};

void tst_PageToText::initTestCase()
{
    QVERIFY(m_pages.isValid());
    QVERIFY(m_temp.isValid());
    m_window = std::make_unique<QWidget>();
    m_window->resize(300, 100);
    m_browser = new WebBrowser(m_window.get());
    m_browser->setGeometry(8, 160, 177, 77);
    m_window->show();
}

void tst_PageToText::cleanupTestCase() { m_window.reset(); }

// Writing under a name used before replaces that page, which the rows of pageText() rely on as
// they all use page.htm.
QString tst_PageToText::pagePath(const QString &name, const QByteArray &html)
{
    const QString path = m_pages.filePath(name);
    TestFiles::write(path, html);
    return path;
}

void tst_PageToText::pageText_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");

    // A div or heading ends in one line break, while a paragraph is set off by a blank line on
    // both sides. That is why "three" and "four" are two breaks apart although "two" and "three"
    // are one apart.
    QTest::newRow("block elements") << QByteArray("<div>one</div><div>two</div><h2>three</h2>"
                                                  "<p>four</p><p>five</p>")
                                    << QStringLiteral("one\ntwo\nthree\n\nfour\n\nfive");
    QTest::newRow("line breaks") << QByteArray("a<br>b<br><br>c") << QStringLiteral("a\nb\n\nc");
    QTest::newRow("lists") << QByteArray("<ul><li>x</li><li>y</li></ul><ol><li>z</li></ol>")
                           << QStringLiteral("x\ny\nz");
    // Cells of a row are joined by a tab and rows by a line break, with none after the last row.
    QTest::newRow("table cells and rows")
        << QByteArray("<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>")
        << QStringLiteral("a\tb\nc\td");
    // An invisible span drops out alone, and the rest of its div stays.
    QTest::newRow("hidden elements")
        << QByteArray("<p>shown</p><p style='display:none'>gone</p><span hidden>gone</span>"
                      "<div><span style='visibility:hidden'>gone</span>kept</div>")
        << QStringLiteral("shown\n\nkept");
    QTest::newRow("script-generated text")
        << QByteArray("<p id='p'></p><script>document.getElementById('p').textContent ="
                      " 'made by ' + 'script';</script>")
        << QStringLiteral("made by script");
    QTest::newRow("white space collapsed")
        << QByteArray("<p>  many   spaces\n  here </p>") << QStringLiteral("many spaces here");
    QTest::newRow("non-Latin text") << QByteArray("<p>Ελληνικά</p><p>Русский</p><p>中文 😀</p>")
                                    << QStringLiteral("Ελληνικά\n\nРусский\n\n中文 😀");
    // The file for an empty page still holds the closing CR LF.
    QTest::newRow("empty body") << QByteArray() << QString();
    // The doubled backslash passes the escape on to the script, which then makes the NUL itself.
    // The character comes out as U+FFFD, so the text keeps its length of three.
    QTest::newRow("NUL from a script")
        << QByteArray("<p id='p'></p><script>document.getElementById('p').textContent ="
                      " 'a\\u0000b';</script>")
        << QStringLiteral("a\uFFFDb");
}

void tst_PageToText::pageText()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    // The charset declaration makes the engine decode the body as UTF-8, without which the
    // non-Latin row could come out garbled.
    const QString page = pagePath(QStringLiteral("page.htm"),
                                  "<!DOCTYPE html><html><head><meta charset='utf-8'></head><body>"
                                      + body + "</body></html>");
    // The address goes in by reference and comes back as the path of the text file, so the page's
    // own path is kept apart in page.
    QString address = page;
    const QString returned = HTML::PageToTextFile(*m_browser, address);
    QCOMPARE(returned, textFilePath());
    QCOMPARE(address, returned);
    // Exactly the page text and one CR LF, as UTF-8 without a byte-order mark.
    QCOMPARE(QString::fromUtf8(TestFiles::read(returned)), expected + QStringLiteral("\r\n"));
    // fromUtf8() skips a leading byte-order mark, so this comparison of raw bytes is the one that
    // would notice it.
    QCOMPARE(TestFiles::read(returned), expected.toUtf8() + "\r\n");
    struct stat info
    {
    };
    // lstat() does not follow links, so a link at this path would fail the regular-file check
    // below.
    QCOMPARE(::lstat(QFile::encodeName(returned).constData(), &info), 0);
    QVERIFY(S_ISREG(info.st_mode));
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
}

void tst_PageToText::twoLoadsLeaveOnlyTheSecond()
{
    QString first = pagePath(QStringLiteral("first.htm"),
                             "<html><body><p>a long first page</p><p>with two paragraphs</p>"
                             "</body></html>");
    // Much shorter than the first page on purpose: were the old file overwritten in place without
    // being cut, its tail would follow "2nd".
    QString second = pagePath(QStringLiteral("second.htm"), "<html><body>2nd</body></html>");
    const QString path = HTML::PageToTextFile(*m_browser, first);
    QCOMPARE(HTML::PageToTextFile(*m_browser, second), path);
    QCOMPARE(TestFiles::read(path), QByteArray("2nd\r\n"));
}

void tst_PageToText::withoutTempTheSystemTemporaryFolder()
{
    QTemporaryDir systemTemp;
    const QByteArray savedTmpDir = qgetenv("TMPDIR");
    const bool runtimeWasSet = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    // Both variables take precedence over the system's temporary folder, so both have to go for
    // TMPDIR to decide.
    qunsetenv("TEMP");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(systemTemp.path()));
    QString address = pagePath(QStringLiteral("plain.htm"), "<html><body>plain</body></html>");
    QString returned;
    // Nothing may leave the function before the variables are back, so an exception is swallowed
    // here and shows up below as an empty path.
    try {
        returned = HTML::PageToTextFile(*m_browser, address);
    } catch (...) { }
    qputenv("TMPDIR", savedTmpDir);
    if (runtimeWasSet)
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
    // TEMP goes back to the fixture's folder, which the other tests expect to find in it.
    qputenv("TEMP", QFile::encodeName(m_temp.path()));
    // A folder of this account's own in the system's temporary folder, never a name shared there.
    QCOMPARE(QFileInfo(returned).absolutePath(),
             QFileInfo(systemTemp.path()).absoluteFilePath()
                 + QStringLiteral("/vantorel-%1").arg(::geteuid()));
    QCOMPARE(QFileInfo(returned).fileName(), QStringLiteral("temp.txt"));
    QCOMPARE(TestFiles::read(returned), QByteArray("plain\r\n"));
}

void tst_PageToText::linkInPlaceOfTheFileIsRemovedNotFollowed()
{
    const QString victim = m_pages.filePath(QStringLiteral("victim.txt"));
    TestFiles::write(victim, "keep me");
    // QFile::link() does not replace an existing name, and an earlier test may have left its text
    // file here.
    QFile::remove(textFilePath());
    QVERIFY(QFile::link(victim, textFilePath()));
    QString address = pagePath(QStringLiteral("plain.htm"), "<html><body>plain</body></html>");
    HTML::PageToTextFile(*m_browser, address);
    // Unchanged contents show that neither the deletion nor the write went through the link.
    QCOMPARE(TestFiles::read(victim), QByteArray("keep me"));
    QVERIFY(!QFileInfo(textFilePath()).isSymLink());
    QCOMPARE(TestFiles::read(textFilePath()), QByteArray("plain\r\n"));
}

void tst_PageToText::newFileIsNeverOpenedThroughWhatIsThere_data()
{
    // What another user may put in the file's place after it was deleted and before it is
    // created: the write must fail rather than go through it.
    QTest::addColumn<QString>("planted");
    QTest::newRow("link to a file") << QStringLiteral("link");
    QTest::newRow("link to nothing yet") << QStringLiteral("dangling");
    QTest::newRow("a file of its own") << QStringLiteral("file");
}

// Calls WritePageTextFile() directly, because PageToTextFile() first removes what is in the way
// and would never meet the planted entry.
void tst_PageToText::newFileIsNeverOpenedThroughWhatIsThere()
{
    QFETCH(QString, planted);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("temp.txt"));
    const QString target = folder.filePath(QStringLiteral("target.txt"));
    if (planted == QLatin1String("link")) {
        TestFiles::write(target, "other");
        QVERIFY(QFile::link(target, path));
    } else if (planted == QLatin1String("dangling")) {
        // The target is never created, so its existence afterwards would prove that the write went
        // through the link.
        QVERIFY(QFile::link(target, path));
    } else {
        TestFiles::write(path, "other");
    }
    QVERIFY_THROWS_EXCEPTION(Failure, HTML::WritePageTextFile(path, QStringLiteral("text")));
    if (planted == QLatin1String("link"))
        QCOMPARE(TestFiles::read(target), QByteArray("other"));
    if (planted == QLatin1String("dangling"))
        QVERIFY(!QFileInfo::exists(target));
    if (planted == QLatin1String("file"))
        QCOMPARE(TestFiles::read(path), QByteArray("other"));
}

void tst_PageToText::writeFailureHandsOnNoPath()
{
    // A folder in the file's place cannot be deleted by the quiet deletion, so the file cannot be
    // written; whatever stands there was not written by this load and must not be loaded.
    QFile::remove(textFilePath());
    // The inner folder keeps temp.txt from being empty, so a plain removal of it fails as well.
    QVERIFY(QDir().mkpath(textFilePath() + QStringLiteral("/inside")));
    QString address = pagePath(QStringLiteral("plain.htm"), "<html><body>plain</body></html>");
    QString description;
    try {
        HTML::PageToTextFile(*m_browser, address);
    } catch (const Failure &failure) {
        description = failure.description();
    }
    // Cleared away before the checks, since a failed check returns at once and would leave the
    // folder in the way of later tests.
    QVERIFY(QDir(textFilePath()).removeRecursively());
    QVERIFY2(description.contains(textFilePath()), qPrintable(description));
    // Here the text was already read and the write failed, so the address is emptied. Failures
    // before that point leave it as given, as failureBeforeTheTextKeepsTheAddress() checks.
    QCOMPARE(address, QString());
}

void tst_PageToText::failureBeforeTheTextKeepsTheAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("described");
    // The bracket of the IPv6 host is never closed, so this is no valid URL.
    QTest::newRow("address that cannot be opened")
        << QStringLiteral("http://[::1") << QStringLiteral("http://[::1");
    // An SVG document loads without trouble but has no HTML body to take text from.
    QTest::newRow("document without a body")
        << pagePath(QStringLiteral("drawing.svg"),
                    "<svg xmlns='http://www.w3.org/2000/svg'><text y='9'>t</text></svg>")
        << QStringLiteral("no body");
    // Files that hold no page: the engine would show them as garbage, wait on them for ever or
    // take them as downloads.
    const QString zeros = pagePath(QStringLiteral("zeros.htm"), QByteArray(64 * 1024, '\0'));
    QTest::newRow("binary file named .htm") << zeros << zeros + QStringLiteral(" is not a text");
    const QString pipe = m_pages.filePath(QStringLiteral("pipe.htm"));
    // Nobody writes to the pipe, so simply opening it to read would block; it has to be recognised
    // by its type first.
    QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
    QTest::newRow("pipe") << pipe << pipe + QStringLiteral(" is not a regular file");
    QTest::newRow("device") << QStringLiteral("/dev/zero")
                            << QStringLiteral("/dev/zero is not a regular file");
    const QString loop = m_pages.filePath(QStringLiteral("loop.htm"));
    // Following this link never reaches a file, so the system refuses to open it.
    QVERIFY(QFile::link(loop, loop));
    QTest::newRow("link that leads to itself") << loop << QStringLiteral("Cannot open ") + loop;
}

void tst_PageToText::failureBeforeTheTextKeepsTheAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, described);
    QFile::remove(textFilePath());
    // A known text from an "earlier load": still finding it afterwards shows that the old file is
    // not deleted until new text is at hand.
    TestFiles::write(textFilePath(), "before\r\n");
    // Copied because the call may change address, which it takes by reference.
    const QString given = address;
    try {
        HTML::PageToTextFile(*m_browser, address);
        QFAIL("no failure");
    } catch (const Failure &failure) {
        QVERIFY2(failure.description().contains(described), qPrintable(failure.description()));
    }
    QCOMPARE(address, given);
    QCOMPARE(TestFiles::read(textFilePath()), QByteArray("before\r\n"));
}

void tst_PageToText::wideTextIsAPageNotBinary()
{
    // NUL bytes in UTF-16 text with its byte-order mark are no sign of a binary file.
    const QString text = QStringLiteral("<html><body><p>wide Größe</p></body></html>");
    // These two bytes announce little-endian UTF-16. utf16() hands out units in the host's order,
    // so the two agree on a little-endian host.
    QByteArray bytes("\xff\xfe");
    // Each UTF-16 unit is two bytes, and a Latin letter has a NUL as one of them: "w" becomes 77
    // 00.
    bytes += QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    QCOMPARE(HTML::ReadPageText(*m_browser, pagePath(QStringLiteral("wide.htm"), bytes)).text,
             QStringLiteral("wide Größe"));
}

void tst_PageToText::restlessPageIsStoppedAndCannotTakeTheNextLoad()
{
    // A page that navigates itself every 100 ms, after its text was taken: it must not run on,
    // and none of its navigations may end the wait of the next load.
    LoopbackServer server;
    server.route("/restless",
                 LoopbackServer::page("<html><body><p>restless page</p><script>"
                                      "setTimeout(function () {"
                                      " location.href = '/restless?' + Date.now(); }, 100);"
                                      "</script></body></html>"));
    const QString quiet = pagePath(QStringLiteral("quiet.htm"), "<html><body>quiet</body></html>");
    // Repeated because a late navigation is a matter of timing and might miss a single quiet load.
    for (int round = 0; round < 3; ++round) {
        QCOMPARE(HTML::ReadPageText(*m_browser, server.url("/restless")).text,
                 QStringLiteral("restless page"));
        const qsizetype asked = server.requests.size();
        // Long enough for three of the page's 100 ms timers, so a page still running would have
        // sent at least one more request.
        QTest::qWait(350);
        QCOMPARE(server.requests.size(), asked);
        // A navigation left over from the restless page would end this wait early and give the
        // wrong text.
        QCOMPARE(HTML::ReadPageText(*m_browser, quiet).text, QStringLiteral("quiet"));
    }
}

namespace {

// True while the process runs (a process that has ended but is not yet reaped does not run).
bool processRuns(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The process name stands in parentheses and may itself contain ")", so the search starts from
    // the last one. Two characters further on is the state letter: in "42 (a) b) Z 1" that gives
    // "Z", a process that has ended but is not reaped.
    return !line.mid(line.lastIndexOf(')') + 2, 1).contains('Z');
}

} // namespace

void tst_PageToText::pageThatFailsToGiveItsTextIsStopped()
{
    // The page arrives and its script never lets go: the load fails, and the renderer that
    // burns a core for it is ended at once, not at the next load.
    LoopbackServer server;
    server.route("/busy",
                 LoopbackServer::page("<html><body><p>busy</p>"
                                      "<script>while (true) {}</script></body></html>"));
    // A window and browser of its own keep the short bounds and the killed renderer away from the
    // shared one.
    QWidget window;
    auto *browser = new WebBrowser(&window);
    browser->resize(177, 77);
    window.show();
    const QString plain = pagePath(QStringLiteral("plain.htm"), "<html><body>plain</body></html>");
    // Shows that the browser works before the busy page, and gives it a renderer process to ask
    // about below.
    QCOMPARE(HTML::ReadPageText(*browser, plain).text, QStringLiteral("plain"));
    qint64 busyRenderer = 0;
    // The load may move to another renderer, so the latest live process is followed. An id of 0
    // reports that a process has gone and must not overwrite the one to be watched.
    connect(browser->page(), &QWebEnginePage::renderProcessPidChanged, this,
            [&busyRenderer](qint64 pid) {
                if (pid > 0)
                    busyRenderer = pid;
            });
    // Covers a load that stays in the present process, for which no change would be signalled.
    busyRenderer = browser->page()->renderProcessPid();
    // Shortened so that a page whose script never returns fails within seconds.
    browser->setWaitBound(std::chrono::milliseconds(3000));
    browser->setScriptBound(std::chrono::milliseconds(1500));
    QVERIFY_THROWS_EXCEPTION(Failure, HTML::ReadPageText(*browser, server.url("/busy")));
    QVERIFY(busyRenderer > 0);
    // Polled, because the process ends some time after the call has thrown. No further load is
    // started meanwhile, so the ending cannot be credited to one.
    QTRY_VERIFY_WITH_TIMEOUT(!processRuns(busyRenderer), 2000);
    browser->setWaitBound(WebBrowser::kDefaultWaitBound);
    browser->setScriptBound(WebBrowser::kDefaultScriptBound);
    // The same browser must recover and load normally after losing its renderer.
    QCOMPARE(HTML::ReadPageText(*browser, plain).text, QStringLiteral("plain"));
}

void tst_PageToText::sameTextEveryLoadOnceSettled_data()
{
    // Scripts that change the text just after the load finished, as real pages do.
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("expected");
    const QString settled = QStringLiteral("settled");
    QTest::newRow("ready handler, one task later")
        << QByteArray("document.addEventListener('DOMContentLoaded', function () {"
                      " setTimeout(function () { t.textContent = 'settled'; }, 0); });")
        << settled;
    // The zero timeout queues the change behind the load event, so text taken as soon as that
    // event ends would still read "loading".
    QTest::newRow("load handler, one task later")
        << QByteArray("window.addEventListener('load', function () {"
                      " setTimeout(function () { t.textContent = 'settled'; }, 0); });")
        << settled;
    for (int delay : {0, 50, 400})
        QTest::addRow("setTimeout %d ms", delay)
            << QByteArray("setTimeout(function () { t.textContent = 'settled'; }, "
                          + QByteArray::number(delay) + ");")
            << settled;
    QTest::newRow("animation frame")
        << QByteArray("requestAnimationFrame(function () { t.textContent = 'settled'; });")
        << settled;
    // An observer first reports after the page has been laid out and a frame produced, and says
    // "settled" only if the element is in view. The row therefore needs the page to be rendered,
    // not merely parsed.
    QTest::newRow("intersection observer")
        << QByteArray("new IntersectionObserver(function (entries) {"
                      " t.textContent = entries[0].isIntersecting ? 'settled' : 'hidden'; })"
                      ".observe(t);")
        << settled;
    // The change waits for a second request, so the settle has to outlast a trip to the server.
    // The whole body is replaced, and the "loading" element goes with it.
    QTest::newRow("fetch fills the body")
        << QByteArray("fetch('/part').then(function (r) { return r.text(); })"
                      ".then(function (text) { document.body.textContent = text; });")
        << QStringLiteral("fetched part");
    // The watch lives in the isolated world: the page's own world never sees it.
    QTest::newRow("page looks for the watch") << QByteArray(
        "setTimeout(function () {"
        " t.textContent = 'settleWatch' in window ? 'watch seen' : 'settled'; }, 300);")
                                              << settled;
    // Two neighbouring divs, hence a single line break between the old and the added text.
    QTest::newRow("lazy content on load")
        << QByteArray("window.addEventListener('load', function () {"
                      " var lazy = document.createElement('div'); lazy.textContent = 'lazy';"
                      " document.body.appendChild(lazy); });")
        << QStringLiteral("loading\nlazy");
}

void tst_PageToText::sameTextEveryLoadOnceSettled()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, expected);
    LoopbackServer server;
    // The element is looked up before the row's script is inserted, so the scripts can use t
    // directly.
    server.route("/page",
                 LoopbackServer::page("<html><body><div id='t'>loading</div><script>"
                                      "var t = document.getElementById('t');"
                                      + script + "</script></body></html>"));
    LoopbackServer::Answer part = LoopbackServer::page("fetched part");
    part.contentType = "text/plain; charset=utf-8";
    server.route("/part", part);
    // Taking the text too early is a race that may be won by luck, so ten loads in a row have to
    // agree.
    for (int load = 0; load < 10; ++load) {
        const HTML::PageText page = HTML::ReadPageText(*m_browser, server.url("/page"));
        QVERIFY(page.complete);
        QCOMPARE(page.text, expected);
    }
}

void tst_PageToText::unsettledPageEndsWithinTheBound_data()
{
    QTest::addColumn<QByteArray>("script");
    // The text the page gives, as a pattern; or, when empty, a failure is expected.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("failure");
    // The page never settles, so its text comes at the settle bound.
    QTest::addColumn<bool>("atBound");
    // The text differs at every tick, so it is matched as a run of digits.
    QTest::newRow("clock") << QByteArray(
        "setInterval(function () { t.textContent = Date.now(); }, 100);")
                           << QStringLiteral("^\\d+$") << QString() << true;
    // Only an attribute changes and the text stays "start", yet the page still counts as unsettled
    // and is read at the bound.
    QTest::newRow("mutates for ever")
        << QByteArray("(function touch() { t.setAttribute('data-n', Math.random());"
                      " setTimeout(touch, 0); })();")
        << QStringLiteral("^start$") << QString() << true;
    // The body disappears after the load event, so its absence is found when the text is taken and
    // not from the load itself.
    QTest::newRow("body removed after load")
        << QByteArray("window.addEventListener('load', function () {"
                      " setTimeout(function () { document.body.remove(); }, 0); });")
        << QString() << QStringLiteral("has no body") << false;
}

void tst_PageToText::unsettledPageEndsWithinTheBound()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, text);
    QFETCH(QString, failure);
    QFETCH(bool, atBound);
    LoopbackServer server;
    server.route("/page",
                 LoopbackServer::page("<html><body><div id='t'>start</div><script>"
                                      "var t = document.getElementById('t');"
                                      + script + "</script></body></html>"));
    // A generous check of the bound only: the settle never waits past it.
    QElapsedTimer elapsed;
    // Started before the load, so the time to fetch the page counts as well; the extra second in
    // the last check allows for it.
    elapsed.start();
    QString described;
    HTML::PageText page;
    try {
        page = HTML::ReadPageText(*m_browser, server.url("/page"));
    } catch (const Failure &thrown) {
        described = thrown.description();
    }
    const auto took = std::chrono::milliseconds(elapsed.elapsed());
    // An empty pattern marks the row that should fail. The other rows must not have thrown.
    if (!text.isEmpty()) {
        QVERIFY2(described.isEmpty(), qPrintable(described));
        // A page that never settles is no failure: its text is the one it holds at the bound.
        QVERIFY(page.complete);
        QVERIFY2(QRegularExpression(text).match(page.text).hasMatch(), qPrintable(page.text));
    } else {
        QVERIFY2(described.contains(failure), qPrintable(described));
    }
    // The lower limit shows that the text was not taken early from a page that was still changing.
    if (atBound)
        QVERIFY2(took >= PageSettling::kSettleBound, qPrintable(QString::number(took.count())));
    QVERIFY2(took < PageSettling::kSettleBound + std::chrono::seconds(1),
             qPrintable(QString::number(took.count())));
}

void tst_PageToText::newLoadRestartsTheSettle()
{
    // The settle of a page that never settles must not complete the next load at its bound.
    LoopbackServer server;
    server.route("/clock",
                 LoopbackServer::page("<html><body><div id='t'></div><script>"
                                      "setInterval(function () {"
                                      " t.textContent = Date.now(); }, 100);"
                                      "</script></body></html>"));
    // Changes its text for a second after the load, then holds still.
    server.route("/ticks",
                 LoopbackServer::page("<html><body><div id='t'>tick 0</div><script>"
                                      "var n = 0, ticks = setInterval(function () {"
                                      " t.textContent = 'tick ' + ++n;"
                                      " if (n === 10) { clearInterval(ticks);"
                                      " t.textContent = 'settled'; } }, 100);"
                                      "</script></body></html>"));
    // Starts the load without waiting for it, so the next one can interrupt its settle.
    m_browser->Navigate(server.url("/clock"));
    QTRY_VERIFY(server.requests.contains(QStringLiteral("/clock")));
    // Stops half a second short of the bound. If the first page's settle lived on, it would end
    // about 500 ms into the next load, when /ticks still shows a count; "settled" appears there
    // after ten ticks of 100 ms.
    QTest::qWait(int(PageSettling::kSettleBound.count()) - 500);
    // Still loading shows that the first settle really was under way when the next load began.
    QCOMPARE(m_browser->ReadyState(), int(WebBrowser::READYSTATE_LOADING));
    QCOMPARE(HTML::ReadPageText(*m_browser, server.url("/ticks")).text, QStringLiteral("settled"));
}

QTEST_MAIN(tst_PageToText)
#include "tst_page_to_text.moc"

void tst_PageToText::pageThatArrivedWholeIsComplete_data()
{
    QTest::addColumn<bool>("served");
    QTest::addColumn<QByteArray>("html");
    // Used by the server alone; a local file has no status.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expected");
    // The page's script holds the engine for longer than the wait bound, as the parse of a very
    // large page does: no progress shows, the wait ends at its bound, and the rest of the page
    // still arrives before its text is taken.
    const QByteArray held = "<html><body><p>before</p><script>"
                            "var end = Date.now() + 4000; while (Date.now() < end) {}"
                            "</script><p>after</p></body></html>";
    QTest::newRow("held past the wait bound, served")
        << true << held << 200 << QStringLiteral("before\n\nafter");
    QTest::newRow("held past the wait bound, local file")
        << false << held << 200 << QStringLiteral("before\n\nafter");
    // The load fails, but with the server's own page whole in its place.
    QTest::newRow("server's page for an error status")
        << true << QByteArray("<html><body><p>No such page here</p></body></html>") << 404
        << QStringLiteral("No such page here");
}

void tst_PageToText::pageThatArrivedWholeIsComplete()
{
    QFETCH(bool, served);
    QFETCH(QByteArray, html);
    QFETCH(int, status);
    QFETCH(QString, expected);
    LoopbackServer server;
    server.route("/page", LoopbackServer::page(html, status));
    const QString address
        = served ? server.url("/page") : pagePath(QStringLiteral("whole.htm"), html);
    // One second against the script's four, so the wait reaches its bound while the page is still
    // held.
    m_browser->setWaitBound(std::chrono::milliseconds(1000));
    // A guard rather than a last line, because a failed comparison returns early and the shared
    // browser would keep the short bound.
    const auto restore
        = qScopeGuard([this] { m_browser->setWaitBound(WebBrowser::kDefaultWaitBound); });

    const HTML::PageText page = HTML::ReadPageText(*m_browser, address);
    QCOMPARE(page.text, expected);
    // Completeness depends on whether the whole page arrived, not on whether the wait ended by its
    // bound or the status was an error.
    QVERIFY(page.complete);
}

void tst_PageToText::pageCutShortIsIncomplete_data()
{
    // An Answer::Kind carried as an int, which the test casts back.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expectedPart");
    using Kind = LoopbackServer::Answer::Kind;
    // The connection stays open with the last paragraph unclosed. What has come so far is still
    // given as text, the open paragraph included.
    QTest::newRow("server stops sending")
        << int(Kind::Stall) << QByteArray("<p>First part</p><p>Second")
        << QStringLiteral("First part\n\nSecond");
    // Expects just the first paragraph, since the comparison is by prefix and the second may or
    // may not be there.
    QTest::newRow("transfer broken off")
        << int(Kind::BreakOff) << QByteArray("<p>First part</p><p>Second")
        << QStringLiteral("First part");
    // The server sends everything, but the page halts its own parser. A full transfer is therefore
    // not enough to call a page complete.
    QTest::newRow("page stops its own load")
        << int(Kind::Complete)
        << QByteArray("<p>First part</p><script>window.stop();</script><p>never shown</p>")
        << QStringLiteral("First part");
}

void tst_PageToText::pageCutShortIsIncomplete()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, body);
    QFETCH(QString, expectedPart);
    LoopbackServer server;
    LoopbackServer::Answer answer = LoopbackServer::page(body);
    answer.kind = LoopbackServer::Answer::Kind(kind);
    server.route("/cut", answer);
    // Keeps the stalled row from waiting out the default bound.
    m_browser->setWaitBound(std::chrono::milliseconds(2000));
    const auto restore
        = qScopeGuard([this] { m_browser->setWaitBound(WebBrowser::kDefaultWaitBound); });

    HTML::PageText page;
    try {
        // A page cut short is a result and not a failure: its text comes back with complete unset,
        // so an exception fails the test.
        page = HTML::ReadPageText(*m_browser, server.url("/cut"));
    } catch (const Failure &failure) {
        QFAIL(qPrintable(failure.description()));
    }
    QVERIFY2(page.text.startsWith(expectedPart), qPrintable(page.text));
    QVERIFY(!page.text.contains(QStringLiteral("never shown")));
    QVERIFY(!page.complete);
}

void tst_PageToText::longTextReadShowsTheCharactersRead_data()
{
    QTest::addColumn<bool>("stopInRead");
    QTest::newRow("read to the end") << false;
    QTest::newRow("stopped in the read") << true;
}

void tst_PageToText::longTextReadShowsTheCharactersRead()
{
    QFETCH(bool, stopInRead);
    // About two and a half slices of text.
    QByteArray lines;
    // Every line is 63 padded characters and a line break, so 40000 lines make 2,560,000
    // characters.
    for (int line = 0; line < 40000; ++line)
        lines += QByteArray::number(line).rightJustified(63, '.') + '\n';
    // The pre element keeps the line breaks, which would otherwise collapse into spaces.
    const QString path = pagePath(QStringLiteral("long.htm"),
                                  "<html><body><pre>" + lines + "</pre></body></html>");
    const QString reading = QStringLiteral("Reading the page's text");

    struct Seen
    {
        QString activity;
        double progress;
    };
    QList<Seen> seen;
    HTML::PageText page;
    bool stopped = false;
    {
        // Confined to this block, so the operation is over before the quiet page is read further
        // down.
        LongOperation operation(1, QStringLiteral("Load"));
        // The connection's context object. Declared after the operation, it is destroyed first,
        // and no report can reach the lambda once the operation is going away.
        QObject watch;
        connect(&OperationMonitor::instance(), &OperationMonitor::progressed, &watch,
                [&](LongOperation *reported) {
                    // The monitor is shared by all operations, and this one also reports stages
                    // other than the reading of the text.
                    if (reported != &operation || !reported->activity().startsWith(reading))
                        return;
                    seen.append({reported->activity(), reported->progress()});
                    // Compared for equality so that the stop is asked for once, at the third
                    // report, with part of the text already read.
                    if (stopInRead && seen.size() == 3)
                        reported->stop();
                });
        try {
            page = HTML::ReadPageText(*m_browser, path);
        } catch (const OperationStopped &) {
            stopped = true;
        }
    }
    QCOMPARE(stopped, stopInRead);
    QVERIFY(!seen.isEmpty());
    // Progress may stand still between reports but must not fall back.
    for (qsizetype at = 1; at < seen.size(); ++at)
        QVERIFY2(seen[at].progress >= seen[at - 1].progress, qPrintable(seen[at].activity));
    if (stopInRead) {
        // Stopped part of the way: the engine is ready for the next page.
        QVERIFY(seen.last().progress < 0.8);
        const QString quiet
            = pagePath(QStringLiteral("quiet.htm"), "<html><body>quiet</body></html>");
        // The stopped read must leave nothing behind that would disturb or end this load.
        QCOMPARE(HTML::ReadPageText(*m_browser, quiet).text, QStringLiteral("quiet"));
        // What follows needs the whole text and all its reports, which a stopped read does not
        // have.
        return;
    }
    // More than two slices means at least three reads, and so at least three steps of progress
    // below.
    QVERIFY(page.text.size() > 2 * WebBrowser::kTextSliceCharacters);
    // The first 64 characters are the first line with its line break.
    QVERIFY(page.text.startsWith(QString::fromLatin1(lines.first(64))));
    const QLocale locale;
    // Built the same way as the reported text: about 2.56 million characters round to 2.6, written
    // with the locale's decimal sign.
    const QString total = locale.toString(double(page.text.size()) / 1e6, 'f', 1);
    // A report for each slice, each saying how many characters it reached, and the last at the
    // end of the stage.
    QStringList described;
    QList<double> steps;
    for (const Seen &report : std::as_const(seen)) {
        // The stage's bare name carries no count, so it is left out of the checks on counts.
        if (report.activity == reading)
            continue;
        QVERIFY2(report.activity.endsWith(QStringLiteral(" of %1 million characters)").arg(total)),
                 qPrintable(report.activity));
        // Several reports may share one progress value; they count as one step, so steps holds how
        // far the reading moved and not how often it was reported.
        if (steps.isEmpty() || steps.last() != report.progress)
            steps.append(report.progress);
        described.append(report.activity);
    }
    QVERIFY2(steps.size() >= 3, qPrintable(described.join(QLatin1Char('|'))));
    QVERIFY(steps.first() < 0.6);
    // Compared with tolerance, as the progress is a floating-point value.
    QVERIFY(qFuzzyCompare(steps.last(), 0.8));
    // Both places take the same total, so the last report reads like "(2.6 of 2.6 million
    // characters)".
    QCOMPARE(described.last(),
             reading + QStringLiteral(" (%1 of %1 million characters)").arg(total));
}
