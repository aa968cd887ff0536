/*
 * Checks how CommonDialog turns its string properties into a file dialog request and the user's
 * choice back into FileName. No real window opens: each test queues an answer in ScriptedDialogs,
 * calls ShowOpen or ShowSave, then reads FileName and the recorded request. The answer has to be
 * queued before the call that uses it.
 */
#include "platform/common_dialog.h"
#include "testkit/scripted_dialogs.h"

#include <QTest>

class tst_CommonDialog : public QObject
{
    Q_OBJECT

private slots:
    void filterInQtForm_data();
    void filterInQtForm();
    void openHandsBackOneOrSeveralFiles();
    void saveStartsFromTheLastNameOrItsFolder();
};

void tst_CommonDialog::filterInQtForm_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("html") << "HTML Files (*.htm;*.html)|*.htm;*.html|All Files (*.*)|*.*|"
                          << QStringList {"HTML Files (*.htm *.html)", "All Files (*)"};
    // The label has no blank before its bracket here, yet the expected filter has one. The pattern
    // *.* becomes * and the closing bar adds no empty entry.
    QTest::newRow("text") << "Text Files(*.txt)|*.txt|All Files (*.*)|*.*|"
                          << QStringList {"Text Files (*.txt)", "All Files (*)"};
    QTest::newRow("empty") << "" << QStringList {};
}

void tst_CommonDialog::filterInQtForm()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    QCOMPARE(CommonDialog::qtNameFilters(filter), expected);
}

void tst_CommonDialog::openHandsBackOneOrSeveralFiles()
{
    ScriptedDialogs dialogs;
    CommonDialog dialog;
    dialog.Flags = 2621953;
    dialog.DialogTitle = QStringLiteral("Load");
    dialogs.answerFiles({"/data/one.htm"});
    dialog.ShowOpen();
    QCOMPARE(dialog.FileName, QStringLiteral("/data/one.htm"));
    QVERIFY(dialogs.fileDialogs.first().multiSelect);

    // Several files come back as the folder, then the bare names, joined by NUL, so the blank in
    // "a b.htm" splits nothing.
    dialogs.answerFiles({"/data/b.htm", "/data/a b.htm"});
    dialog.ShowOpen();
    QCOMPARE(dialog.FileName, QStringList({"/data", "b.htm", "a b.htm"}).join(QChar(0)));

    dialogs.answerFiles({});
    dialog.ShowOpen();
    QCOMPARE(dialog.FileName, QString());
}

void tst_CommonDialog::saveStartsFromTheLastNameOrItsFolder()
{
    ScriptedDialogs dialogs;
    CommonDialog dialog;
    dialog.FileName = QStringLiteral("/data/page.htm");
    dialogs.answerFiles({"/out/result.txt"});
    dialog.ShowSave();
    QCOMPARE(dialogs.fileDialogs.last().startPath, QStringLiteral("/data/page.htm"));
    QCOMPARE(dialogs.fileDialogs.last().kind, FileDialogRequest::Kind::Save);
    QCOMPARE(dialog.FileName, QStringLiteral("/out/result.txt"));

    // With a NUL-joined list left in FileName, only its first part, the folder, is the start path.
    dialog.FileName = QStringList({"/data", "b.htm", "a.htm"}).join(QChar(0));
    dialogs.answerFiles({});
    dialog.ShowSave();
    QCOMPARE(dialogs.fileDialogs.last().startPath, QStringLiteral("/data"));
    // Cancel leaves no name behind.
    QCOMPARE(dialog.FileName, QString());
}

QTEST_MAIN(tst_CommonDialog)
#include "tst_common_dialog.moc"
