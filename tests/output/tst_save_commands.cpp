/*
 * Calls the Save handlers and ReportCommand::SaveReport() with file names and answers prepared in
 * ScriptedDialogs, and checks the bytes on disk, the messages and the mouse pointer. init() gives
 * each run a fresh temporary folder, so a listing shows what was created or left behind. Within a
 * test the order counts: files and permissions first, then the panes, then the answers, then the
 * call that uses them up. The tables cover which pane is saved, the overwrite question, failures
 * to write, and the name and title of a report.
 */
#include "app/form1.h"
#include "output/report_command.h"
#include "platform/rich_text_box.h"
#include "platform/runtime.h"
#include "testkit/scripted_dialogs.h"
#include "testkit/test_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

using Handler = void (Form1::*)();

// PushButton2 saves document 1 and PushButton5 document 2.
Handler saveHandler(int document)
{
    return document == 1 ? &Form1::PushButton2_Click : &Form1::PushButton5_Click;
}

// Fills both panes of a document, the full text with one red line as a comparison leaves it, and
// shows the panes of the display mode.
void prepare(Form1 &form, int document, int mode, const QString &fullText,
             const QString &differences)
{
    // The text comes before the colour, because the range refers to positions in it. Start 0 and
    // length 2 cover "a" and its CR in the short texts. The colour must leave no trace in the
    // saved plain text.
    form.fullTextPane(document)->setText(fullText);
    form.fullTextPane(document)->colourRanges({{0, 2}}, Qt::red);
    form.differencePane(document)->setText(differences);
    form.setOptionValue(mode == 1 ? form.Option1 : form.Option2, true);
}

// The superuser can write in spite of permission bits, so tests that lock a file or a folder would
// see no failure. The effective id is asked for because access is judged by it.
bool runningAsRoot() { return ::geteuid() == 0; }

} // namespace

class tst_SaveCommands : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void savesVisiblePane_data();
    void savesVisiblePane();
    void existingFile_data();
    void existingFile();
    void emptyDialogAnswerDoesNothing();
    void dialogStartsFromLastFileName_data();
    void dialogStartsFromLastFileName();
    void writeFailures_data();
    void writeFailures();
    void writableFileInLockedFolderIsReplaced();
    void largeDocumentWriteFailureIsReported();
    void neitherPaneVisible_data();
    void neitherPaneVisible();
    void reportGetsTheHtmlSuffix_data();
    void reportGetsTheHtmlSuffix();
    void reportNamesTheDocumentsAndTheTime_data();
    void reportNamesTheDocumentsAndTheTime();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Replaced by init() before each test function and each data row; the folder from before is
    // then deleted with its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_SaveCommands::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_SaveCommands::savesVisiblePane_data()
{
    QTest::addColumn<int>("document");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("fullText");
    QTest::addColumn<QString>("differences");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("expected");

    // The file gets the text of the pane with its CRs unchanged and one CR LF at the end: six
    // characters of "a\rb\rc\r" and two more make 8 bytes.
    QTest::newRow("1: mode 1 writes the whole document") << 1 << 1 << "a\rb\rc\r"
                                                         << "b\r"
                                                         << "r.txt" << QByteArray("a\rb\rc\r\r\n");
    QTest::newRow("1: mode 2 writes the list") << 1 << 2 << "a\rb\rc\r"
                                               << "b\r"
                                               << "r.txt" << QByteArray("b\r\r\n");
    QTest::newRow("2: mode 1 writes the whole document") << 2 << 1 << "x\ry\r"
                                                         << "y\r"
                                                         << "r.txt" << QByteArray("x\ry\r\r\n");
    QTest::newRow("2: mode 2 writes the list") << 2 << 2 << "x\ry\r"
                                               << "y\r"
                                               << "r.txt" << QByteArray("y\r\r\n");
    // An empty pane is not an error: the file is made and holds just the closing CR LF.
    QTest::newRow("mode 2 before any comparison") << 1 << 2 << "a\rb\r"
                                                  << ""
                                                  << "r.txt" << QByteArray("\r\n");
    QTest::newRow("six bytes from b CR d CR") << 2 << 2 << "a\rb\rd\r"
                                              << "b\rd\r"
                                              << "r.txt" << QByteArray("b\rd\r\r\n", 6);
    // A text file gets no suffix of its own, unlike a report, which reportGetsTheHtmlSuffix()
    // covers.
    QTest::newRow("name without extension kept as typed") << 1 << 2 << "a\r"
                                                          << "a\r"
                                                          << "result" << QByteArray("a\r\r\n");
    // Greek, Cyrillic, Chinese and an emoji together fit no single 8-bit encoding. The U+00A0 must
    // stay a no-break space, which rules out text taken from QTextDocument::toPlainText(), where
    // it becomes an ordinary space.
    const QString nonLatin = QStringLiteral("Ελληνικά\rРусский\r中文 😀 a\u00A0b\r");
    QTest::newRow("non-Latin text as UTF-8 without BOM")
        << 1 << 1 << nonLatin << ""
        << "r.txt" << (nonLatin + QStringLiteral("\r\n")).toUtf8();
    // A text of over a million characters is written on a thread of its own.
    QString large;
    // Stops with the first line that takes the length past 1048576 UTF-16 units; the emoji counts
    // as two of them.
    for (int i = 0; large.size() <= (1 << 20); ++i)
        large += QStringLiteral("line %1 é中😀\r").arg(i);
    QTest::newRow("a large document, written while the window goes on")
        << 2 << 1 << large << ""
        << "r.txt" << (large + QStringLiteral("\r\n")).toUtf8();
}

void tst_SaveCommands::savesVisiblePane()
{
    QFETCH(int, document);
    QFETCH(int, mode);
    QFETCH(QString, fullText);
    QFETCH(QString, differences);
    QFETCH(QString, fileName);
    QFETCH(QByteArray, expected);

    Form1 form;
    prepare(form, document, mode, fullText, differences);
    ScriptedDialogs dialogs;
    dialogs.answerFiles({path(fileName)});
    (form.*saveHandler(document))();

    // Read as soon as the handler returns, so the large text must be complete on disk by then as
    // well, although another thread writes it.
    QCOMPARE(TestFiles::read(path(fileName)), expected);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList {fileName});
    // A new name asks nothing.
    QCOMPARE(dialogs.messageTexts(), QStringList());
    QCOMPARE(dialogs.fileDialogs.size(), 1);
    const FileDialogRequest &request = dialogs.fileDialogs.first();
    QCOMPARE(request.kind, FileDialogRequest::Kind::Save);
    QCOMPARE(request.title, QStringLiteral("Save"));
    QCOMPARE(request.nameFilters,
             QStringList({QStringLiteral("Text Files (*.txt)"), QStringLiteral("All Files (*)")}));
    // The handler shows an hourglass while it works, as existingFile() observes, and has to take
    // it back.
    QCOMPARE(form.MousePointer(), Form1::Pointer::Default);
    // The next dialog starts from the name just saved.
    QCOMPARE(form.CommonDialog1.FileName, path(fileName));
}

void tst_SaveCommands::existingFile_data()
{
    QTest::addColumn<MsgBoxResult>("answer");
    QTest::addColumn<bool>("replaced");

    QTest::newRow("Yes replaces the whole content") << MsgBoxResult::Yes << true;
    QTest::newRow("No leaves the file untouched") << MsgBoxResult::No << false;
    // A box closed without a choice must count as No, so that only an explicit Yes can destroy a
    // file.
    QTest::newRow("closing the box leaves it untouched") << MsgBoxResult::Cancel << false;
}

void tst_SaveCommands::existingFile()
{
    QFETCH(MsgBoxResult, answer);
    QFETCH(bool, replaced);

    const QString target = path(QStringLiteral("old.txt"));
    // The new content is only 4 bytes, so a file written over in place without being cut to length
    // would keep a tail of this text.
    const QByteArray old(
        "a much longer old content\r\nthat a shorter result must not leave behind");
    TestFiles::write(target, old);
    Form1 form;
    prepare(form, 1, 2, QStringLiteral("a\rb\r"), QStringLiteral("b\r"));
    ScriptedDialogs dialogs;
    dialogs.answerFiles({target});
    dialogs.answerMessage(answer);
    Form1::Pointer pointerDuringQuestion = Form1::Pointer::Default;
    // The pointer is back to normal when the handler returns, so it can be seen only while the
    // question is open. The variable starts as Default, which would fail the check if this were
    // never called.
    dialogs.onNextMessage([&] { pointerDuringQuestion = form.MousePointer(); });
    form.PushButton2_Click();

    QCOMPARE(dialogs.messages.size(), 1);
    const MessageRequest &question = dialogs.messages.first();
    QCOMPARE(question.text,
             QStringLiteral("Are you sure you wish to overwrite ") + target + QStringLiteral(" ?"));
    QVERIFY(question.yesNo());
    // Without the flag for the second button, the first one, Yes, is the default.
    QVERIFY(!question.secondButtonDefault());
    QCOMPARE(question.style & 0x70, 0); // no icon
    QCOMPARE(question.title, Runtime::AppTitle());
    QCOMPARE(pointerDuringQuestion, Form1::Pointer::Hourglass);
    // Mode 2 saves the difference pane, so Yes leaves "b\r" and the closing CR LF.
    QCOMPARE(TestFiles::read(target), replaced ? QByteArray("b\r\r\n") : old);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList {QStringLiteral("old.txt")});
    QCOMPARE(form.MousePointer(), Form1::Pointer::Default);
}

void tst_SaveCommands::emptyDialogAnswerDoesNothing()
{
    Form1 form;
    prepare(form, 1, 1, QStringLiteral("a\r"), QString());
    // A name is remembered on purpose: a handler that fell back on it after the empty answer would
    // create last.txt, and the listing below would show it.
    form.CommonDialog1.FileName = path(QStringLiteral("last.txt"));
    ScriptedDialogs dialogs;
    dialogs.answerFiles({});
    Form1::Pointer pointerDuringMessage = Form1::Pointer::Default;
    // Called only if a message appears. None is expected, so the variable should keep its first
    // value.
    dialogs.onNextMessage([&] { pointerDuringMessage = form.MousePointer(); });
    form.PushButton2_Click();

    QCOMPARE(dialogs.messageTexts(), QStringList());
    QCOMPARE(pointerDuringMessage, Form1::Pointer::Default);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(form.MousePointer(), Form1::Pointer::Default);
}

void tst_SaveCommands::dialogStartsFromLastFileName_data()
{
    QTest::addColumn<QString>("lastFileName");
    QTest::addColumn<QString>("startPath");

    QTest::newRow("one file") << "/docs/page.htm"
                              << "/docs/page.htm";
    // %1 becomes a null character, which separates the folder from the names in a choice of
    // several files. "/docs", "a.htm" and "b.htm" joined like this must make the dialog start in
    // "/docs".
    QTest::newRow("list of several starts in their folder")
        << QStringLiteral("/docs%1a.htm%1b.htm").arg(QChar(0)) << "/docs";
    QTest::newRow("nothing yet") << ""
                                 << "";
}

void tst_SaveCommands::dialogStartsFromLastFileName()
{
    QFETCH(QString, lastFileName);
    QFETCH(QString, startPath);

    Form1 form;
    form.CommonDialog1.FileName = lastFileName;
    ScriptedDialogs dialogs;
    dialogs.answerFiles({});
    // The handler of document 2 is used here and that of document 1 in the test above, but both
    // work with the one CommonDialog1 of the form.
    form.PushButton5_Click();
    QCOMPARE(dialogs.fileDialogs.size(), 1);
    QCOMPARE(dialogs.fileDialogs.first().startPath, startPath);
}

void tst_SaveCommands::writeFailures_data()
{
    QTest::addColumn<int>("document");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("target"); // relative to the test folder unless absolute
    // True where permission bits alone cause the failure; the superuser skips these rows.
    QTest::addColumn<bool>("needsPermissions");
    // A part of the reason given in the message, looked for anywhere after the file name.
    QTest::addColumn<QString>("description");

    QTest::newRow("folder that does not exist")
        << 1 << 1 << "missing/r.txt" << false << "No such file or directory";
    // The name exists but is a folder, so the failure must come without an overwrite question: a
    // single message is expected.
    QTest::newRow("name that is a folder")
        << 2 << 2 << "folder" << false << "Filename refers to a directory";
    // The folder holds only r.txt.old, so r.txt would have to be created, which the folder does
    // not allow.
    QTest::newRow("read-only folder") << 1 << 2 << "locked/r.txt" << true << "Permission denied";
    // This file exists, so the question comes first and is answered Yes; the failure is the second
    // message.
    QTest::newRow("read-only file") << 2 << 1 << "locked.txt" << true << "not writable";
    // Even the superuser cannot make a file here.
    QTest::newRow("folder that never takes files")
        << 2 << 1 << "/proc/self/vantorel-result.txt" << false << "not permitted";
}

void tst_SaveCommands::writeFailures()
{
    QFETCH(int, document);
    QFETCH(int, mode);
    QFETCH(QString, target);
    QFETCH(bool, needsPermissions);
    QFETCH(QString, description);

    if (needsPermissions && runningAsRoot())
        QSKIP("Running as root, which ignores permission bits: the case needs an ordinary user");

    // A folder with a file in it, a locked folder holding an old result, and a read-only file.
    const QByteArray old("old result\r\n");
    TestFiles::write(path(QStringLiteral("folder/keep.txt")), old);
    TestFiles::write(path(QStringLiteral("locked/r.txt.old")), old);
    TestFiles::write(path(QStringLiteral("locked.txt")), old);
    const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ReadUser;
    // Only the right to write is withheld. Without the execute bit the files in the folder could
    // not be reached, and the check of r.txt.old below would fail.
    QVERIFY(QFile::setPermissions(path(QStringLiteral("locked")),
                                  readOnly | QFileDevice::ExeOwner | QFileDevice::ExeUser));
    QVERIFY(QFile::setPermissions(path(QStringLiteral("locked.txt")), readOnly));
    // Runs on every way out from here, failed checks included. Entries of a folder without write
    // permission cannot be deleted, so the temporary folder could not be removed. locked.txt needs
    // no such care: deleting it takes only the right to write in its folder.
    const auto unlock = qScopeGuard([&] {
        QFile::setPermissions(path(QStringLiteral("locked")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                  | QFileDevice::ExeOwner);
    });

    const QString fullPath = QDir::isAbsolutePath(target) ? target : path(target);
    Form1 form;
    prepare(form, document, mode, QStringLiteral("a\rb\r"), QStringLiteral("b\r"));
    ScriptedDialogs dialogs;
    dialogs.answerFiles({fullPath});
    // Only this row names an existing file, so only here is a question expected.
    if (target == QLatin1String("locked.txt"))
        dialogs.answerMessage(MsgBoxResult::Yes);
    (form.*saveHandler(document))();

    // One plain message that names the place and says why (after the overwrite question, where
    // one was asked), not the fault report.
    QCOMPARE(dialogs.messages.size(), target == QLatin1String("locked.txt") ? 2 : 1);
    // The last message is the failure in both cases, whether or not a question came before it.
    const QString report = dialogs.messages.last().text;
    QCOMPARE(dialogs.messages.last().title, Runtime::AppTitle());
    QVERIFY(dialogs.messages.last().exclamation());
    QVERIFY2(!report.contains(QStringLiteral(" at line ")), qPrintable(report));
    QVERIFY2(report.startsWith(QStringLiteral("Cannot write ") + fullPath + QStringLiteral(": ")),
             qPrintable(report));
    QVERIFY2(report.contains(description), qPrintable(report));
    QCOMPARE(form.MousePointer(), Form1::Pointer::Default);
    // Nothing was replaced and no temporary file was left behind.
    QCOMPARE(TestFiles::read(path(QStringLiteral("folder/keep.txt"))), old);
    QCOMPARE(TestFiles::read(path(QStringLiteral("locked/r.txt.old"))), old);
    QCOMPARE(TestFiles::read(path(QStringLiteral("locked.txt"))), old);
    // entryList() sorts by name, so the expected names stand in that order. One more entry, such
    // as a partly written file, would make the lists differ.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList({QStringLiteral("folder"), QStringLiteral("locked"),
                          QStringLiteral("locked.txt")}));
    QCOMPARE(QDir(path(QStringLiteral("locked"))).entryList(QDir::Files),
             QStringList {QStringLiteral("r.txt.old")});
}

void tst_SaveCommands::largeDocumentWriteFailureIsReported()
{
    // The write on a thread of its own fails as the write at once does: reported at the step
    // that saves, nothing left behind.
    const QString target = path(QStringLiteral("missing/r.txt"));
    Form1 form;
    // 2 << 20 is 2097152 characters, twice the size that the large text in savesVisiblePane_data()
    // goes past, so this text too is written on the thread.
    prepare(form, 1, 1, QString(2 << 20, QLatin1Char('x')), QString());
    ScriptedDialogs dialogs;
    dialogs.answerFiles({target});
    form.PushButton2_Click();

    // Checked right after the call, so the handler must have waited for the thread and shown its
    // failure before returning.
    QCOMPARE(dialogs.messages.size(), 1);
    const QString report = dialogs.messages.first().text;
    QVERIFY2(report.startsWith(QStringLiteral("Cannot write ") + target + QStringLiteral(": ")),
             qPrintable(report));
    QCOMPARE(dialogs.messages.first().title, Runtime::AppTitle());
    QCOMPARE(form.MousePointer(), Form1::Pointer::Default);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void tst_SaveCommands::writableFileInLockedFolderIsReplaced()
{
    if (runningAsRoot())
        QSKIP("Running as root, which ignores permission bits: the case needs an ordinary user");

    // No new file may be made in the folder, but the file itself may be written.
    const QString target = path(QStringLiteral("locked/r.txt"));
    TestFiles::write(target, "old result\r\n");
    // Without write permission on the folder no entry can be added or renamed, so a new file
    // cannot be put in the old one's place. The content of r.txt itself has to be rewritten, which
    // needs only the permission of the file.
    QVERIFY(QFile::setPermissions(path(QStringLiteral("locked")),
                                  QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // As in writeFailures(), the folder must be writable again before the temporary folder can be
    // deleted.
    const auto unlock = qScopeGuard([&] {
        QFile::setPermissions(path(QStringLiteral("locked")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                  | QFileDevice::ExeOwner);
    });
    Form1 form;
    prepare(form, 1, 2, QStringLiteral("a\rb\r"), QStringLiteral("b\r"));
    ScriptedDialogs dialogs;
    dialogs.answerFiles({target});
    dialogs.answerMessage(MsgBoxResult::Yes);
    form.PushButton2_Click();

    // The one message is the overwrite question; a failure to write would be a second.
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(TestFiles::read(target), QByteArray("b\r\r\n"));
}

void tst_SaveCommands::neitherPaneVisible_data()
{
    QTest::addColumn<int>("document");
    QTest::newRow("document 1") << 1;
    QTest::newRow("document 2") << 2;
}

void tst_SaveCommands::neitherPaneVisible()
{
    QFETCH(int, document);

    Form1 form;
    prepare(form, document, 1, QStringLiteral("a\r"), QStringLiteral("a\r"));
    // Hidden after prepare(), because choosing the display mode there shows the panes of that
    // mode.
    form.fullTextPane(document)->setVisible(false);
    form.differencePane(document)->setVisible(false);
    ScriptedDialogs dialogs;
    // A file name is ready in case the handler asks for one first; the test leaves open whether
    // the dialog or the look at the panes comes first.
    dialogs.answerFiles({path(QStringLiteral("r.txt"))});
    Form1::Pointer pointerDuringMessage = Form1::Pointer::Default;
    dialogs.onNextMessage([&] { pointerDuringMessage = form.MousePointer(); });
    (form.*saveHandler(document))();

    QCOMPARE(dialogs.messageTexts(), QStringList {QStringLiteral("savertb problem")});
    const MessageRequest &message = dialogs.messages.first();
    QCOMPARE(message.style, MsgBoxStyle::OkOnly);
    QCOMPARE(message.title, Runtime::AppTitle());
    // The message appears while the handler is still at work, so the hourglass shows then and must
    // be gone after the return.
    QCOMPARE(pointerDuringMessage, Form1::Pointer::Hourglass);
    QCOMPARE(form.MousePointer(), Form1::Pointer::Default);
    QVERIFY(!QFile::exists(path(QStringLiteral("r.txt"))));
}

void tst_SaveCommands::reportGetsTheHtmlSuffix_data()
{
    QTest::addColumn<QString>("typed");
    // Whether a file of the final name is there beforehand, in which case the overwrite question
    // must come.
    QTest::addColumn<bool>("savedExists");
    QTest::addColumn<QString>("saved");
    QTest::newRow("no suffix: added") << "report" << false << "report.html";
    QTest::newRow("html suffix: not doubled") << "report.html" << false << "report.html";
    // A suffix that the user typed is left alone: report.htm does not become report.htm.html.
    QTest::newRow("a typed suffix is the user's") << "report.htm" << false << "report.htm";
    QTest::newRow("no suffix, the suffixed file exists: asked")
        << "report" << true << "report.html";
}

void tst_SaveCommands::reportGetsTheHtmlSuffix()
{
    QFETCH(QString, typed);
    QFETCH(bool, savedExists);
    QFETCH(QString, saved);
    const QByteArray old("an older report");
    // The file is made under the final name, report.html. A command that looked for the typed
    // name, report, would find nothing and replace the file without asking.
    if (savedExists)
        TestFiles::write(path(saved), old);
    Form1 form;
    form.RichTextBox1->setText(QStringLiteral("a\rb\r"));
    form.RichTextBox2->setText(QStringLiteral("a\r"));
    ScriptedDialogs dialogs;
    dialogs.answerFiles({path(typed)});
    if (savedExists)
        dialogs.answerMessage(MsgBoxResult::No);
    // No comparison has been run on this form, and the report must still be written.
    ReportCommand::SaveReport(form);
    // Shows that the file dialog was opened and, where an answer was prepared, that the question
    // was asked.
    QVERIFY(dialogs.allAnswersUsed());
    if (savedExists) {
        // The question names the file that would be replaced, and No keeps it.
        QCOMPARE(dialogs.messageTexts(),
                 QStringList(QStringLiteral("Are you sure you wish to overwrite ") + path(saved)
                             + QStringLiteral(" ?")));
        QCOMPARE(TestFiles::read(path(saved)), old);
        // With No nothing is written, so the checks of a new report below do not apply.
        return;
    }
    QCOMPARE(dialogs.messageTexts(), QStringList());
    QVERIFY(TestFiles::read(path(saved)).contains("<html"));
    // For the typed name "report" this also shows that no second file without the suffix was made.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList(saved));
    // The next dialog starts from the name saved.
    QCOMPARE(form.CommonDialog1.FileName, path(saved));
}

void tst_SaveCommands::reportNamesTheDocumentsAndTheTime_data()
{
    QTest::addColumn<QString>("loaded1");
    QTest::addColumn<QString>("loaded2");
    QTest::addColumn<QString>("names");
    QTest::newRow("a file and an address") << "old.htm"
                                           << "https://www.example.test/new"
                                           << "old.htm and https://www.example.test/new";
    // The names loaded into one document stay joined by commas, and "and" stands only between the
    // two documents.
    QTest::newRow("several files") << "a.htm, b.htm"
                                   << "c.htm"
                                   << "a.htm, b.htm and c.htm";
    // Without a loaded name the title falls back on the caption of each frame, so it is never left
    // without names.
    QTest::newRow("nothing loaded: the frames' names") << ""
                                                       << ""
                                                       << "HTML File #1 and HTML File #2";
}

void tst_SaveCommands::reportNamesTheDocumentsAndTheTime()
{
    QFETCH(QString, loaded1);
    QFETCH(QString, loaded2);
    QFETCH(QString, names);
    Form1 form;
    form.RichTextBox1->setText(QStringLiteral("a\rb\r"));
    form.RichTextBox2->setText(QStringLiteral("a\r"));
    // The names are set by hand and the texts come from setText(), so the address in the table is
    // only text in a title.
    form.setLoadedFrom(1, loaded1);
    form.setLoadedFrom(2, loaded2);
    ScriptedDialogs dialogs;
    dialogs.answerFiles({path(QStringLiteral("r.html"))});
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm");
    // The title holds the time to the minute, and the minute can turn while the report is saved.
    // The times before and after the call are therefore both accepted.
    const QString before = QDateTime::currentDateTime().toString(format);
    ReportCommand::SaveReport(form);
    const QString after = QDateTime::currentDateTime().toString(format);
    const QString written = QString::fromUtf8(TestFiles::read(path(QStringLiteral("r.html"))));
    // The first section() keeps what follows <title>, the second what comes before </title>:
    // "x<title>T</title>y" gives "T". The names in the table hold no characters that HTML escapes,
    // so the raw text can be compared.
    const QString title
        = written.section(QStringLiteral("<title>"), 1).section(QStringLiteral("</title>"), 0, 0);
    QVERIFY2(title == names + QStringLiteral(", ") + before
                 || title == names + QStringLiteral(", ") + after,
             qPrintable(title));
}

QTEST_MAIN(tst_SaveCommands)
#include "tst_save_commands.moc"
