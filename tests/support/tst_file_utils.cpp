#include "platform/failure.h"
#include "support/file_utils.h"
#include "testkit/test_files.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class tst_FileUtils : public QObject
{
    Q_OBJECT

private slots:
    void normaliseBackslashes_data();
    void normaliseBackslashes();
    void fileExists();
    void deleteFileQuietly();
    void forceDeleteFileFailsForAMissingFile();

private:
    QTemporaryDir m_dir;
};

void tst_FileUtils::normaliseBackslashes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("drive root joined") << R"(C:\\page.htm)"
                                       << R"(C:\page.htm)";
    QTest::newRow("ordinary path unchanged") << R"(C:\web\page.htm)"
                                             << R"(C:\web\page.htm)";
    QTest::newRow("network path kept") << R"(\\server\share\a.htm)"
                                       << R"(\\server\share\a.htm)";
    QTest::newRow("three leading") << R"(\\\server\a)"
                                   << R"(\\server\a)";
    QTest::newRow("four leading") << R"(\\\\server\a)"
                                  << R"(\\server\a)";
    QTest::newRow("one leading") << R"(\server\a)"
                                 << R"(\\server\a)";
    QTest::newRow("run of three inside") << R"(a\\\b)"
                                         << R"(a\\b)";
    QTest::newRow("run of four inside") << R"(a\\\\b)"
                                        << R"(a\\b)";
    QTest::newRow("no back-slash") << "/home/user/page.htm"
                                   << "/home/user/page.htm";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("only back-slashes") << R"(\\\\\)"
                                       << R"(\\)";
    QTest::newRow("one back-slash") << R"(\)"
                                    << R"(\\)";
}

void tst_FileUtils::normaliseBackslashes()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(Main::NormaliseBackslashes(path), expected);
}

void tst_FileUtils::fileExists()
{
    const QString path = m_dir.filePath(QStringLiteral("exists.txt"));
    QVERIFY(!Main::FileExists(QString()));
    QVERIFY(!Main::FileExists(path));
    TestFiles::write(path, "x");
    QVERIFY(Main::FileExists(path));
    QVERIFY(QFile::remove(path));
    QVERIFY(!Main::FileExists(path));
    QVERIFY(!Main::FileExists(m_dir.path()));
    QVERIFY(!Main::FileExists(QString::fromUtf8("\0bad", 4)));
}

void tst_FileUtils::deleteFileQuietly()
{
    const QString plain = m_dir.filePath(QStringLiteral("plain.txt"));
    const QString readOnly = m_dir.filePath(QStringLiteral("read-only.txt"));
    TestFiles::write(plain, "x");
    TestFiles::write(readOnly, "x");
    QVERIFY(QFile::setPermissions(readOnly, QFileDevice::ReadOwner));

    Main::DeleteFileQuietly(plain);
    Main::DeleteFileQuietly(readOnly);
    QVERIFY(!QFile::exists(plain));
    QVERIFY(!QFile::exists(readOnly));
    // Neither a missing file nor a folder is an error.
    Main::DeleteFileQuietly(m_dir.filePath(QStringLiteral("missing.txt")));
    Main::DeleteFileQuietly(m_dir.path());
    QVERIFY(QFile::exists(m_dir.path()));
}

void tst_FileUtils::forceDeleteFileFailsForAMissingFile()
{
    QVERIFY_THROWS_EXCEPTION(Failure,
                             Main::ForceDeleteFile(m_dir.filePath(QStringLiteral("missing.txt"))));
    const QString readOnly = m_dir.filePath(QStringLiteral("forced.txt"));
    TestFiles::write(readOnly, "x");
    QVERIFY(QFile::setPermissions(readOnly, QFileDevice::ReadOwner));
    Main::ForceDeleteFile(readOnly);
    QVERIFY(!QFile::exists(readOnly));
}

QTEST_MAIN(tst_FileUtils)
#include "tst_file_utils.moc"
