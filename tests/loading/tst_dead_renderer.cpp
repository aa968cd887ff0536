#include "app/form1.h"
#include "platform/rich_text_box.h"
#include "platform/runtime.h"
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
#include <QWindow>

#include <memory>

#include <signal.h>

namespace {

// Counts the expose events of a window.
class ExposeWatch final : public QObject
{
public:
    explicit ExposeWatch(QWindow *window) { window->installEventFilter(this); }

    int exposes = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Expose)
            ++exposes;
        return false;
    }
};

} // namespace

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
    void windowUncoveredWhileBoxesReportDeadRenderer();

private:
    bool killRenderer();
    std::unique_ptr<QTimer> killRendererWhileLoading(const QUrl &address);
    bool showBoxWhileWindowIsUncovered(const QString &text);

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
    Runtime::SetProgramFolder(QString());
}

bool tst_DeadRenderer::killRenderer()
{
    QWebEnginePage *page = m_form->WebBrowser1->page();
    const qint64 pid = page ? page->renderProcessPid() : 0;
    if (pid > 0)
        ::kill(pid_t(pid), SIGKILL);
    return pid > 0;
}

std::unique_ptr<QTimer> tst_DeadRenderer::killRendererWhileLoading(const QUrl &address)
{
    // Once the engine holds the address, its page is loading.
    auto during = std::make_unique<QTimer>();
    QTimer *timer = during.get();
    connect(timer, &QTimer::timeout, timer, [this, timer, address] {
        QWebEnginePage *page = m_form->WebBrowser1->page();
        if (page && page->url() == address && killRenderer())
            timer->stop();
    });
    timer->start(50);
    return during;
}

bool tst_DeadRenderer::showBoxWhileWindowIsUncovered(const QString &text)
{
    // A real modal box: a window and an event loop of its own. Inside its loop another window
    // is put over the main window and taken away again, so the main window is exposed with
    // nothing of its own to paint while the box is open. True when that expose came.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Application Error"), text,
                    QMessageBox::Ok, m_form.get());
    bool uncovered = false;
    QTimer::singleShot(0, &box, [&] {
        QWidget cover;
        cover.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        cover.setGeometry(m_form->geometry());
        cover.show();
        if (QTest::qWaitForWindowExposed(&cover)) {
            ExposeWatch watch(m_form->windowHandle());
            cover.hide();
            uncovered = QTest::qWaitFor([&] { return watch.exposes > 0; });
        }
        box.accept();
    });
    box.exec();
    return uncovered;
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
        const auto during = killRendererWhileLoading(endless);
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

void tst_DeadRenderer::windowUncoveredWhileBoxesReportDeadRenderer()
{
    // Five times: Load Site twice with the renderer killed while its page loads, the window
    // uncovered while the report and "File not found" are open, then Load Sample. The dead
    // view is deleted while a box is open; the window lives on and the samples load.
    Runtime::SetProgramFolder(QStringLiteral(VANTOREL_PROGRAM_DATA));
    const QUrl endless(m_server->url("/endless.htm"));
    for (int round = 0; round < 5; ++round) {
        for (int load = 0; load < 2; ++load) {
            const QString before = m_form->RichTextBox1->Text();
            ScriptedDialogs dialogs;
            dialogs.answerInput(endless.toString());
            int uncovered = 0;
            dialogs.onEveryMessage([&] {
                if (showBoxWhileWindowIsUncovered(dialogs.messages.last().text))
                    ++uncovered;
            });
            const auto during = killRendererWhileLoading(endless);
            m_form->PushButton6->click();
            const QStringList shown = dialogs.messageTexts();
            QCOMPARE(shown.size(), 2);
            QVERIFY2(shown.first().contains(QStringLiteral("stopped before its text")),
                     qPrintable(shown.first()));
            QCOMPARE(shown.last(), QStringLiteral("File not found"));
            QCOMPARE(uncovered, 2);
            QCOMPARE(m_form->RichTextBox1->Text(), before);
        }
        ScriptedDialogs dialogs;
        m_form->PushButton11->click();
        QVERIFY2(dialogs.messages.isEmpty(),
                 qPrintable(dialogs.messageTexts().join(QLatin1Char('|'))));
        QVERIFY2(m_form->RichTextBox1->Text().startsWith(QStringLiteral(
                     "Home Download Release notes Support\rTidemark Calendar 3.4\r")),
                 qPrintable(m_form->RichTextBox1->Text()));
        QVERIFY2(m_form->RichTextBox2->Text().startsWith(QStringLiteral(
                     "Home Download Release notes Support\rTidemark Calendar 3.4.1\r")),
                 qPrintable(m_form->RichTextBox2->Text()));
    }
}

QTEST_MAIN(tst_DeadRenderer)
#include "tst_dead_renderer.moc"
