/*
 * Checks the reading of web pages through a separate helper process from three sides: the encoded
 * answer alone, the browser object that uses the helper, and the helper program run directly. The
 * browser, its window and the loopback server are made once in initTestCase and shared, so cleanup
 * puts the browser back after each test and data row. A browser test sets up a route, navigates,
 * waits for the load and then reads the text. Running helpers are found through /proc, so that
 * part needs Linux.
 */
#include "platform/failure.h"
#include "platform/web_browser.h"
#include "platform/web_page_helper.h"
#include "testkit/loopback_server.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// The helpers that this process started and that still run.
QStringList runningHelpers()
{
    QStringList helpers;
    const QString self = QString::number(::getpid());
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &pid : processes) {
        QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
        // A process can end between the listing and the opening; an entry whose files do not open
        // is passed over.
        if (!status.open(QIODevice::ReadOnly) || !command.open(QIODevice::ReadOnly))
            continue;
        // The parent's number is the fourth field, after the name in parentheses.
        const QByteArray stat = status.readAll();
        // The name may itself hold spaces or parentheses, so the split starts after the last ')'
        // and its space: "812 (a b) S 700 ..." gives "S", "700", which puts the parent at index 1.
        // A line that is too short gives an empty value there and matches nothing.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.value(1) == self.toLatin1() && command.readAll().contains(WebPages::kHelperSwitch))
            helpers << pid;
    }
    return helpers;
}

} // namespace

class tst_WebPageHelper : public QObject
{
    Q_OBJECT

public:
    // QTEST_MAIN calls a static initMain before it creates the application object, which is the
    // place for settings that the process needs from its start.
    static void initMain()
    {
        WebBrowser::prepareProcess(WebPages::Road::Helper);
        WebPages::setHelperProgram(QStringLiteral(VANTOREL_PROGRAM));
    }

private slots:
    void initTestCase();
    void cleanup();
    void answerKeepsEveryCharacter_data();
    void answerKeepsEveryCharacter();
    void webPageIsReadByTheHelper_data();
    void webPageIsReadByTheHelper();
    void helperTellsHowTheLoadEnded();
    void pageThatNeverCompletesGivesWhatArrived();
    void stopEndsTheHelper();
    void helperOpensWebAddressesOnly_data();
    void helperOpensWebAddressesOnly();

private:
    // The window owns the browser as its parent; m_browser only points to it and is valid as long
    // as the window lives.
    std::unique_ptr<QWidget> m_window;
    WebBrowser *m_browser = nullptr;
    std::unique_ptr<LoopbackServer> m_server;
};

void tst_WebPageHelper::initTestCase()
{
    m_server = std::make_unique<LoopbackServer>();
    m_window = std::make_unique<QWidget>();
    m_browser = new WebBrowser(m_window.get());
    m_browser->resize(400, 300);
    m_window->show();
}

// Runs after each data row too, and also when a test failed halfway: a load still under way is
// ended, and the text scope and wait bound that single tests set do not reach the next one.
void tst_WebPageHelper::cleanup()
{
    m_browser->Stop();
    m_browser->setTextScope({});
    m_browser->setWaitBound(WebBrowser::kDefaultWaitBound);
}

void tst_WebPageHelper::answerKeepsEveryCharacter_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << QString();
    QTest::newRow("lines and a line feed at the end") << QStringLiteral("one\ntwo\r\nthree\n");
    QTest::newRow("a NUL and a control character") << QStringLiteral("a") + QChar(0) + QStringLiteral("\x1b[31m");
    QTest::newRow("outside the first plane") << QStringLiteral("emoji \U0001F600 end");
    // UTF-8 cannot hold half of a surrogate pair, so a plain conversion to it and back would lose
    // this character.
    QTest::newRow("a lone surrogate") << QStringLiteral("half ") + QChar(0xD800) + QStringLiteral(" after");
}

void tst_WebPageHelper::answerKeepsEveryCharacter()
{
    QFETCH(QString, text);
    WebPageHelper::Answer answer;
    answer.complete = true;
    answer.waitTime = 1234ms;
    answer.location = QUrl(QStringLiteral("http://127.0.0.1:8/p?q=1#f"));
    answer.end = LoadEnd {LoadEnd::Status::Failed, true, 404, QStringLiteral("Not Found")};
    answer.failure = Failure(QStringLiteral("The page said \"no\"\nat once"), 75);
    answer.text = text;
    const std::optional<WebPageHelper::Answer> back
        = WebPageHelper::Answer::decode(answer.encode());
    // Must come before the lines that dereference the result: on failure QVERIFY returns from the
    // test.
    QVERIFY(back);
    QCOMPARE(back->text, text);
    QCOMPARE(back->complete, true);
    QCOMPARE(back->waitTime, 1234ms);
    QCOMPARE(back->location, answer.location);
    QVERIFY(back->end);
    QCOMPARE(back->end->status, LoadEnd::Status::Failed);
    QCOMPARE(back->end->httpStatus, true);
    QCOMPARE(back->end->errorCode, 404);
    QCOMPARE(back->failure->description(), answer.failure->description());
    QCOMPARE(back->failure->number(), 75);
    // A cut answer is no answer.
    QVERIFY(!WebPageHelper::Answer::decode(answer.encode().chopped(1)));
}

void tst_WebPageHelper::webPageIsReadByTheHelper_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QStringList>("only");
    QTest::addColumn<QStringList>("without");
    QTest::addColumn<QString>("expected");

    // The script adds its paragraph to the end of main, so "By script" in the expected text proves
    // that the page's scripts ran before the text was taken. The escaped bytes are the UTF-8 forms
    // of é and the emoji.
    const QByteArray page = "<html><body><nav>Menu</nav><main><p>First</p><p>Caf\xc3\xa9 "
                            "\xf0\x9f\x98\x80</p></main><script>document.querySelector('main')"
                            ".insertAdjacentHTML('beforeend', '<p>By script</p>');</script>"
                            "</body></html>";
    QTest::newRow("whole body") << page << QStringList() << QStringList()
                                << QStringLiteral("Menu\n\nFirst\n\nCafé 😀\n\nBy script");
    QTest::newRow("only") << page << QStringList {QStringLiteral("main")} << QStringList()
                          << QStringLiteral("First\n\nCafé 😀\n\nBy script");
    // Leaving out nav must give the same text as keeping only main.
    QTest::newRow("without") << page << QStringList() << QStringList {QStringLiteral("nav")}
                             << QStringLiteral("First\n\nCafé 😀\n\nBy script");
}

void tst_WebPageHelper::webPageIsReadByTheHelper()
{
    QFETCH(QByteArray, html);
    QFETCH(QStringList, only);
    QFETCH(QStringList, without);
    QFETCH(QString, expected);
    // The route has to stand before Navigate, as the request can arrive at once.
    m_server->route("/page", LoopbackServer::page(html));
    m_browser->setTextScope({only, without});
    m_browser->Navigate(m_server->url("/page"));
    QVERIFY(m_browser->WaitWhileLoading());
    QCOMPARE(m_browser->DocumentBodyInnerText(), expected);
    QCOMPARE(m_browser->LocationURL(), QUrl(m_server->url("/page")));
    // This process's engine never started: it could not have reached the server.
    QVERIFY(!m_browser->page());
}

// A page sent with an error status still has text: the wait succeeds and the body is readable,
// while the load's end says Failed with the HTTP status 410.
void tst_WebPageHelper::helperTellsHowTheLoadEnded()
{
    m_server->route("/gone", LoopbackServer::page("<html><body>Gone away</body></html>", 410));
    m_browser->Navigate(m_server->url("/gone"));
    QVERIFY(m_browser->WaitWhileLoading());
    QCOMPARE(m_browser->DocumentBodyInnerText(), QStringLiteral("Gone away"));
    // The end is read after Stop, so Stop must not clear it.
    m_browser->Stop();
    const std::optional<LoadEnd> &end = m_browser->lastLoadEnd();
    QVERIFY(end);
    QCOMPARE(end->status, LoadEnd::Status::Failed);
    QVERIFY(end->httpStatus);
    QCOMPARE(end->errorCode, 410);
}

void tst_WebPageHelper::pageThatNeverCompletesGivesWhatArrived()
{
    LoopbackServer::Answer stall = LoopbackServer::page("<html><body><p>Arrived so far</p>");
    stall.kind = LoopbackServer::Answer::Kind::Stall;
    m_server->route("/stall", stall);
    // The server never finishes this answer, so the wait gives up after two seconds and returns
    // false; the text that came by then must still be readable.
    m_browser->setWaitBound(2s);
    m_browser->Navigate(m_server->url("/stall"));
    QVERIFY(!m_browser->WaitWhileLoading());
    QCOMPARE(m_browser->DocumentBodyInnerText(), QStringLiteral("Arrived so far"));
}

void tst_WebPageHelper::stopEndsTheHelper()
{
    LoopbackServer::Answer silent;
    silent.kind = LoopbackServer::Answer::Kind::Silent;
    m_server->route("/silent", silent);
    m_browser->Navigate(m_server->url("/silent"));
    // Once the server has the request, a helper is surely running and waiting for its answer.
    // Without this wait the count below could be taken too early.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests.count(QStringLiteral("/silent")), 1, 20000);
    QCOMPARE(runningHelpers().size(), 1);
    m_browser->Stop();
    QVERIFY(m_browser->loadWaitOver());
    QVERIFY_THROWS_EXCEPTION(Failure, m_browser->DocumentBodyInnerText());
    // A process takes a moment to end, so the list is polled for up to five seconds; the message
    // names the helpers left.
    QTRY_VERIFY2_WITH_TIMEOUT(runningHelpers().isEmpty(), qPrintable(runningHelpers().join(' ')),
                              5000);
}

void tst_WebPageHelper::helperOpensWebAddressesOnly_data()
{
    QTest::addColumn<QString>("address");

    QTest::newRow("a local file") << QStringLiteral("file:///etc/hostname");
    QTest::newRow("a data address") << QStringLiteral("data:text/html,<p>x</p>");
    QTest::newRow("not an address") << QStringLiteral("::");
}

// Starts the program without the browser object, so the refusal has to come from the helper
// itself: exit code 2 and not one byte on standard output.
void tst_WebPageHelper::helperOpensWebAddressesOnly()
{
    QFETCH(QString, address);
    WebPageHelper::Request request;
    request.url = QUrl(address);
    request.size = QSize(100, 100);
    QProcess helper;
    helper.start(QStringLiteral(VANTOREL_PROGRAM),
                 {QString::fromLatin1(WebPages::kHelperSwitch), QString::fromUtf8(request.toJson())});
    QVERIFY(helper.waitForFinished(60000));
    QCOMPARE(helper.exitCode(), 2);
    QCOMPARE(helper.readAllStandardOutput(), QByteArray());
}

QTEST_MAIN(tst_WebPageHelper)
#include "tst_web_page_helper.moc"
