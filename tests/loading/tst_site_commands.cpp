/*
 * Runs the two Load Site commands from the address prompt to the pane, with pages served by a
 * loopback server and read through the helper program. A test scripts the answer to the prompt,
 * clicks, and then reads the panes and the recorded messages. The cases fall into three groups: a
 * page or the engine's error page replaces the text, a page cut off at the wait bound is taken
 * with a warning, and an address that yields nothing leaves the old text. Server and window are
 * shared, so init() restores the window's state before each test.
 */
#include "app/form1.h"
#include "platform/rich_text_box.h"
#include "platform/runtime.h"
#include "platform/web_browser.h"
#include "testkit/form_fixture.h"
#include "testkit/loopback_server.h"
#include "testkit/scripted_dialogs.h"
#include "testkit/temp_folder.h"

#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

class tst_SiteCommands : public QObject
{
    Q_OBJECT

public:
    // The window's own arrangement: web pages are read by the helper.
    static void initMain()
    {
        // QTEST_MAIN calls initMain before it makes the application object, so the way pages are
        // read is settled before the first Form1 and its browser exist.
        WebBrowser::prepareProcess(WebPages::Road::Helper);
        WebPages::setHelperProgram(QStringLiteral(VANTOREL_PROGRAM));
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void noAddressChangesNothing_data();
    void noAddressChangesNothing();
    void servedPageReachesThePane_data();
    void servedPageReachesThePane();
    void failedNavigationGivesWhatTheEngineShows_data();
    void failedNavigationGivesWhatTheEngineShows();
    void pageThatNeverCompletesIsTakenAtTheBound();
    void addressThatCannotBeOpened();
    void pageThatNeverArrives();

private:
    void click(int document);

    TempFolderOverride m_temp;
    std::unique_ptr<LoopbackServer> m_server;
    std::unique_ptr<Form1> m_form;
};

void tst_SiteCommands::initTestCase()
{
    QVERIFY(m_temp.isValid());
    m_server = std::make_unique<LoopbackServer>();
    m_server->route("/release.htm",
                    LoopbackServer::page("<h1>Release 2</h1><ul><li>Faster</li>"
                                         "<li>Smaller</li></ul>"));
    // Status 404 with a body of its own: the body is what a reader would see, and so what the pane
    // must hold.
    m_server->route("/missing.htm", LoopbackServer::page("<p>No such page here</p>", 404));
    // The second paragraph has no end tag, as in a page cut off midway; its text must still reach
    // the pane.
    LoopbackServer::Answer stalled = LoopbackServer::page("<p>First part</p><p>Second");
    stalled.kind = LoopbackServer::Answer::Kind::Stall;
    m_server->route("/endless.htm", stalled);
    LoopbackServer::Answer silent = LoopbackServer::page(QByteArray());
    silent.kind = LoopbackServer::Answer::Kind::Silent;
    m_server->route("/silent.htm", silent);
    m_form = std::make_unique<Form1>();
    m_form->show();
}

void tst_SiteCommands::cleanupTestCase()
{
    // Reverse order of initTestCase(): the server is still there while the window and its browser
    // go.
    m_form.reset();
    m_server.reset();
}

void tst_SiteCommands::init()
{
    // Undoes what an earlier test left in the shared window; servedPageReachesThePane(), for one,
    // leaves the hourglass pointer and, in its last row, display mode 2.
    fillPanesWithOldTexts(*m_form);
    m_form->setOptionValue(m_form->Option1, true);
    m_form->setMousePointer(Form1::Pointer::Default);
}

// Any number but 1 stands for document 2. The command runs to its end within click(), so the
// dialogs must be scripted beforehand and the results can be read right after.
void tst_SiteCommands::click(int document)
{
    (document == 1 ? m_form->PushButton6 : m_form->PushButton7)->click();
}

void tst_SiteCommands::noAddressChangesNothing_data()
{
    QTest::addColumn<int>("document");
    QTest::addColumn<QString>("answer");
    // A null string stands for a cancelled prompt; the last row's empty string is not null and
    // stands for a prompt confirmed with nothing in it. Both must leave the panes alone.
    QTest::newRow("cancelled #1") << 1 << QString();
    QTest::newRow("cancelled #2") << 2 << QString();
    QTest::newRow("confirmed empty #1") << 1 << QStringLiteral("");
}

void tst_SiteCommands::noAddressChangesNothing()
{
    QFETCH(int, document);
    QFETCH(QString, answer);
    ScriptedDialogs dialogs;
    dialogs.answerInput(answer);
    click(document);

    // Shows that the prompt did appear, so that unchanged panes cannot come from a click that did
    // nothing.
    QCOMPARE(dialogs.inputs.size(), 1);
    QCOMPARE(dialogs.inputs.first().prompt, QStringLiteral("Enter URL to .htm file:"));
    QCOMPARE(dialogs.inputs.first().title, Runtime::AppTitle());
    QVERIFY(dialogs.inputs.first().defaultText.startsWith(QStringLiteral("https://")));
    QVERIFY(dialogs.messages.isEmpty());
    QCOMPARE(m_form->RichTextBox1->Text(), QStringLiteral("old one\r"));
    QCOMPARE(m_form->RichTextBox2->Text(), QStringLiteral("old two\r"));
}

void tst_SiteCommands::servedPageReachesThePane_data()
{
    QTest::addColumn<int>("document");
    QTest::addColumn<bool>("modeTwo");
    QTest::newRow("Load Site #1") << 1 << false;
    QTest::newRow("Load Site #2") << 2 << false;
    QTest::newRow("Load Site #1 in display mode 2") << 1 << true;
}

void tst_SiteCommands::servedPageReachesThePane()
{
    QFETCH(int, document);
    QFETCH(bool, modeTwo);
    if (modeTwo)
        m_form->setOptionValue(m_form->Option2, true);
    // Set to something other than the default, so that a command which reset the pointer to
    // Default would be noticed.
    m_form->setMousePointer(Form1::Pointer::Hourglass);
    ScriptedDialogs dialogs;
    dialogs.answerInput(m_server->url("/release.htm"));
    click(document);

    // The page text and the page text file's line end; no closing carriage return.
    QCOMPARE(m_form->fullTextPane(document)->Text(),
             QStringLiteral("Release 2\rFaster\rSmaller\r"));
    // 3 - document gives the other document: 2 for 1, and 1 for 2. Its pane must keep the old
    // text.
    QCOMPARE(m_form->fullTextPane(3 - document)->Text(),
             document == 1 ? QStringLiteral("old two\r") : QStringLiteral("old one\r"));
    QCOMPARE(m_form->RichTextBox3->Text(), QStringLiteral("diff one\r"));
    // The display mode and the pointer stay as they were.
    QCOMPARE(m_form->Option2->isChecked(), modeTwo);
    // In mode 2 the first full text pane is hidden; the load fills it without bringing it into
    // view.
    QCOMPARE(m_form->RichTextBox1->Visible(), !modeTwo);
    QCOMPARE(m_form->MousePointer(), Form1::Pointer::Hourglass);
    QVERIFY(dialogs.messages.isEmpty());
}

void tst_SiteCommands::failedNavigationGivesWhatTheEngineShows_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expectedPart");

    // A port that was free a moment ago: nothing listens there.
    QTcpServer probe;
    // Port 0 lets the system choose a free port. Its number is read while the probe still listens,
    // as closing gives it up.
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = probe.serverPort();
    probe.close();
    QTest::newRow("connection refused")
        << QStringLiteral("http://127.0.0.1:%1/page.htm").arg(closedPort)
        << QStringLiteral("ERR_CONNECTION_REFUSED");
    // initTestCase() runs before the data functions, so the server is already there to give its
    // address.
    QTest::newRow("missing page") << m_server->url("/missing.htm")
                                  << QStringLiteral("No such page here");
}

void tst_SiteCommands::failedNavigationGivesWhatTheEngineShows()
{
    QFETCH(QString, address);
    QFETCH(QString, expectedPart);
    ScriptedDialogs dialogs;
    dialogs.answerInput(address);
    click(1);

    const QString text = m_form->RichTextBox1->Text();
    QVERIFY2(text.contains(expectedPart), qPrintable(text));
    // The old text is gone: an error page is treated as a page that loaded, which is also why no
    // message is shown.
    QVERIFY(!text.contains(QStringLiteral("old one")));
    QVERIFY(dialogs.messages.isEmpty());
}

void tst_SiteCommands::pageThatNeverCompletesIsTakenAtTheBound()
{
    // Short, so that the test need not sit out the default bound.
    m_form->WebBrowser1->setWaitBound(3s);
    ScriptedDialogs dialogs;
    dialogs.answerInput(m_server->url("/endless.htm"));
    click(2);
    // Put back before the first comparison, because a failed QCOMPARE returns from the function at
    // once and would leave the short bound to later tests.
    m_form->WebBrowser1->setWaitBound(WebBrowser::kDefaultWaitBound);

    // Still loading: the wait ended at the bound, not because the page was complete.
    QCOMPARE(m_form->WebBrowser1->ReadyState(), int(WebBrowser::READYSTATE_LOADING));
    // The text as it stood, and one message that says it may be incomplete.
    QCOMPARE(m_form->RichTextBox2->Text(), QStringLiteral("First part\r\rSecond\r"));
    QCOMPARE(dialogs.messages.size(), 1);
    const MessageRequest &told = dialogs.messages.first();
    QVERIFY2(told.text.contains(m_server->url("/endless.htm"))
                 && told.text.contains(QStringLiteral("may be incomplete")),
             qPrintable(told.text));
    QVERIFY(told.exclamation());
}

void tst_SiteCommands::addressThatCannotBeOpened()
{
    ScriptedDialogs dialogs;
    // The bracket that opens an IPv6 host is never closed, so this is not a valid address and
    // there is nothing to navigate to.
    dialogs.answerInput(QStringLiteral("http://[::1"));
    click(1);

    // One plain message that names the address; not the fault report, no "File not found".
    QCOMPARE(dialogs.messages.size(), 1);
    const MessageRequest &told = dialogs.messages.at(0);
    QCOMPARE(told.title, Runtime::AppTitle());
    QVERIFY(told.exclamation());
    QVERIFY2(told.text.contains(QStringLiteral("http://[::1")), qPrintable(told.text));
    QVERIFY2(!told.text.contains(QStringLiteral(" at line ")), qPrintable(told.text));
    QCOMPARE(m_form->RichTextBox1->Text(), QStringLiteral("old one\r"));
}

void tst_SiteCommands::pageThatNeverArrives()
{
    // The helper gives up on the page; what it tells comes as one plain message that names it.
    m_form->WebBrowser1->setWaitBound(2s);
    // The guard restores the bound on every way out, including the early return of a failed check.
    const auto restore
        = qScopeGuard([this] { m_form->WebBrowser1->setWaitBound(WebBrowser::kDefaultWaitBound); });
    ScriptedDialogs dialogs;
    dialogs.answerInput(m_server->url("/silent.htm"));
    click(2);

    QCOMPARE(dialogs.messages.size(), 1);
    const MessageRequest &told = dialogs.messages.at(0);
    QCOMPARE(told.title, Runtime::AppTitle());
    QVERIFY2(told.text.contains(m_server->url("/silent.htm")), qPrintable(told.text));
    QVERIFY2(!told.text.contains(QStringLiteral(" at line ")), qPrintable(told.text));
    // Unlike the stalled page, this one gave no text to take over, so the pane keeps what it had.
    QCOMPARE(m_form->RichTextBox2->Text(), QStringLiteral("old two\r"));
}

QTEST_MAIN(tst_SiteCommands)
#include "tst_site_commands.moc"
