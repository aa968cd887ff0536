/*
 * Presses the two HTML load buttons of a live form, with scripted answers in place of the file
 * dialog, and checks what the load leaves behind: pane texts, display mode, mouse pointer, the
 * dialog's recorded file name and the messages shown. Tests that load write their input into a
 * shared temporary folder, queue the paths as the dialog's answer, click, and then compare. A
 * single form serves the whole run, so init() puts known texts, mode and pointer back before each
 * test function and each data row. Expected texts are mostly built with loaded(), to which the
 * caller adds the pane's own closing carriage return.
 */
#include "app/form1.h"
#include "platform/rich_text_box.h"
#include "platform/runtime.h"
#include "platform/web_browser.h"
#include "testkit/form_fixture.h"
#include "testkit/scripted_dialogs.h"
#include "testkit/temp_folder.h"
#include "testkit/test_files.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>

class tst_LoadCommands : public QObject
{
    Q_OBJECT

public:
    // QTEST_MAIN runs this before it constructs the application object, so process-wide set-up
    // that has to come first belongs here and not in initTestCase().
    static void initMain() { WebBrowser::prepareProcess(); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cancelChangesNothing_data();
    void cancelChangesNothing();
    void oneFile_data();
    void oneFile();
    void severalFilesJoinedInOrder();
    void failureOnOneFileLeavesTheOthers();
    void awkwardPaths_data();
    void awkwardPaths();
    void filesThatAreNotPages_data();
    void filesThatAreNotPages();
    void documentWithoutBodyLoadsTheFileItself();
    void incompletePageIsToldOnlyWhenCut_data();
    void incompletePageIsToldOnlyWhenCut();

private:
    QString page(const QString &name, const QByteArray &body);
    void click(int document);
    void fillPanes();

    QTemporaryDir m_pages;
    TempFolderOverride m_temp;
    std::unique_ptr<Form1> m_form;
};

namespace {

// What a pane holds after loading the page text file of a page whose text is given.
QString loaded(QString pageText)
{
    // "Alpha" gives "Alpha\r" and "a\n\nb" gives "a\r\rb\r". Joined files contribute one such
    // piece each, while the further return that ends the pane comes once, so callers append it
    // after the last piece.
    return pageText.replace(QLatin1Char('\n'), QChar(13)) + QChar(13);
}

} // namespace

void tst_LoadCommands::initTestCase()
{
    QVERIFY(m_pages.isValid());
    QVERIFY(m_temp.isValid());
    // Created once and kept for all tests. Whatever a test changes on the form and init() does not
    // reset carries over into the next one.
    m_form = std::make_unique<Form1>();
    m_form->show();
}

void tst_LoadCommands::cleanupTestCase() { m_form.reset(); }

// Runs before every data row too, so a row never sees the panes or the mode that an earlier row
// left.
void tst_LoadCommands::init()
{
    // Gives the panes the "old one", "old two", "diff one" and "diff two" texts that the tests
    // compare with to show a pane was left alone.
    fillPanes();
    // Display mode 2, so that selecting mode 1 shows.
    m_form->setOptionValue(m_form->Option2, true);
    // cancelChangesNothing() ends with the hourglass still set, which would otherwise reach the
    // next test.
    m_form->setMousePointer(Form1::Pointer::Default);
}

void tst_LoadCommands::fillPanes() { fillPanesWithOldTexts(*m_form); }

// Writes a UTF-8 page around the given body and returns its full path. The name may include sub
// folders, as awkwardPaths() passes. Tests reuse names such as a.htm, so each has to write its own
// copy before loading.
QString tst_LoadCommands::page(const QString &name, const QByteArray &body)
{
    const QString path = m_pages.filePath(name);
    TestFiles::write(path,
                     "<!DOCTYPE html><html><head><meta charset='utf-8'></head><body>" + body
                         + "</body></html>");
    return path;
}

// Document 1 is loaded by PushButton3; any other number presses PushButton4.
void tst_LoadCommands::click(int document)
{
    (document == 1 ? m_form->PushButton3 : m_form->PushButton4)->click();
}

void tst_LoadCommands::cancelChangesNothing_data()
{
    QTest::addColumn<int>("document");
    QTest::newRow("Load HTML #1") << 1;
    QTest::newRow("Load HTML #2") << 2;
}

void tst_LoadCommands::cancelChangesNothing()
{
    QFETCH(int, document);
    ScriptedDialogs dialogs;
    // An empty list of files plays the user cancelling the dialog.
    dialogs.answerFiles({});
    // A finished load leaves the default pointer, so starting from the hourglass makes it visible
    // if a cancelled one touches the pointer at all.
    m_form->setMousePointer(Form1::Pointer::Hourglass);
    click(document);

    QCOMPARE(dialogs.fileDialogs.size(), 1);
    const FileDialogRequest &request = dialogs.fileDialogs.first();
    QCOMPARE(request.kind, FileDialogRequest::Kind::Open);
    QCOMPARE(request.title,
             QStringLiteral("Load List(s) - Hold Ctrl to select multiple list files"));
    QCOMPARE(request.nameFilters,
             QStringList(
                 {QStringLiteral("HTML Files (*.htm *.html)"), QStringLiteral("All Files (*)")}));
    QVERIFY(request.multiSelect);
    QCOMPARE(m_form->CommonDialog1.Flags, 2621953);
    QCOMPARE(m_form->CommonDialog1.FileName, QString());

    QCOMPARE(m_form->RichTextBox1->Text(), QStringLiteral("old one\r"));
    QCOMPARE(m_form->RichTextBox2->Text(), QStringLiteral("old two\r"));
    QVERIFY(m_form->Option2->isChecked());
    // The first pane is hidden in display mode 2, so this confirms on the widgets what the option
    // button says.
    QVERIFY(!m_form->RichTextBox1->Visible());
    QCOMPARE(m_form->MousePointer(), Form1::Pointer::Hourglass);
    QVERIFY(dialogs.messages.isEmpty());
}

void tst_LoadCommands::oneFile_data()
{
    QTest::addColumn<int>("document");
    QTest::newRow("Load HTML #1") << 1;
    QTest::newRow("Load HTML #2") << 2;
}

void tst_LoadCommands::oneFile()
{
    QFETCH(int, document);
    const QString path
        = page(QStringLiteral("one.htm"), "<h1>Heading</h1><p>First</p><p>Second</p>");
    ScriptedDialogs dialogs;
    dialogs.answerFiles({path});
    click(document);

    QCOMPARE(m_form->fullTextPane(document)->Text(),
             loaded(QStringLiteral("Heading\n\nFirst\n\nSecond")) + QChar(13));
    // Maps 1 to 2 and 2 to 1: the pane that this load must not touch.
    const int other = 3 - document;
    QCOMPARE(m_form->fullTextPane(other)->Text(),
             other == 1 ? QStringLiteral("old one\r") : QStringLiteral("old two\r"));
    QCOMPARE(m_form->RichTextBox3->Text(), QStringLiteral("diff one\r"));
    QCOMPARE(m_form->RichTextBox4->Text(), QStringLiteral("diff two\r"));
    // Display mode 1, even though mode 2 was showing.
    QVERIFY(m_form->Option1->isChecked());
    // Mode 1 shows the two full text panes and hides the other two, whose texts were checked above
    // to be unchanged.
    QVERIFY(m_form->RichTextBox1->Visible() && m_form->RichTextBox2->Visible());
    QVERIFY(!m_form->RichTextBox3->Visible() && !m_form->RichTextBox4->Visible());
    QCOMPARE(m_form->MousePointer(), Form1::Pointer::Default);
    QCOMPARE(m_form->CommonDialog1.FileName, path);
    QVERIFY2(dialogs.messages.isEmpty(), qPrintable(dialogs.messageTexts().join(QLatin1Char('|'))));
}

void tst_LoadCommands::severalFilesJoinedInOrder()
{
    const QString b = page(QStringLiteral("b.htm"), "<p>Bravo</p><p>bravo two</p>");
    const QString a = page(QStringLiteral("a.htm"), "<p>Alpha</p>");
    const QString c = page(QStringLiteral("c.htm"), "<p>Charlie</p>");
    ScriptedDialogs dialogs;
    // Deliberately not in alphabetical order, so that sorting the files would change the joined
    // text.
    dialogs.answerFiles({b, a, c});
    click(1);

    // With several files the name holds the folder first and then the bare file names, separated
    // by null characters. A single file gives its plain full path instead, as oneFile() checks.
    QCOMPARE(m_form->CommonDialog1.FileName,
             QStringList({m_pages.path(), QStringLiteral("b.htm"), QStringLiteral("a.htm"),
                          QStringLiteral("c.htm")})
                 .join(QChar(0)));
    // Comes to "Bravo\r\rbravo two\rAlpha\rCharlie\r\r": one return after each file and one more
    // at the end of the pane.
    QCOMPARE(m_form->RichTextBox1->Text(),
             loaded(QStringLiteral("Bravo\n\nbravo two")) + loaded(QStringLiteral("Alpha"))
                 + loaded(QStringLiteral("Charlie")) + QChar(13));
    QCOMPARE(m_form->RichTextBox2->Text(), QStringLiteral("old two\r"));
    QVERIFY(m_form->Option1->isChecked());
    QCOMPARE(m_form->MousePointer(), Form1::Pointer::Default);
    QVERIFY(dialogs.messages.isEmpty());
}

void tst_LoadCommands::failureOnOneFileLeavesTheOthers()
{
    const QString a = page(QStringLiteral("a.htm"), "<p>Alpha</p>");
    const QString drawing = m_pages.filePath(QStringLiteral("drawing.svg"));
    // An SVG file opens as a document that has no body element, which is what makes this one file
    // fail.
    const QByteArray markup
        = "<svg xmlns='http://www.w3.org/2000/svg'><text y='9'>t</text></svg>\n";
    TestFiles::write(drawing, markup);
    const QString c = page(QStringLiteral("c.htm"), "<p>Charlie</p>");
    ScriptedDialogs dialogs;
    // The failing file stands in the middle, so the result shows both that the text before it is
    // kept and that the loading goes on after it.
    dialogs.answerFiles({a, drawing, c});
    click(2);

    QCOMPARE(dialogs.messages.size(), 1);
    const MessageRequest &report = dialogs.messages.first();
    QCOMPARE(report.title, QStringLiteral("Application Error"));
    QVERIFY2(report.text.contains(QStringLiteral("no body")), qPrintable(report.text));
    // The report names the click handler of the button pressed, here the one for document 2.
    QVERIFY2(report.text.contains(QStringLiteral(".Form1.PushButton4_Click at line 140")),
             qPrintable(report.text));
    // The failing file's own markup stands in its place, as a single load gives it.
    QCOMPARE(m_form->RichTextBox2->Text(),
             loaded(QStringLiteral("Alpha"))
                 + QString::fromUtf8(markup).replace(QLatin1Char('\n'), QChar(13))
                 + loaded(QStringLiteral("Charlie")) + QChar(13));
    QCOMPARE(m_form->RichTextBox1->Text(), QStringLiteral("old one\r"));
    QVERIFY(m_form->Option1->isChecked());
}

void tst_LoadCommands::awkwardPaths_data()
{
    QTest::addColumn<bool>("several");
    QTest::newRow("one file") << false;
    QTest::newRow("several files") << true;
}

void tst_LoadCommands::awkwardPaths()
{
    QFETCH(bool, several);
    // A back-slash is an ordinary character of a name here and must reach the file system.
    const QString folder = QStringLiteral("sub folder/Ünïcødé Δ");
    // The escapes put two back-slashes in the file's name. The space, the # and the non-ASCII
    // letters matter as well: an unescaped # in a URL would start a fragment and cut the name
    // short.
    const QString first = page(folder + QStringLiteral("/back\\\\slash ß #1.htm"), "<p>Eins</p>");
    const QString second = page(folder + QStringLiteral("/zwei \\x.htm"), "<p>Zwei</p>");
    ScriptedDialogs dialogs;
    dialogs.answerFiles(several ? QStringList({first, second}) : QStringList({first}));
    click(1);

    const QString expected = several
        ? loaded(QStringLiteral("Eins")) + loaded(QStringLiteral("Zwei"))
        : loaded(QStringLiteral("Eins"));
    QCOMPARE(m_form->RichTextBox1->Text(), expected + QChar(13));
    QVERIFY2(dialogs.messages.isEmpty(), qPrintable(dialogs.messageTexts().join(QLatin1Char('|'))));
}

void tst_LoadCommands::filesThatAreNotPages_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expectedStart");
    // Parts of the messages shown, in order.
    QTest::addColumn<QStringList>("messages");

    // An empty message list marks a file that must load; the test function takes its other branch
    // for rows that expect a message.
    QTest::newRow("plain text") << QStringLiteral("notes.txt")
                                << QByteArray("first line\nsecond line\n")
                                << loaded(QStringLiteral("first line\nsecond line\n"))
                                << QStringList();
    // No page: one plain message that names the file, and the pane keeps the page shown before
    // (neither emptied nor given the file itself).
    QTest::newRow("binary") << QStringLiteral("archive.bin") << QByteArray("\x00\x01\x02zip", 6)
                            << loaded(QStringLiteral("before"))
                            << QStringList({QStringLiteral("archive.bin is not a text file")});
    // The content is unused, as the test makes a named pipe for this name. Opening a pipe that has
    // no writer normally blocks, so a load that simply tried to read it could hang.
    QTest::newRow("pipe") << QStringLiteral("pipe.htm") << QByteArray()
                          << loaded(QStringLiteral("before"))
                          << QStringList({QStringLiteral("pipe.htm is not a regular file")});
    // The test turns this name into a symbolic link to itself, and the expected text is the start
    // of the system's error for such a loop.
    QTest::newRow("cannot be read")
        << QStringLiteral("loop.htm") << QByteArray() << loaded(QStringLiteral("before"))
        << QStringList({QStringLiteral("loop.htm: Too many levels")});
}

void tst_LoadCommands::filesThatAreNotPages()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, expectedStart);
    QFETCH(QStringList, messages);
    const QString path = m_pages.filePath(name);
    // The folder is shared by all rows, and neither link() nor mkfifo() replaces an existing file.
    // The result is ignored because usually there is nothing to remove.
    QFile::remove(path);
    if (name == QLatin1String("loop.htm"))
        QVERIFY(QFile::link(path, path));
    else if (name == QLatin1String("pipe.htm"))
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    else
        TestFiles::write(path, content);
    // The page shown before, whose text must not come back.
    QString before = page(QStringLiteral("before.htm"), "<p>before</p>");
    {
        // The scope ends this set of dialogs before the next begins, so the messages counted below
        // come from the second load alone.
        ScriptedDialogs dialogs;
        dialogs.answerFiles({before});
        click(2);
    }
    ScriptedDialogs dialogs;
    dialogs.answerFiles({path});
    click(2);

    const QString text = m_form->RichTextBox2->Text();
    const QStringList shown = dialogs.messageTexts();
    // Compared first because the loop indexes the shown messages by the expected count.
    QCOMPARE(shown.size(), messages.size());
    for (qsizetype i = 0; i < messages.size(); ++i)
        QVERIFY2(shown.at(i).contains(messages.at(i)), qPrintable(shown.at(i)));
    if (messages.isEmpty()) {
        QVERIFY2(text.startsWith(expectedStart), qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral("\r")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("before")), qPrintable(text));
    } else {
        // A refusal: the pane exactly as it was, the plain message instead of the fault report.
        QCOMPARE(text, expectedStart + QChar(13));
        // Fault reports carry " at line " and the title "Application Error", as the tests for
        // files without a body show; a refusal has neither.
        QVERIFY2(!shown.first().contains(QStringLiteral(" at line ")), qPrintable(shown.first()));
        QCOMPARE(dialogs.messages.first().title, Runtime::AppTitle());
    }
}

// The single-file counterpart of failureOnOneFileLeavesTheOthers(), on the other button. This
// markup has no newline of its own, so the pane ends with just one return.
void tst_LoadCommands::documentWithoutBodyLoadsTheFileItself()
{
    const QString drawing = m_pages.filePath(QStringLiteral("single.svg"));
    TestFiles::write(drawing, "<svg xmlns='http://www.w3.org/2000/svg'/>");
    ScriptedDialogs dialogs;
    dialogs.answerFiles({drawing});
    click(1);

    QCOMPARE(dialogs.messages.size(), 1);
    QVERIFY2(dialogs.messages.first().text.contains(
                 QStringLiteral(".Form1.PushButton3_Click at line 122")),
             qPrintable(dialogs.messages.first().text));
    QCOMPARE(m_form->RichTextBox1->Text(),
             QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg'/>\r"));
    QVERIFY(m_form->Option1->isChecked());
    QCOMPARE(m_form->MousePointer(), Form1::Pointer::Default);
}

// Test functions defined below this point still run, because the slots are listed from the class
// declaration and not from where their bodies stand.
QTEST_MAIN(tst_LoadCommands)
#include "tst_load_commands.moc"

void tst_LoadCommands::incompletePageIsToldOnlyWhenCut_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("pageText");
    QTest::addColumn<bool>("told");
    // Holds the engine past the wait bound, as the parse of a very large page does, and then
    // arrives whole.
    QTest::newRow("whole, held past the wait bound")
        << QByteArray("<p>before</p><script>var end = Date.now() + 4000;"
                      " while (Date.now() < end) {}</script><p>after</p>")
        << QStringLiteral("before\n\nafter") << false;
    // window.stop() ends the parsing at the script, so "after" never becomes part of the page.
    QTest::newRow("cut by its own stop")
        << QByteArray("<p>before</p><script>window.stop();</script><p>after</p>")
        << QStringLiteral("before") << true;
}

void tst_LoadCommands::incompletePageIsToldOnlyWhenCut()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, pageText);
    QFETCH(bool, told);
    const QString path = page(QStringLiteral("held.htm"), body);
    // One second, well under the four seconds for which the first row's script keeps the engine
    // busy, so that row really does outlast the bound.
    m_form->WebBrowser1->setWaitBound(std::chrono::milliseconds(1000));
    ScriptedDialogs dialogs;
    dialogs.answerFiles({path});
    click(1);
    // Restored before any check, since a failing check returns at once and would leave the short
    // bound on the shared form for later tests.
    m_form->WebBrowser1->setWaitBound(WebBrowser::kDefaultWaitBound);

    // Holds for both rows: a cut page still fills the pane with the part that arrived, here
    // "before\r\r".
    QCOMPARE(m_form->RichTextBox1->Text(), loaded(pageText) + QChar(13));
    const QStringList messages = dialogs.messageTexts();
    if (!told) {
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('|'))));
        return;
    }
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().contains(path)
                 && messages.first().contains(QStringLiteral("may be incomplete")),
             qPrintable(messages.first()));
}
