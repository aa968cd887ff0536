/*
 * Drives RTB::LoadRTB1 and RTB::LoadRTB2 against a real Form1 and checks what becomes of the panes
 * when the path leads to a readable file, to no file, or to a file without read permission. The
 * second case ends in a message box, the third in a Failure thrown to the caller. Each test makes
 * its own form, so the tests share only the temporary folder.
 */
#include "app/form1.h"
#include "loading/rtb_load.h"
#include "platform/failure.h"
#include "platform/rich_text_box.h"
#include "platform/runtime.h"
#include "testkit/scripted_dialogs.h"
#include "testkit/test_files.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

class tst_RtbLoad : public QObject
{
    Q_OBJECT

private slots:
    void loadsOnlyItsOwnPane();
    void missingFileShowsFileNotFound_data();
    void missingFileShowsFileNotFound();
    void unreadableFileRaisesToTheCaller();

private:
    QTemporaryDir m_dir;
};

void tst_RtbLoad::loadsOnlyItsOwnPane()
{
    Form1 form;
    form.RichTextBox2->setText(QStringLiteral("two"));
    form.RichTextBox3->setText(QStringLiteral("three"));
    form.RichTextBox4->setText(QStringLiteral("four"));
    const QString path = m_dir.filePath(QStringLiteral("page text.txt"));
    // Written with CR LF line ends; the pane gives a single carriage return for each, hence
    // "first\rsecond\r" below.
    TestFiles::write(path, "first\r\nsecond\r\n");

    RTB::LoadRTB1(form, path);
    QCOMPARE(form.RichTextBox1->Text(), QStringLiteral("first\rsecond\r"));
    QCOMPARE(form.RichTextBox2->Text(), QStringLiteral("two"));
    QCOMPARE(form.RichTextBox3->Text(), QStringLiteral("three"));
    QCOMPARE(form.RichTextBox4->Text(), QStringLiteral("four"));

    RTB::LoadRTB2(form, path);
    QCOMPARE(form.RichTextBox2->Text(), QStringLiteral("first\rsecond\r"));
}

void tst_RtbLoad::missingFileShowsFileNotFound_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("empty path") << QString();
    QTest::newRow("missing file") << m_dir.filePath(QStringLiteral("missing.htm"));
    // The path exists here, yet a folder counts as no file.
    QTest::newRow("a folder") << m_dir.path();
}

void tst_RtbLoad::missingFileShowsFileNotFound()
{
    QFETCH(QString, path);
    // Has to stand before the load, since the message is shown during that call and read from the
    // record afterwards.
    ScriptedDialogs dialogs;
    Form1 form;
    form.RichTextBox1->setText(QStringLiteral("kept"));
    RTB::LoadRTB1(form, path);
    QCOMPARE(form.RichTextBox1->Text(), QStringLiteral("kept"));
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages.first().text, QStringLiteral("File not found"));
    QCOMPARE(dialogs.messages.first().title, Runtime::AppTitle());
    QCOMPARE(dialogs.messages.first().style, MsgBoxStyle::OkOnly);
}

void tst_RtbLoad::unreadableFileRaisesToTheCaller()
{
    if (geteuid() == 0)
        QSKIP("root reads files whatever their permissions");
    const QString path = m_dir.filePath(QStringLiteral("locked.txt"));
    TestFiles::write(path, "secret");
    // Write permission alone: the file is there, so this is not the "File not found" case, but
    // opening it for reading fails.
    QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
    Form1 form;
    form.RichTextBox1->setText(QStringLiteral("kept"));
    QVERIFY_THROWS_EXCEPTION(Failure, RTB::LoadRTB1(form, path));
    QCOMPARE(form.RichTextBox1->Text(), QStringLiteral("kept"));
}

QTEST_MAIN(tst_RtbLoad)
#include "tst_rtb_load.moc"
