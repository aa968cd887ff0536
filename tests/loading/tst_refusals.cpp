#include "app/form1.h"
#include "output/report_command.h"
#include "platform/memory_budget.h"
#include "platform/rich_text_box.h"
#include "platform/runtime.h"
#include "platform/web_browser.h"
#include "rules/window_rules.h"
#include "testkit/loopback_server.h"
#include "testkit/pane_marks.h"
#include "testkit/scripted_dialogs.h"
#include "testkit/temp_folder.h"
#include "testkit/test_files.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>

#include <unistd.h>

using namespace std::chrono_literals;

// A problem the program finds in what it is given (a file that holds no page, a document too
// large for the memory, a rule the page cannot use, a page that never arrives, a place that cannot
// be written) is told in one plain message that names the document or place, never as the fault
// report; and the documents stay as they were: both texts, their red lines and both lists.

namespace {

// Everything of a document that a command could change, in a form that a failed comparison shows.
struct Documents
{
    QStringList texts;
    QStringList redMasks;
    bool mode1 = true;

    bool operator==(const Documents &) const = default;
};

Documents documentsOf(const Form1 &form)
{
    Documents documents;
    for (const RichTextBox *pane :
         {form.RichTextBox1, form.RichTextBox2, form.RichTextBox3, form.RichTextBox4})
        documents.texts << PaneMarks::show(pane->Text());
    documents.redMasks << PaneMarks::redMask(*form.RichTextBox1)
                       << PaneMarks::redMask(*form.RichTextBox2);
    documents.mode1 = form.Option1->isChecked();
    return documents;
}

char *toString(const Documents &documents)
{
    return QTest::toString(
        documents.texts.join(QLatin1Char('|')) + QLatin1String(" / ")
        + documents.redMasks.join(QLatin1Char('|'))
        + (documents.mode1 ? QLatin1String(" mode 1") : QLatin1String(" mode 2")));
}

QByteArray pageWith(const QByteArray &body)
{
    return "<!DOCTYPE html><html><head><meta charset='utf-8'></head><body>" + body
        + "</body></html>";
}

// A page whose text is over a megabyte, so that its text is measured against the memory.
QByteArray largePage()
{
    QByteArray body = "<pre>";
    for (int i = 0; i < 60000; ++i)
        body += "line " + QByteArray::number(i) + " of a log that is long enough to matter\n";
    return pageWith(body + "</pre>");
}

bool runningAsRoot() { return ::geteuid() == 0; }

} // namespace

class tst_Refusals : public QObject
{
    Q_OBJECT

public:
    static void initMain() { WebBrowser::prepareProcess(); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void refusalIsOnePlainMessage_data();
    void refusalIsOnePlainMessage();

private:
    QString path(const QString &name) const { return m_files.filePath(name); }

    QTemporaryDir m_files;
    TempFolderOverride m_temp;
    std::unique_ptr<LoopbackServer> m_server;
    std::unique_ptr<Form1> m_form;
};

void tst_Refusals::initTestCase()
{
    QVERIFY(m_files.isValid() && m_temp.isValid());
    TestFiles::write(path(QStringLiteral("page.htm")), pageWith("<p>shared</p><p>new line</p>"));
    TestFiles::write(path(QStringLiteral("archive.bin")), QByteArray("PK\x03\x04\x00\x00zip", 9));
    TestFiles::write(path(QStringLiteral("log.htm")), largePage());
    // A folder that no file may be made in (the superuser passes; the ordinary account's run of
    // this test does not).
    QVERIFY(QDir().mkpath(path(QStringLiteral("locked"))));
    QVERIFY(QFile::setPermissions(path(QStringLiteral("locked")),
                                  QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    m_server = std::make_unique<LoopbackServer>();
    LoopbackServer::Answer silent = LoopbackServer::page(QByteArray());
    silent.kind = LoopbackServer::Answer::Kind::Silent;
    m_server->route("/silent.htm", silent);
    m_form = std::make_unique<Form1>();
    m_form->show();
}

void tst_Refusals::cleanupTestCase()
{
    QFile::setPermissions(path(QStringLiteral("locked")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_form.reset();
    m_server.reset();
}

void tst_Refusals::init()
{
    // Two compared documents: a red line in each, both lists filled, display mode 1.
    ScriptedDialogs dialogs;
    m_form->rules().setText(QString(), Rules::WindowRules::Keeping::ThisRun);
    m_form->RichTextBox1->setText(QStringLiteral("shared\rold one\r"));
    m_form->RichTextBox2->setText(QStringLiteral("shared\rold two\r"));
    m_form->setOptionValue(m_form->Option1, true);
    m_form->PushButton1_Click();
    QVERIFY2(dialogs.messages.isEmpty(), qPrintable(dialogs.messageTexts().join(QLatin1Char('|'))));
    QCOMPARE(m_form->RichTextBox3->Text(), QStringLiteral("old one\r"));
    QVERIFY(PaneMarks::redMask(*m_form->RichTextBox2).contains(QLatin1Char('^')));
    m_form->WebBrowser1->setWaitBound(WebBrowser::kDefaultWaitBound);
}

void tst_Refusals::cleanup()
{
    MemoryBudget::SetAvailableMemory({});
    m_form->WebBrowser1->setWaitBound(WebBrowser::kDefaultWaitBound);
    m_form->rules().setText(QString(), Rules::WindowRules::Keeping::ThisRun);
}

void tst_Refusals::refusalIsOnePlainMessage_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("answer"); // the files chosen, or the address typed
    QTest::addColumn<QString>("rules");
    // What the one message must say: the document or place it names, and the problem.
    QTest::addColumn<QString>("named");
    QTest::addColumn<QString>("problem");

    QTest::newRow("binary file, Load HTML #1")
        << "Load HTML #1" << QStringList {"archive.bin"} << ""
        << "archive.bin"
        << "is not a text file";
    QTest::newRow("binary file among several, Load HTML #2")
        << "Load HTML #2" << QStringList {"page.htm", "archive.bin"} << ""
        << "archive.bin"
        << "is not a text file";
    QTest::newRow("binary file, Load Site #1")
        << "Load Site #1" << QStringList {"archive.bin"} << ""
        << "archive.bin"
        << "is not a text file";
    QTest::newRow("page too large for the memory")
        << "Load HTML #2" << QStringList {"log.htm"} << ""
        << "log.htm"
        << "is too large to hold in this machine's memory";
    // A selector that no page could use never reaches a load: the window leaves it out when the
    // rules are put in force (the rules editor's test), and the browser's refusal of one is the
    // page scope test's. A scope that the page itself cannot give is refused at the load:
    QTest::newRow("no element in scope")
        << "Load Site #2" << QStringList {"page.htm"} << "only article"
        << "page.htm"
        << "matches \"only article\"";
    QTest::newRow("page that never arrives")
        << "Load Site #2" << QStringList {"{server}/silent.htm"} << ""
        << "/silent.htm"
        << "No page arrived";
    QTest::newRow("save into a missing folder")
        << "Save Results #1" << QStringList {"missing/result.txt"} << ""
        << "missing/result.txt"
        << "Cannot write";
    QTest::newRow("save into a folder without write permission")
        << "Save Results #2" << QStringList {"locked/result.txt"} << ""
        << "locked/result.txt"
        << "Cannot write";
    QTest::newRow("report into a folder without write permission")
        << "Save Report" << QStringList {"locked/report.html"} << ""
        << "locked/report.html"
        << "Cannot write";
}

void tst_Refusals::refusalIsOnePlainMessage()
{
    QFETCH(QString, command);
    QFETCH(QStringList, answer);
    QFETCH(QString, rules);
    QFETCH(QString, named);
    QFETCH(QString, problem);
    if (answer.first().startsWith(QLatin1String("locked/")) && runningAsRoot())
        QSKIP("The superuser writes whatever the permissions: the ordinary account's run tries it");
    for (QString &name : answer) {
        name = name.startsWith(QLatin1String("{server}")) ? m_server->url(name.mid(8).toUtf8())
                                                          : path(name);
    }
    if (!rules.isEmpty())
        m_form->rules().setText(rules, Rules::WindowRules::Keeping::ThisRun);
    if (named == QLatin1String("log.htm"))
        MemoryBudget::SetAvailableMemory([] { return qint64(1) << 20; });
    if (named == QLatin1String("/silent.htm"))
        m_form->WebBrowser1->setWaitBound(2s);
    const Documents before = documentsOf(*m_form);

    ScriptedDialogs dialogs;
    if (command.startsWith(QLatin1String("Load HTML"))) {
        dialogs.answerFiles(answer);
        (command.endsWith(QLatin1Char('1')) ? m_form->PushButton3 : m_form->PushButton4)->click();
    } else if (command.startsWith(QLatin1String("Load Site"))) {
        dialogs.answerInput(answer.first());
        (command.endsWith(QLatin1Char('1')) ? m_form->PushButton6 : m_form->PushButton7)->click();
    } else if (command.startsWith(QLatin1String("Save Results"))) {
        dialogs.answerFiles(answer);
        (command.endsWith(QLatin1Char('1')) ? m_form->PushButton2 : m_form->PushButton5)->click();
    } else {
        dialogs.answerFiles(answer);
        ReportCommand::SaveReport(*m_form);
    }

    const QString shown = dialogs.messageTexts().join(QLatin1String(" | "));
    QCOMPARE(dialogs.messages.size(), 1);
    const MessageRequest &told = dialogs.messages.first();
    QVERIFY2(told.text.contains(named) && told.text.contains(problem), qPrintable(shown));
    // Not the fault report: the application's title, no line number, no request for a screenshot.
    QCOMPARE(told.title, Runtime::AppTitle());
    QVERIFY2(!told.text.contains(QLatin1String("at line")), qPrintable(shown));
    QVERIFY2(!told.text.contains(QLatin1String("screenshot")), qPrintable(shown));
    QVERIFY(told.exclamation());
    QVERIFY(!told.yesNo());
    // Both documents as they were: no page text, no markup in its place, no emptied pane.
    QCOMPARE(documentsOf(*m_form), before);
    QCOMPARE(m_form->MousePointer(), Form1::Pointer::Default);
    // A refused save leaves nothing behind.
    QVERIFY(!QFile::exists(path(QStringLiteral("locked/result.txt"))));
    QVERIFY(!QFile::exists(path(QStringLiteral("locked/report.html"))));
}

QTEST_MAIN(tst_Refusals)
#include "tst_refusals.moc"
