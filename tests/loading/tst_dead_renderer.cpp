#include "app/form1.h"
#include "platform/rich_text_box.h"
#include "platform/web_browser.h"
#include "testkit/form_fixture.h"
#include "testkit/loopback_server.h"
#include "testkit/scripted_dialogs.h"
#include "testkit/temp_folder.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>

#include <memory>

#include <signal.h>

// A renderer killed from outside, as the out-of-memory killer would. This runs in a real window
// (under Xvfb): the window's painting after the renderer's death is what used to fail.
class tst_DeadRenderer : public QObject
{
    Q_OBJECT

public:
    static void initMain() { WebBrowser::prepareProcess(); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void deadRendererFailsOnlyItsLoad();

private:
    bool killRenderer();

    TempFolderOverride m_temp;
    std::unique_ptr<LoopbackServer> m_server;
    std::unique_ptr<Form1> m_form;
};

void tst_DeadRenderer::initTestCase()
{
    QVERIFY(m_temp.isValid());
    m_server = std::make_unique<LoopbackServer>();
    m_server->route("/release.htm",
                    LoopbackServer::page("<h1>Release 2</h1><ul><li>Faster</li>"
                                         "<li>Smaller</li></ul>"));
    LoopbackServer::Answer stalled = LoopbackServer::page("<p>First part</p><p>Second");
    stalled.kind = LoopbackServer::Answer::Kind::Stall;
    m_server->route("/endless.htm", stalled);
    m_form = std::make_unique<Form1>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    fillPanesWithOldTexts(*m_form);
}

void tst_DeadRenderer::cleanupTestCase()
{
    m_form.reset();
    m_server.reset();
}

bool tst_DeadRenderer::killRenderer()
{
    QWebEnginePage *page = m_form->WebBrowser1->page();
    const qint64 pid = page ? page->renderProcessPid() : 0;
    if (pid > 0)
        ::kill(pid_t(pid), SIGKILL);
    return pid > 0;
}

void tst_DeadRenderer::deadRendererFailsOnlyItsLoad()
{
    // Five times: killed while a page loads (the report's box is open a while), then killed
    // after a page has loaded. The window lives on and every next load works in a fresh
    // renderer.
    const QUrl endless(m_server->url("/endless.htm"));
    for (int round = 0; round < 5; ++round) {
        ScriptedDialogs dialogs;
        dialogs.answerInput(endless.toString());
        dialogs.onNextMessage([&] {
            // A real modal box: a window and an event loop of its own, as the report has.
            QMessageBox box(QMessageBox::Warning, QStringLiteral("Application Error"),
                            dialogs.messages.last().text, QMessageBox::Ok, m_form.get());
            QTimer::singleShot(500, &box, &QMessageBox::accept);
            box.exec();
        });
        QTimer during;
        connect(&during, &QTimer::timeout, &during, [&] {
            QWebEnginePage *page = m_form->WebBrowser1->page();
            if (page && page->url() == endless && killRenderer())
                during.stop();
        });
        during.start(50);
        m_form->PushButton6->click();
        QVERIFY2(!dialogs.messages.isEmpty(), "the dead renderer was not reported");
        QVERIFY2(dialogs.messages.first().text.contains(QStringLiteral("stopped before its text")),
                 qPrintable(dialogs.messages.first().text));
        QCOMPARE(m_form->RichTextBox1->Text(), QStringLiteral("old one\r"));

        ScriptedDialogs again;
        again.answerInput(m_server->url("/release.htm"));
        m_form->PushButton7->click();
        QCOMPARE(m_form->RichTextBox2->Text(), QStringLiteral("Release 2\rFaster\rSmaller\r"));
        QVERIFY2(again.messages.isEmpty(), qPrintable(again.messageTexts().join(QLatin1Char('|'))));
        QVERIFY(killRenderer());
        QTest::qWait(300);
    }
    ScriptedDialogs dialogs;
    dialogs.answerInput(m_server->url("/release.htm"));
    m_form->PushButton6->click();
    QCOMPARE(m_form->RichTextBox1->Text(), QStringLiteral("Release 2\rFaster\rSmaller\r"));
    QVERIFY(dialogs.messages.isEmpty());
}

QTEST_MAIN(tst_DeadRenderer)
#include "tst_dead_renderer.moc"
