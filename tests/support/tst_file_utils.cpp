/*
 * Checks the path and deletion helpers on real files in temporary folders. The path helper is
 * driven by a table of back-slash runs, each with its expected result. The deletion helpers are
 * tested as a pair: both remove read-only files, but a missing file makes ForceDeleteFile throw
 * while DeleteFileQuietly lets it pass. A last group puts symbolic links in the file's place and
 * confirms that only the link goes, with its target's content and permissions kept.
 */
#include "platform/failure.h"
#include "support/file_utils.h"
#include "testkit/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class tst_FileUtils : public QObject
{
    Q_OBJECT

private slots:
    void normaliseBackslashes_data();
    void normaliseBackslashes();
    void fileExists();
    void deleteFileQuietly();
    void forceDeleteFileFailsForAMissingFile();
    void forcedDeletionNeverFollowsALink_data();
    void forcedDeletionNeverFollowsALink();

private:
    QTemporaryDir m_dir;
};

void tst_FileUtils::normaliseBackslashes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    // The raw strings show back-slashes exactly as they are counted. Away from the start, a pair
    // becomes one.
    QTest::newRow("drive root joined") << R"(C:\\page.htm)"
                                       << R"(C:\page.htm)";
    QTest::newRow("ordinary path unchanged") << R"(C:\web\page.htm)"
                                             << R"(C:\web\page.htm)";
    QTest::newRow("network path kept") << R"(\\server\share\a.htm)"
                                       << R"(\\server\share\a.htm)";
    // A run at the start follows its own rule and comes out as exactly two, whether it had one,
    // two, three, four or five, so that a network path keeps its prefix.
    QTest::newRow("three leading") << R"(\\\server\a)"
                                   << R"(\\server\a)";
    QTest::newRow("four leading") << R"(\\\\server\a)"
                                  << R"(\\server\a)";
    // Even a single leading back-slash is doubled, which turns a path relative to the drive root
    // into a network path; callers must expect this.
    QTest::newRow("one leading") << R"(\server\a)"
                                 << R"(\\server\a)";
    // Pairs are halved and an odd one left over stays: three are a pair and a single, giving two.
    // Four are two pairs, which also give two.
    QTest::newRow("run of three inside") << R"(a\\\b)"
                                         << R"(a\\b)";
    QTest::newRow("run of four inside") << R"(a\\\\b)"
                                        << R"(a\\b)";
    QTest::newRow("no back-slash") << "/home/user/page.htm"
                                   << "/home/user/page.htm";
    QTest::newRow("empty") << ""
                           << "";
    // With nothing else in the string, the whole run counts as leading, so five become two and not
    // three.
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
    // A folder exists on disk but does not count as a file.
    QVERIFY(!Main::FileExists(m_dir.path()));
    // The length of 4 is given because the text starts with a null character, which would
    // otherwise end it at once. A name holding a null cannot exist, and the answer must be false.
    QVERIFY(!Main::FileExists(QString::fromUtf8("\0bad", 4)));
}

void tst_FileUtils::deleteFileQuietly()
{
    const QString plain = m_dir.filePath(QStringLiteral("plain.txt"));
    const QString readOnly = m_dir.filePath(QStringLiteral("read-only.txt"));
    TestFiles::write(plain, "x");
    TestFiles::write(readOnly, "x");
    // The owner keeps only read permission, so this covers deletion of a write-protected file
    // beside the plain one.
    QVERIFY(QFile::setPermissions(readOnly, QFileDevice::ReadOwner));

    Main::DeleteFileQuietly(plain);
    Main::DeleteFileQuietly(readOnly);
    QVERIFY(!QFile::exists(plain));
    QVERIFY(!QFile::exists(readOnly));
    // Neither a missing file nor a folder is an error.
    Main::DeleteFileQuietly(m_dir.filePath(QStringLiteral("missing.txt")));
    // The folder must survive: the quiet version ignores what it cannot delete as a file.
    Main::DeleteFileQuietly(m_dir.path());
    QVERIFY(QFile::exists(m_dir.path()));
}

void tst_FileUtils::forceDeleteFileFailsForAMissingFile()
{
    // Here the caller is told by a Failure, in contrast to the quiet version, which accepts a
    // missing file without a word.
    QVERIFY_THROWS_EXCEPTION(Failure,
                             Main::ForceDeleteFile(m_dir.filePath(QStringLiteral("missing.txt"))));
    const QString readOnly = m_dir.filePath(QStringLiteral("forced.txt"));
    TestFiles::write(readOnly, "x");
    QVERIFY(QFile::setPermissions(readOnly, QFileDevice::ReadOwner));
    Main::ForceDeleteFile(readOnly);
    QVERIFY(!QFile::exists(readOnly));
}

void tst_FileUtils::forcedDeletionNeverFollowsALink_data()
{
    // What a link planted in the file's place points at; that target must come out untouched.
    QTest::addColumn<QString>("target");
    QTest::newRow("read-only file") << QStringLiteral("file");
    QTest::newRow("read-only folder") << QStringLiteral("folder");
    QTest::newRow("nothing") << QStringLiteral("nothing");
}

void tst_FileUtils::forcedDeletionNeverFollowsALink()
{
    QFETCH(QString, target);
    QTemporaryDir elsewhere;
    const QString targetPath = elsewhere.filePath(QStringLiteral("target"));
    if (target == QLatin1String("file"))
        TestFiles::write(targetPath, "keep me");
    else if (target == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(targetPath));
    // The target is made read-only so that a change of mode becomes visible. A deletion that first
    // made the path writable would follow the link and alter the target. For "nothing" the value
    // is not used.
    const mode_t readOnly = target == QLatin1String("folder") ? 0555 : 0444;
    if (target != QLatin1String("nothing"))
        QVERIFY(::chmod(QFile::encodeName(targetPath).constData(), readOnly) == 0);
    const QString link = m_dir.filePath(QStringLiteral("planted-link"));

    // Both functions meet the same target in turn. Each pass plants a new link, which works only
    // because the pass before removed the old one.
    for (const auto &deletion : {&Main::ForceDeleteFile, &Main::DeleteFileQuietly}) {
        QVERIFY(QFile::link(targetPath, link));
        deletion(link);
        // isSymLink looks at the link itself, so it also notices a dangling one; an existence
        // check would follow the link and report it as gone.
        QVERIFY(!QFileInfo(link).isSymLink());
        if (target == QLatin1String("nothing")) {
            // With a dangling link there is no mode or content to compare, only the rule that
            // deletion must not create the target.
            QVERIFY(!QFileInfo::exists(targetPath));
            continue;
        }
        struct stat info
        {
        };
        QCOMPARE(::stat(QFile::encodeName(targetPath).constData(), &info), 0);
        // The mask removes the file type bits, so a regular file's 0100444 is compared as 0444 and
        // a folder's 040555 as 0555.
        QCOMPARE(info.st_mode & 07777, readOnly);
        if (target == QLatin1String("file"))
            QCOMPARE(TestFiles::read(targetPath), QByteArray("keep me"));
    }
    ::chmod(QFile::encodeName(targetPath).constData(), 0755);
}

QTEST_MAIN(tst_FileUtils)
#include "tst_file_utils.moc"
