/*
 * Checks which folder HTML::PageTextFilePath() picks for temp.txt and which folders it refuses.
 * init() gives every data row a new scratch folder, and the tests then point the environment
 * variables into it before calling the function in this same process. One test compares the
 * returned path and the folder's mode, the other plants something at the folder's name and expects
 * a Failure that leaves it as it was. Environment and umask belong to the whole process, so they
 * are put back before the next row runs.
 */
#include "loading/page_to_text.h"
#include "platform/failure.h"
#include "testkit/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets or unsets environment variables for the owner's lifetime, then puts them back.
class EnvironmentOverride
{
public:
    // A null value unsets the variable, while an empty one sets it to nothing; the "empty TEMP"
    // row depends on that difference.
    void set(const char *name, const QString &value)
    {
        // Must come before the change, or the override itself would be saved as the old value.
        keep(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value));
    }
    // Puts values back in the order they were saved, which relies on each name being set once per
    // object.
    ~EnvironmentOverride()
    {
        for (const Saved &saved : m_saved) {
            if (saved.wasSet)
                qputenv(saved.name, saved.value);
            else
                qunsetenv(saved.name);
        }
    }

private:
    struct Saved
    {
        // The pointer is kept, not the characters, so callers pass string literals.
        const char *name;
        // Needed because qgetenv() gives an empty array both for an unset variable and for an
        // empty one.
        bool wasSet;
        QByteArray value;
    };
    void keep(const char *name)
    {
        m_saved.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
    }
    std::vector<Saved> m_saved;
};

// Gives type and permission bits together. lstat() reports a link as itself rather than its
// target, and 0 stands for a path that cannot be examined.
mode_t modeOf(const QString &path)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode;
}

} // namespace

class tst_PageTextFolder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void folderOfThePageTextFile_data();
    void folderOfThePageTextFile();
    void takenFolderIsRefused_data();
    void takenFolderIsRefused();

private:
    QString scratch(const QString &name) const { return m_dir->filePath(name); }
    // Replaced before each row, which deletes the previous row's folder and all it holds.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_PageTextFolder::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(scratch(QStringLiteral("temp"))));
    QVERIFY(QDir().mkpath(scratch(QStringLiteral("run"))));
    QVERIFY(QDir().mkpath(scratch(QStringLiteral("tmp"))));
    // The shared name that another account left in the system's temporary folder.
    TestFiles::write(scratch(QStringLiteral("tmp/temp.txt")), "another account's text\r\n");
}

// Runs before init() makes the row's folder, so the rows hold bare names and the test adds the
// scratch path.
void tst_PageTextFolder::folderOfThePageTextFile_data()
{
    // Variables as names under the scratch folder; a null one is unset.
    QTest::addColumn<QString>("temp");
    QTest::addColumn<QString>("runtime");
    QTest::addColumn<QString>("expected"); // the folder, under the scratch folder
    QTest::addColumn<bool>("made"); // made by the call, for this account alone

    const QString own = QStringLiteral("tmp/vantorel-%1").arg(::geteuid());
    // The runtime folder is set as well, so this row also shows that TEMP comes first.
    QTest::newRow("TEMP set keeps its folder") << "temp"
                                               << "run"
                                               << "temp" << false;
    QTest::newRow("runtime folder without TEMP") << QString() << "run"
                                                 << "run/vantorel" << true;
    QTest::newRow("system temporary folder without either")
        << QString() << QString() << own << true;
    QTest::newRow("relative runtime folder is not used") << QString() << "relative" << own << true;
    QTest::newRow("empty TEMP counts as unset") << "" << QString() << own << true;
}

void tst_PageTextFolder::folderOfThePageTextFile()
{
    QFETCH(QString, temp);
    QFETCH(QString, runtime);
    QFETCH(QString, expected);
    QFETCH(bool, made);

    EnvironmentOverride environment;
    // An empty name passes unchanged, because scratch() would turn it into the path of a real
    // folder.
    environment.set("TEMP", temp.isEmpty() ? temp : scratch(temp));
    environment.set("XDG_RUNTIME_DIR",
                    runtime == QLatin1String("relative") ? runtime
                        : runtime.isNull()               ? runtime
                                                         : scratch(runtime));
    environment.set("TMPDIR", scratch(QStringLiteral("tmp")));
    // With nothing masked, a mode of 0700 can only come from the call itself; under a umask of 077
    // a folder asked for with 0777 would look the same.
    const mode_t previousMask = ::umask(0);

    QString first;
    QString second;
    try {
        first = HTML::PageTextFilePath();
        // A folder found from an earlier run is taken as it is.
        second = HTML::PageTextFilePath();
    } catch (const Failure &failure) {
        ::umask(previousMask);
        QFAIL(qPrintable(failure.description()));
    }
    ::umask(previousMask);

    const QString folder = QFileInfo(scratch(expected)).absoluteFilePath();
    QCOMPARE(first, folder + QStringLiteral("/temp.txt"));
    QCOMPARE(second, first);
    if (made)
        QCOMPARE(modeOf(folder), mode_t(S_IFDIR | 0700));
    // The runtime folder may gain a subfolder only in rows that name it; elsewhere one would mean
    // the wrong base was used.
    QVERIFY(!QFileInfo::exists(scratch(QStringLiteral("run/vantorel")))
            || runtime == QLatin1String("run"));
    // Nothing of another account's is touched.
    QCOMPARE(TestFiles::read(scratch(QStringLiteral("tmp/temp.txt"))),
             QByteArray("another account's text\r\n"));
}

void tst_PageTextFolder::takenFolderIsRefused_data()
{
    // One of the words file, link or other, or else an octal mode for a folder.
    QTest::addColumn<QString>("taken"); // what holds the folder's name
    QTest::addColumn<QString>("reason");

    QTest::newRow("file") << "file"
                          << "it is not a folder";
    QTest::newRow("link to a folder of its own") << "link"
                                                 << "it is not a folder";
    QTest::newRow("folder anyone may write to") << "0777"
                                                << "other accounts may write to it";
    QTest::newRow("folder its group may write to") << "0770"
                                                   << "other accounts may write to it";
    QTest::newRow("folder of another account") << "other"
                                               << "it belongs to another account";
}

void tst_PageTextFolder::takenFolderIsRefused()
{
    QFETCH(QString, taken);
    QFETCH(QString, reason);

    EnvironmentOverride environment;
    environment.set("TEMP", QString());
    environment.set("XDG_RUNTIME_DIR", scratch(QStringLiteral("run")));
    const QString folder = QFileInfo(scratch(QStringLiteral("run/vantorel"))).absoluteFilePath();
    const QString elsewhere = scratch(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    if (taken == QLatin1String("file")) {
        TestFiles::write(folder, "a file");
    } else if (taken == QLatin1String("link")) {
        QVERIFY(QFile::link(elsewhere, folder));
    } else {
        QVERIFY(QDir().mkpath(folder));
        // "0770" is read in base 8. The "other" row gets 0700, so ownership is the one ground left
        // for refusing it.
        const mode_t mode = taken == QLatin1String("other") ? 0700 : taken.toUInt(nullptr, 8);
        // Set separately because the mode of a folder made by mkpath() depends on the umask.
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode), 0);
        if (taken == QLatin1String("other")) {
            if (::geteuid() != 0)
                QSKIP("Giving a folder to another account needs the superuser");
            // The effective id is 0 at this point, so the new owner is a different account.
            QCOMPARE(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
        }
    }
    const mode_t before = modeOf(folder);

    try {
        const QString path = HTML::PageTextFilePath();
        QFAIL(qPrintable(QStringLiteral("the page text file was put at ") + path));
    } catch (const Failure &failure) {
        QCOMPARE(failure.description(),
                 QStringLiteral("Cannot use the folder %1 for the page text file: %2")
                     .arg(folder, reason));
    }
    // A refused folder must not be repaired, for instance by tightening its mode.
    QCOMPARE(modeOf(folder), before);
    // A temp.txt here would mean that the link had been followed.
    QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    if (taken == QLatin1String("file"))
        QCOMPARE(TestFiles::read(folder), QByteArray("a file"));
}

QTEST_MAIN(tst_PageTextFolder)
#include "tst_page_text_folder.moc"
