/*
 * Checks which names count as streams, how much is read from a descriptor, and how the private
 * copy of a stream comes and goes. initTestCase() builds one temporary folder with a page, a named
 * pipe and a runtime folder, and points XDG_RUNTIME_DIR into it; the copy test looks for its
 * result under that path, so it depends on this step. cleanupTestCase() puts the variable back.
 * The two table-driven tests pair a name with a verdict, and some bytes and a limit with the
 * outcome of reading them.
 */
#include "loading/streamed_documents.h"
#include "platform/failure.h"
#include "testkit/test_files.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Documents that come as a stream: which names are streams, how much is read, and the private
// copy that the engine opens in their place.
class tst_StreamedDocuments : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void whichNamesAreStreams_data();
    void whichNamesAreStreams();
    void readsWholeUpToTheLimit_data();
    void readsWholeUpToTheLimit();
    void copyIsPrivateAndGoes();

private:
    QTemporaryDir m_files;
    // Null when the variable was not set at all, which is how cleanupTestCase() knows to remove it
    // instead of setting it to an empty value.
    QByteArray m_savedRuntime;
};

void tst_StreamedDocuments::initTestCase()
{
    QVERIFY(m_files.isValid());
    TestFiles::write(m_files.filePath(QStringLiteral("page.html")), "<p>page</p>");
    // The pipe is only named in these tests and never opened by them: a plain open for reading
    // would block until a writer came.
    QCOMPARE(
        ::mkfifo(QFile::encodeName(m_files.filePath(QStringLiteral("pipe"))).constData(), 0600), 0);
    // The private folder of the copies, in a runtime folder of the test's own.
    m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    QVERIFY(QDir(m_files.path()).mkdir(QStringLiteral("runtime")));
    // Rights for the owner alone, 0700, are what the XDG convention asks of a runtime folder.
    QVERIFY(QFile::setPermissions(m_files.filePath(QStringLiteral("runtime")),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_files.filePath(QStringLiteral("runtime"))));
}

void tst_StreamedDocuments::cleanupTestCase()
{
    if (m_savedRuntime.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", m_savedRuntime);
}

void tst_StreamedDocuments::whichNamesAreStreams_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("stream");

    QTest::newRow("standard input") << "-" << true;
    QTest::newRow("/dev/stdin") << "/dev/stdin" << true;
    QTest::newRow("a descriptor from process substitution") << "/dev/fd/63" << true;
    QTest::newRow("a descriptor under /proc") << "/proc/self/fd/5" << true;
    QTest::newRow("the null device") << "/dev/null" << true;
    QTest::newRow("another device") << "/dev/zero" << false;
    // The pipe from initTestCase() really exists, so a check of the file type alone would fail
    // this row.
    QTest::newRow("a named pipe in a folder") << "{dir}/pipe" << false;
    QTest::newRow("a file") << "{dir}/page.html" << false;
    // The name contains /dev/fd/ but does not start with it; a search anywhere in the path would
    // fail here.
    QTest::newRow("a file named like a descriptor") << "{dir}/dev/fd/3" << false;
    QTest::newRow("two dashes") << "--" << false;
}

void tst_StreamedDocuments::whichNamesAreStreams()
{
    QFETCH(QString, name);
    QFETCH(bool, stream);
    // The folder's path is known only at run time, so the rows write {dir} for it. Names without
    // {dir} pass through unchanged.
    QCOMPARE(StreamedDocuments::IsStream(name.replace(QLatin1String("{dir}"), m_files.path())),
             stream);
}

void tst_StreamedDocuments::readsWholeUpToTheLimit_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("limit");
    // The end of the sentence that refuses the stream; empty when it is read.
    QTest::addColumn<QString>("refusal");

    QTest::newRow("empty") << QByteArray() << qint64(10) << "";
    // The limit is inclusive: 10 bytes pass a limit of 10, and the next row shows 11 refused.
    QTest::newRow("at the limit") << QByteArray(10, 'a') << qint64(10) << "";
    QTest::newRow("one byte beyond") << QByteArray(11, 'a') << qint64(10)
                                     << "is longer than 10 bytes, the most that is read from "
                                        "standard input or a pipe";
    // 1 << 20 is 1048576 bytes, which the message gives as 1 MB. The column needs only the
    // beginning of the text, since the test compares with startsWith().
    QTest::newRow("beyond a limit of megabytes")
        << QByteArray((1 << 20) + 1, 'a') << qint64(1 << 20) << "is longer than 1 MB";
    QTest::newRow("more than a block") << QByteArray(200000, 'b') << qint64(1 << 20) << "";
}

void tst_StreamedDocuments::readsWholeUpToTheLimit()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, limit);
    QFETCH(QString, refusal);
    // A file stands for the pipe: the reading is the same, and the test needs no writer.
    const QString path = m_files.filePath(QStringLiteral("stream"));
    TestFiles::write(path, bytes);
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    QVERIFY(descriptor >= 0);
    QString failure;
    QByteArray read;
    // A refusal arrives as a thrown Failure. Catching it keeps its text for the checks and lets
    // close() run in both outcomes, as the test owns the descriptor.
    try {
        read = StreamedDocuments::ReadWhole(descriptor, limit);
    } catch (const Failure &f) {
        failure = f.description();
    }
    ::close(descriptor);
    // The failure text is compared before the bytes, so an unexpected refusal shows its own
    // message and not just an empty result.
    if (refusal.isEmpty()) {
        QCOMPARE(failure, QString());
        QCOMPARE(read, bytes);
    } else {
        QVERIFY2(failure.startsWith(refusal), qPrintable(failure));
    }
}

void tst_StreamedDocuments::copyIsPrivateAndGoes()
{
    // Declared outside the block so that the folder can still be looked for once the copy has been
    // destroyed.
    QString folder;
    {
        // Reading the null device ends at once, so this is the copy of an empty document; it must
        // still be a regular file, of size 0.
        const StreamedDocuments::LocalCopy copy(QStringLiteral("/dev/null"));
        QCOMPARE(copy.bytes(), QByteArray());
        const QFileInfo file(copy.path());
        QVERIFY(file.isFile());
        QCOMPARE(file.size(), 0);
        folder = file.path();
        // Alone in a folder of its own, in the account's private folder.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList {file.fileName()});
        QCOMPARE(QFileInfo(folder).path(),
                 QDir::cleanPath(m_files.filePath(QStringLiteral("runtime/vantorel"))));
        QCOMPARE(QFileInfo(folder).permissions()
                     & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
    }
    // The destructor has to take away the folder as well as the file in it.
    QVERIFY(!QFileInfo::exists(folder));
}

// No widget is used, so a core application without a display is enough.
QTEST_GUILESS_MAIN(tst_StreamedDocuments)
#include "tst_streamed_documents.moc"
