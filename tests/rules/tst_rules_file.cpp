/*
 * Runs the reading, checking and writing of rules files on real files in one temporary folder that
 * the tests share. For the two table-driven tests, the _data function fills rows and the function
 * of the same name runs once for each. Refusals arrive as a Failure exception, whose description
 * is checked in parts, so the rest of its wording may change.
 */
#include "platform/failure.h"
#include "rules/rules_file.h"
#include "testkit/test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class tst_RulesFile : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this first, and a failure here skips the other tests, which would have no
    // folder to write in.
    void initTestCase() { QVERIFY(m_folder.isValid()); }
    void readsTextWithLineFeeds_data();
    void readsTextWithLineFeeds();
    void refusesWhatIsNotARulesFile_data();
    void refusesWhatIsNotARulesFile();
    void problemsAreListedWithTheirLines();
    void writtenFileReadsBackTheSame();

private:
    QString path(const QString &name) const { return m_folder.filePath(name); }

    QTemporaryDir m_folder;
};

void tst_RulesFile::readsTextWithLineFeeds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("line feeds") << QByteArray("only main\nignore x\n") << "only main\nignore x\n";
    QTest::newRow("CR LF") << QByteArray("only main\r\nignore x\r\n") << "only main\nignore x\n";
    QTest::newRow("lone CR") << QByteArray("only main\rignore x") << "only main\nignore x";
    QTest::newRow("byte-order mark skipped")
        << QByteArray("\xEF\xBB\xBFignore-case\n") << "ignore-case\n";
    QTest::newRow("UTF-8 kept") << QByteArray("ignore Grüße 東京\n") << "ignore Grüße 東京\n";
    QTest::newRow("empty") << QByteArray() << "";
}

void tst_RulesFile::readsTextWithLineFeeds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const QString file = path(QStringLiteral("read.rules"));
    TestFiles::write(file, bytes);
    QCOMPARE(Rules::RulesFile::read(file), text);
    // readChecked also refuses lines that are not rules, so a new row needs text made of valid
    // rules.
    QCOMPARE(Rules::RulesFile::readChecked(file), text);
}

void tst_RulesFile::refusesWhatIsNotARulesFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing") << "missing"
                             << "does not exist";
    QTest::newRow("folder") << "folder"
                            << "is a folder";
    QTest::newRow("pipe") << "pipe"
                          << "is not a regular file";
    QTest::newRow("not UTF-8") << "latin1"
                               << "is not UTF-8 text";
    QTest::newRow("binary") << "binary"
                            << "is not UTF-8 text";
    QTest::newRow("too large") << "large"
                               << "is too large";
}

void tst_RulesFile::refusesWhatIsNotARulesFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString file = path(kind);
    // The kind doubles as the file name, so no row meets what another left in the folder;
    // "missing" matches no branch and is never created. The latin1 literal is split before the e,
    // which as a hex digit would extend the \xDF escape. The binary bytes need their length of 11,
    // since the NUL would end a C string after 8.
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir(m_folder.path()).mkpath(kind));
    else if (kind == QLatin1String("pipe"))
        QVERIFY(::mkfifo(QFile::encodeName(file).constData(), 0600) == 0);
    else if (kind == QLatin1String("latin1"))
        TestFiles::write(file,
                         "ignore Gr\xFC\xDF"
                         "e\n");
    else if (kind == QLatin1String("binary"))
        TestFiles::write(file, QByteArray("ignore a\0b\n", 11));
    else if (kind == QLatin1String("large"))
        TestFiles::write(file, QByteArray(Rules::RulesFile::kMaxBytes + 1, '#'));
    try {
        // The pipe has no writer, so an ordinary open for reading would wait for ever: the refusal
        // has to come before that.
        Rules::RulesFile::read(file);
        QFAIL("read the file");
    } catch (const Failure &failure) {
        QVERIFY2(failure.description().contains(reason), qPrintable(failure.description()));
        QVERIFY2(failure.description().contains(QDir::toNativeSeparators(file)),
                 qPrintable(failure.description()));
    }
}

void tst_RulesFile::problemsAreListedWithTheirLines()
{
    const QString file = path(QStringLiteral("problems.rules"));
    // Characters count from 1: in the third line the opening slash is character 8 and the closing
    // one, where the group is still open, character 11.
    TestFiles::write(file, "# mine\nonly main\nignore /a(/\nwhatever\nignore-space\n");
    try {
        Rules::RulesFile::readChecked(file);
        QFAIL("took a file with problems");
    } catch (const Failure &failure) {
        const QStringList lines = failure.description().split(QLatin1Char('\n'));
        // A heading and two problems; a line feed after the last problem would make it 4.
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines.at(0).contains(QStringLiteral("has lines that are not rules")),
                 qPrintable(lines.at(0)));
        QVERIFY2(lines.at(1).startsWith(QStringLiteral("Line 3, character 11: ")),
                 qPrintable(lines.at(1)));
        QVERIFY2(lines.at(2).startsWith(QStringLiteral("Line 4, character 1: ")),
                 qPrintable(lines.at(2)));
    }
}

void tst_RulesFile::writtenFileReadsBackTheSame()
{
    const QString file = path(QStringLiteral("written.rules"));
    TestFiles::write(file, "old content that is longer than the new one\n\n\n");
    // The new text comes to 29 bytes and the old to 46, so a write that did not shorten the file
    // would leave a tail.
    Rules::RulesFile::write(file, QStringLiteral("# kept\r\nignore /x/i\nonly main"));
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The bytes are read without RulesFile, whose reading turns CR LF into a line feed and would
    // hide a CR left on disk.
    QCOMPARE(written.readAll(), QByteArray("# kept\nignore /x/i\nonly main\n"));
    QCOMPARE(Rules::RulesFile::readChecked(file),
             QStringLiteral("# kept\nignore /x/i\nonly main\n"));
}

QTEST_GUILESS_MAIN(tst_RulesFile)
#include "tst_rules_file.moc"
