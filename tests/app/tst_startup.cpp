/*
 * Checks what the program does between its start and its end: the load sequence of the main
 * window, the reports it makes when a step fails, the fit to a scaled screen, and the end when the
 * window is closed. init() puts replacement functions for the ping, the random draw and the URL
 * opener into Main, and points Runtime at an empty temporary folder; cleanup() takes them out
 * again, because these settings outlive a single test. Most tests then call Form_Load() or
 * App::Start() on a fresh Form1 and compare its state with the recorded dialogs and addresses. Two
 * tests start this same executable again as a child process, told apart by an environment
 * variable, because they need a real process end or another screen set-up.
 */
#include "app/application.h"
#include "app/form1.h"
#include "app/main_startup.h"
#include "platform/failure.h"
#include "platform/rich_text_box.h"
#include "platform/runtime.h"
#include "platform/twips.h"
#include "platform/web_browser.h"
#include "support/connectivity.h"
#include "support/error_report.h"
#include "support/web_addresses.h"
#include "testkit/scripted_dialogs.h"
#include "testkit/test_files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// Qt Test runs the private slots as tests in the order of their declaration, except init() and
// cleanup(), which surround each test, and the slots ending in _data, which supply the rows for
// the test of the same name.
class tst_Startup : public QObject
{
    Q_OBJECT

public:
    // Qt Test calls a static initMain() before it creates the application object, so the browser's
    // process-wide preparation is done by the time that object exists.
    static void initMain() { WebBrowser::prepareProcess(); }

private slots:
    // Runs before each test, and again before each row of a test that has a table.
    void init();
    void cleanup();

    void stateAfterStartUp();
    void pointerFile_data();
    void pointerFile();
    void connectivityFailureReportedAt104();
    void warningComesBeforeTheWindow();
    void homePageOnADrawOfSeven_data();
    void homePageOnADrawOfSeven();
    void homePageFailureReportedAt130();
    void appTitle_data();
    void appTitle();
    void closingEndsAtOnceDuringAYield();
    void closingEndsTheProcessAtOnce();
    void windowFitsAScaledScreen_data();
    void windowFitsAScaledScreen();

private:
    // Held by pointer so that init() can make a new, empty folder for the next test and cleanup()
    // can delete the old one at a chosen moment.
    std::unique_ptr<QTemporaryDir> m_programFolder;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    // The addresses handed to the URL opener that init() installs, in the order of the calls. A
    // test that installs its own opener leaves this list empty.
    QList<QUrl> m_opened;
};

namespace {

// The procedure name that the expected error reports are composed with.
const QString kProcedure = QStringLiteral("Form1.Form_Load");

// One answered ping. With this reply start-up shows no warning, whereas the empty reply in
// warningComesBeforeTheWindow() brings one up.
QString reply() { return QStringLiteral("64 bytes from 1.1.1.1: icmp_seq=1 ttl=57 time=9 ms\n"); }

// Puts text in the panes before Form_Load() runs. Without it, a later check for empty panes would
// pass even if start-up cleared nothing.
void fillEveryPane(Form1 &form)
{
    for (RichTextBox *pane :
         {form.RichTextBox1, form.RichTextBox2, form.RichTextBox3, form.RichTextBox4})
        pane->setText(QStringLiteral("left over\r"));
}

// Each difference pane covers its full-text pane exactly, in twips and in pixels.
void verifyPanesCovered(const Form1 &form)
{
    // A failing QCOMPARE returns from this helper only. The calling test is marked as failed but
    // carries on with its next statement, so the callers use this as their last step or before
    // checks that do not depend on it.
    for (int document : {1, 2}) {
        const RichTextBox *full = form.fullTextPane(document);
        const RichTextBox *difference = form.differencePane(document);
        QCOMPARE(difference->Left(), full->Left());
        QCOMPARE(difference->Top(), full->Top());
        QCOMPARE(difference->Width(), full->Width());
        QCOMPARE(difference->Height(), full->Height());
        QCOMPARE(difference->geometry(), full->geometry());
    }
}

// The processes whose parent is this process, zombies included.
QList<pid_t> childrenOfThisProcess()
{
    // Reads the parent of each process from /proc. For a line such as "12 (a b) S 7 ...", the text
    // two places after the last ')' is "S 7 ...", so field 0 is the state and field 1 the parent,
    // here 7.
    QList<pid_t> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        // /proc also holds folders that are no processes, such as "sys"; their names do not
        // convert to a number.
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // A process can end between the listing and this open, which is no error here.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks, so read after its last ')'.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // If the read came back empty, split() still gives one empty field, so the size is checked
        // before field 1 is used.
        if (fields.size() > 1 && fields.at(1).toInt() == int(::getpid()))
            children << pid;
    }
    return children;
}

} // namespace

// The values set here are held by Main and Runtime, not by the test object, so cleanup() has to
// undo them. A test that needs other behaviour replaces one of them after this has run.
void tst_Startup::init()
{
    m_programFolder = std::make_unique<QTemporaryDir>();
    Runtime::SetProgramFolder(m_programFolder->path());
    // A title that differs from the expected one, so that a test can tell that start-up has set
    // it.
    Runtime::SetAppTitleText(QStringLiteral("before start-up"));
    m_dialogs = std::make_unique<ScriptedDialogs>();
    // Start-up never touches the network or the browser here.
    Main::SetConnectivityCapture([](QString &, bool, bool, bool) { return reply(); });
    // A draw of 0.5 corresponds to n = 51 in the numbering of homePageOnADrawOfSeven_data(), not
    // to 7, so the home page stays closed unless a test sets another draw.
    Main::SetRandomDraw([] { return 0.5; });
    m_opened.clear();
    // Returning true tells start-up that the browser was started. The function holds this test
    // object and writes to m_opened, and it stays installed until cleanup() replaces it.
    Main::SetUrlOpener([this](const QUrl &address) {
        m_opened << address;
        return true;
    });
}

// Qt Test calls this after a failed test too, so one failure does not leave its settings to the
// next test. The program folder is unset before the folder itself is deleted, so Runtime does not
// go on naming a path that is gone. SetEndProgram() is undone here as well, although init() does
// not set it.
void tst_Startup::cleanup()
{
    m_dialogs.reset();
    Main::SetConnectivityCapture({});
    Main::SetRandomDraw({});
    Main::SetUrlOpener({});
    App::SetEndProgram({});
    Runtime::SetProgramFolder(QString());
    m_programFolder.reset();
}

// The plain case: ping answered, no pointer file in the program folder, a draw other than 7.
// Form_Load() is called directly, without App::Start().
void tst_Startup::stateAfterStartUp()
{
    Form1 form;
    fillEveryPane(form);
    form.Form_Load();

    // The joined message texts become the failure message, so an unexpected report can be read in
    // the test log.
    QVERIFY2(m_dialogs->messages.isEmpty(), qPrintable(m_dialogs->messageTexts().join('\n')));
    for (RichTextBox *pane :
         {form.RichTextBox1, form.RichTextBox2, form.RichTextBox3, form.RichTextBox4}) {
        QCOMPARE(pane->Text(), QString());
        QVERIFY(pane->autoVerbMenu());
    }
    QVERIFY(form.Option1->isChecked());
    QVERIFY(!form.Option2->isChecked());
    // The panes are asked through their own Visible(). QWidget::isVisible() is false for a child
    // whose window is not shown, and this test does not show the window.
    QVERIFY(form.RichTextBox1->Visible());
    QVERIFY(form.RichTextBox2->Visible());
    QVERIFY(!form.RichTextBox3->Visible());
    QVERIFY(!form.RichTextBox4->Visible());
    verifyPanesCovered(form);
    QCOMPARE(form.windowTitle(), QStringLiteral("Vantorel"));
    QCOMPARE(Runtime::AppTitle(), QStringLiteral("Vantorel"));
    const QList<QSize> sizes = form.windowIcon().availableSizes();
    // Further sizes in the icon would not fail this; these four have to be there.
    for (int size : {32, 48, 128, 256})
        QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
    // The program folder made by init() is empty, so there is no HAND-M.CUR to load.
    QVERIFY(!form.hasMouseIcon());
    QVERIFY(m_opened.isEmpty());
}

// Three cases: no file, a valid cursor, and a file that is no cursor. If both source and bytes are
// empty, pointerFile() creates nothing.
void tst_Startup::pointerFile_data()
{
    QTest::addColumn<QString>("source"); // a file to copy as HAND-M.CUR, or bytes to write
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QStringList>("reports");
    QTest::newRow("absent") << QString() << QByteArray() << false << QStringList();
    QTest::newRow("ours") << QStringLiteral(VANTOREL_PROGRAM_DATA "/HAND-M.CUR") << QByteArray()
                          << true << QStringList();
    // Qt Test runs the _data function before init(), so the folder of the coming test is not known
    // yet. The report holds %PROGRAM% in its place, and pointerFile() fills in the real path.
    QTest::newRow("not a cursor")
        << QString() << QByteArray("this is not a cursor") << false
        << QStringList {ComposeErrorReport(
               kProcedure, 126,
               QStringLiteral("Invalid picture: %1").arg(QStringLiteral("%PROGRAM%/HAND-M.CUR")))};
}

void tst_Startup::pointerFile()
{
    QFETCH(QString, source);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, loaded);
    QFETCH(QStringList, reports);
    // The file has to be in place before Form_Load() runs, as the sequence looks for it there.
    const QString target = m_programFolder->filePath(QStringLiteral("HAND-M.CUR"));
    if (!source.isEmpty())
        QVERIFY(QFile::copy(source, target));
    else if (!bytes.isEmpty())
        TestFiles::write(target, bytes);
    // Does nothing for the rows whose list of reports is empty.
    reports.replaceInStrings(QStringLiteral("%PROGRAM%"), m_programFolder->path());

    Form1 form;
    form.Form_Load();
    // With the bad file the form is left without a mouse icon, just as with no file; the
    // difference is the one report.
    QCOMPARE(form.hasMouseIcon(), loaded);
    QCOMPARE(m_dialogs->messageTexts(), reports);
    // A failed load is reported and the sequence still runs to its end.
    QCOMPARE(form.windowTitle(), QStringLiteral("Vantorel"));
    verifyPanesCovered(form);
}

void tst_Startup::connectivityFailureReportedAt104()
{
    // The return type is written out because the body only throws: it would otherwise be deduced
    // as void, which does not fit a function that returns a QString.
    Main::SetConnectivityCapture([](QString &, bool, bool, bool) -> QString {
        throw Failure(QStringLiteral("ping broke"));
    });
    Form1 form;
    fillEveryPane(form);
    // The Failure does not leave Form_Load(): it is turned into one report, and the call returns
    // normally.
    form.Form_Load();
    QCOMPARE(m_dialogs->messageTexts(),
             QStringList {ComposeErrorReport(kProcedure, 104, QStringLiteral("ping broke"))});
    QCOMPARE(m_dialogs->messages.first().title, QStringLiteral("Application Error"));
    // Start-up went on with line 106 and everything after it.
    QCOMPARE(form.RichTextBox1->Text(), QString());
    QCOMPARE(form.RichTextBox4->Text(), QString());
    QVERIFY(form.Option1->isChecked());
    verifyPanesCovered(form);
}

void tst_Startup::warningComesBeforeTheWindow()
{
    // An empty reply counts as being offline. Unlike a thrown Failure, it leads to the warning and
    // not to an error report.
    Main::SetConnectivityCapture([](QString &, bool, bool, bool) { return QString(); });
    // init() has set another title, and the warning's title is compared below.
    Runtime::SetAppTitleText(QStringLiteral("Vantorel"));
    Form1 form;
    // Starts as true so that the test fails if the callback never runs. Only a message that
    // arrives while the form is hidden sets it to false.
    bool windowShownDuringWarning = true;
    m_dialogs->onNextMessage([&] { windowShownDuringWarning = form.isVisible(); });
    App::Start(form);
    QCOMPARE(m_dialogs->messageTexts(),
             QStringList {QStringLiteral("You must be online to use this software accurately.")});
    QCOMPARE(m_dialogs->messages.first().title, QStringLiteral("Vantorel"));
    QVERIFY(!windowShownDuringWarning);
    QVERIFY(form.isVisible());
    QVERIFY(form.Option1->isChecked());
}

void tst_Startup::homePageOnADrawOfSeven_data()
{
    QTest::addColumn<double>("draw");
    QTest::addColumn<bool>("opened");
    QTest::newRow("lowest draw, n = 1") << 0.0 << false;
    QTest::newRow("n = 6") << 0.0599 << false;
    QTest::newRow("n = 7, low end") << 0.06 << true;
    QTest::newRow("n = 7, high end") << 0.0699 << true;
    QTest::newRow("n = 8") << 0.07 << false;
    QTest::newRow("highest draw, n = 100") << 0.9999 << false;
}

void tst_Startup::homePageOnADrawOfSeven()
{
    QFETCH(double, draw);
    QFETCH(bool, opened);
    Main::SetRandomDraw([draw] { return draw; });
    Form1 form;
    form.Form_Load();
    // Comparing the whole list also catches a page that is opened twice.
    QCOMPARE(m_opened,
             opened ? QList<QUrl> {QUrl(QString::fromLatin1(kHomePageAddress))} : QList<QUrl> {});
    QVERIFY(m_dialogs->messages.isEmpty());
}

void tst_Startup::homePageFailureReportedAt130()
{
    // 0.065 falls in the range for n = 7, so the opener is called; its false then stands for a
    // browser that did not start.
    Main::SetRandomDraw([] { return 0.065; });
    Main::SetUrlOpener([](const QUrl &) { return false; });
    Form1 form;
    form.Form_Load();
    QCOMPARE(m_dialogs->messageTexts(),
             QStringList {
                 ComposeErrorReport(kProcedure, 130,
                                    QStringLiteral("The web browser could not be started to open ")
                                        + QLatin1String(kHomePageAddress))});
    verifyPanesCovered(form);
}

// The expected titles follow one rule: a name with a blank loses its last word once, and goes on
// losing words while it is longer than 40 characters and still has a blank.
void tst_Startup::appTitle_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::newRow("one word stays whole") << "Vantorel"
                                          << "Vantorel";
    QTest::newRow("three words lose the last") << "Alpha Beta Gamma"
                                               << "Alpha Beta";
    // The name has 55 characters. Cutting at the last blank gives 48, then 44, then 39, which is
    // short enough to stop.
    QTest::newRow("cut until 40 or shorter")
        << "One Two Three Four Five Six Seven Eight Nine Ten Eleven"
        << "One Two Three Four Five Six Seven Eight";
    // 56 characters, but the first cut already removes the long word and leaves 5.
    QTest::newRow("long word after the last blank")
        << "Alpha " + QString(50, QLatin1Char('b')) << "Alpha";
    // The first cut removes " tail" and leaves 45 characters. That is still over 40, but there is
    // no blank left to cut at, so the title stays too long instead of becoming empty.
    QTest::newRow("no blank left while too long")
        << QString(45, QLatin1Char('a')) + " tail" << QString(45, QLatin1Char('a'));
    QTest::newRow("only a tab, which is no blank") << "Alpha\tBeta"
                                                   << "Alpha\tBeta";
}

void tst_Startup::appTitle()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    QCOMPARE(Main::TitleFromProductName(name), title);
}

// Stays in this process, so the end of the program has to be replaced by a function that records
// the exit code.
void tst_Startup::closingEndsAtOnceDuringAYield()
{
    QList<int> ends;
    // The list is declared before the form, so it still exists while the form is destroyed and
    // could call this function.
    App::SetEndProgram([&ends](int code) { ends << code; });
    Form1 form;
    form.Form_Load();
    form.show();
    fillEveryPane(form);
    // The user closes the window while a command waits in its yields, as a comparison or a page
    // load does: the end comes from inside the close, with nothing asked.
    QTimer::singleShot(0, &form, [&form] { form.close(); });
    QElapsedTimer timer;
    timer.start();
    // The timer's close is delivered by DoEvents(). The limit of ten seconds keeps a close that
    // never ends the program from hanging the test.
    while (ends.isEmpty() && timer.elapsed() < 10000)
        Runtime::DoEvents();
    // Fails on a timeout, where the list is empty, on another exit code, and on a program end that
    // was signalled twice.
    QCOMPARE(ends, QList<int> {0});
    QVERIFY(m_dialogs->messages.isEmpty());
    QVERIFY(!form.isVisible());
}

// The real end, seen from outside: this test program runs itself as a child that starts the
// window, has the web engine show a page, and is closed while a second page loads (a command
// waiting in its yields). The child must be gone at once, with exit code 0, never resuming the
// wait, and the engine's helper processes must end by themselves.
void tst_Startup::closingEndsTheProcessAtOnce()
{
    // Both processes run this function. The variable is set for the child alone, so the parent
    // skips this block and the child does not start a child of its own.
    if (qEnvironmentVariableIsSet("VANTOREL_END_CHILD")) {
        Form1 form;
        App::Start(form);
        QTemporaryDir pages;
        const QString page = pages.filePath(QStringLiteral("page.html"));
        TestFiles::write(page, "<html><body><p>first</p></body></html>");
        form.WebBrowser1->Navigate(page);
        // Waits for the first page, so that the web engine is known to be running before the
        // close.
        QVERIFY(form.WebBrowser1->WaitWhileLoading());
        std::puts("ENGINE RUNNING");
        // Standard output is a pipe here and therefore buffered. Without the flush, an end that
        // skips the normal clean-up could lose the line that the parent looks for.
        std::fflush(stdout);
        form.WebBrowser1->Navigate(page);
        // The timer cannot fire before events are processed, which happens inside the wait that
        // follows, so the close arrives in the middle of the second load.
        QTimer::singleShot(0, &form, [&form] { form.close(); });
        form.WebBrowser1->WaitWhileLoading();
        // Reached only if the wait returns. The parent searches for this line, and QFAIL makes the
        // exit code differ from 0 as well.
        std::puts("RESUMED AFTER CLOSE");
        QFAIL("the page load resumed after the window closed");
    }

    // Helper processes that outlive the child are handed to this process, so they can be seen.
    QCOMPARE(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VANTOREL_END_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("closingEndsTheProcessAtOnce")});
    // The child has to be collected by QProcess before the waitpid(-1) loop below, which would
    // otherwise be able to take its exit status away.
    QVERIFY(child.waitForFinished(120000));
    const QByteArray output = child.readAll();
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QVERIFY2(child.exitCode() == 0, output.constData());
    QVERIFY2(output.contains("ENGINE RUNNING"), output.constData());
    QVERIFY2(!output.contains("RESUMED AFTER CLOSE"), output.constData());
    // Qt Test prints "Totals:" when a run completes. Its absence shows that the process ended
    // inside the function and did not return through the test program's main().
    QVERIFY2(!output.contains("Totals:"), output.constData());

    // Every helper process must end by itself soon after; any left after half a minute is ended
    // here and fails the test.
    QElapsedTimer timer;
    timer.start();
    QList<pid_t> left;
    int ended = 0;
    do {
        // Collects helpers that have ended. waitpid() gives 0 while the remaining children still
        // run and -1 when there are none, and both stop the loop. The listing below includes
        // zombies, so a helper that ends in between is collected in the next round.
        while (::waitpid(-1, nullptr, WNOHANG) > 0)
            ++ended;
        left = childrenOfThisProcess();
        if (!left.isEmpty())
            QThread::msleep(50);
    } while (!left.isEmpty() && timer.elapsed() < 30000);
    // Killed and collected so that they do not outlive the test. The list itself is not emptied,
    // so the check below still fails.
    for (pid_t pid : left) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    QVERIFY2(left.isEmpty(), "a helper process of the ended program was still running");
    // The engine's helpers outlived the program and then ended: the check above had work to do.
    QVERIFY(ended > 0);
}

void tst_Startup::windowFitsAScaledScreen_data()
{
    // A screen of 1280 by 1024 pixels with the display scale given; whether the window's layout
    // is scaled down to fit.
    QTest::addColumn<QString>("scaleFactor");
    QTest::addColumn<bool>("scaledDown");
    QTest::newRow("no scale: as laid out") << "1" << false;
    // 1024 / 1.5 leaves about 682 pixels of height, enough for the 606 of the layout with its
    // bars; 1024 / 2 leaves 512, which is not.
    QTest::newRow("scale 1.5: still fits") << "1.5" << false;
    QTest::newRow("scale 2: 512 pixels for 606 and the bars") << "2" << true;
}

// With a display scale the window may be larger than the screen: then it is scaled down to fit,
// every control inside it and in the same proportions.
void tst_Startup::windowFitsAScaledScreen()
{
    QFETCH(QString, scaleFactor);
    QFETCH(bool, scaledDown);
    // The screen and its scale are fixed when the application object is created, so the
    // measurements are made in a child that starts with the right environment.
    if (qEnvironmentVariableIsSet("VANTOREL_FIT_CHILD")) {
        Form1 form;
        App::Start(form);
        const QRect available = form.screen()->availableGeometry();
        // frameGeometry() includes the window's frame, so the title bar has to be on the screen
        // too.
        QVERIFY2(available.contains(form.frameGeometry()),
                 qPrintable(QStringLiteral("%1x%2 window on a %3x%4 screen")
                                .arg(form.frameGeometry().width())
                                .arg(form.frameGeometry().height())
                                .arg(available.width())
                                .arg(available.height())));
        // The client area takes what the frame and the bars leave of the screen's height.
        const int outside = form.frameGeometry().height() - form.clientArea()->height();
        // The expected scale, worked out from the height and never above 1. At scale 2, if frame
        // and bars took 40 pixels, it would be (512 - 40) / 606, about 0.78.
        const double layoutScale = std::min(
            1.0, double(available.height() - outside) / Twips::toPixels(Form1::kClientHeightTwips));
        QCOMPARE(layoutScale < 1.0, scaledDown);
        QVERIFY(qAbs(form.layoutScale() - layoutScale) < 0.01);
        const double scale = form.layoutScale();
        QCOMPARE(form.width(), int(Twips::toPixels(Form1::kClientWidthTwips) * scale));
        // Only the full-text panes are listed, since the difference panes are hidden after
        // start-up and have the same geometry.
        QList<QWidget *> controls {form.Option1, form.Option2, form.RichTextBox1,
                                   form.RichTextBox2};
        for (QPushButton *button : form.pushButtons())
            controls << button;
        for (QWidget *control : controls) {
            // The position is converted to the form's coordinates, because a control's own
            // geometry is relative to its parent.
            const QRect place(control->mapTo(&form, QPoint(0, 0)), control->size());
            QVERIFY2(form.rect().contains(place), qPrintable(control->objectName()));
        }
        // Proportions kept: the buttons' places scale with the window.
        const int top = form.PushButton9->geometry().top();
        // 8580 twips are 572 pixels at 96 to the inch. One pixel of tolerance allows for rounding
        // to whole pixels.
        QVERIFY(qAbs(top - Twips::toPixels(8580) * scale) <= 1);
        QVERIFY(qAbs(form.PushButton9->font().pointSizeF() - 11.25 * scale) < 0.01);
        // Ends the child's part here, before the code that would start another child.
        return;
    }

    QTemporaryDir folder;
    // The offscreen platform reads its screens from this file. Its dpr stays 1, so the scale comes
    // from QT_SCALE_FACTOR alone.
    const QString config = folder.filePath(QStringLiteral("screen.json"));
    TestFiles::write(config, R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": 1280,
        "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VANTOREL_FIT_CHILD"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       QStringLiteral("offscreen:configfile=") + config);
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), scaleFactor);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Naming the function with the current row's tag makes the child run just this row. The tag
    // holds blanks, but it is passed as one list element and so stays in one piece.
    child.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("windowFitsAScaledScreen:") + QString::fromUtf8(QTest::currentDataTag())});
    QVERIFY(child.waitForFinished(120000));
    const QByteArray output = child.readAll();
    // The child's checks reach this process through its exit code, which is 0 when they passed;
    // its log is used as the failure message.
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             output.constData());
}

// Creates the application object and runs the tests named on the command line, or the whole set if
// none is named. The child processes depend on this, as they are started with a single test name.
QTEST_MAIN(tst_Startup)
#include "tst_startup.moc"
