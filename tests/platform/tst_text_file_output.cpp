/*
 * Saves text through TextFileOutput under a variety of names on disk and then examines the file
 * system with plain system calls, because what matters is the identity of the file as much as its
 * bytes. A case prepares a target in a fresh temporary directory, records its stat data, saves,
 * and compares content, inode, mode, owner and link count. Pipes need a reader at the far end,
 * which a helper thread plays. Two tests force a write error, one through a process limit and one
 * through a full memory file system, and check that the old content survives.
 */
#include "platform/failure.h"
#include "platform/text_file_output.h"
#include "testkit/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The account that owns the files of another user in these tests.
constexpr uid_t kOtherAccount = 65534;

// Returns a zeroed structure when the name cannot be looked up, so a missing file gives inode 0
// and mode 0 rather than leftover stack data. By default it describes the file behind a symbolic
// link.
struct stat statOf(const QString &path, bool followLink = true)
{
    struct stat info
    {
    };
    const QByteArray name = QFile::encodeName(path);
    const int result
        = followLink ? ::stat(name.constData(), &info) : ::lstat(name.constData(), &info);
    if (result != 0)
        info.st_ino = 0;
    return info;
}

// Reads a FIFO to its end on a thread of its own, as another program would. Both ends are open
// before the save starts, and the reader sees the end of the data only once the test lets go of
// its own writing end: a save that replaced the FIFO can never leave the reader waiting.
class FifoReader
{
public:
    // The reading end is opened first on purpose: a non-blocking open for writing fails with ENXIO
    // while a FIFO has no reader. O_NONBLOCK keeps both opens from waiting for each other; it is
    // then cleared on the reading end, as otherwise the first read could return -1 with EAGAIN and
    // end the loop before the save began.
    explicit FifoReader(const QString &path)
        : m_reading(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
        , m_holding(::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC))
    {
        ::fcntl(m_reading, F_SETFL, ::fcntl(m_reading, F_GETFL) & ~O_NONBLOCK);
        // The thread alone touches m_bytes while it runs, so no lock is needed; finish() looks at
        // the bytes after the join. The loop stops at 0, when the last writing end is closed, or
        // at -1, which is also what an invalid descriptor gives.
        m_thread = std::thread([this] {
            char buffer[4096];
            ssize_t got = 0;
            while ((got = ::read(m_reading, buffer, sizeof buffer)) > 0)
                m_bytes.append(buffer, got);
        });
    }
    ~FifoReader() { finish(); }
    bool isValid() const { return m_reading >= 0 && m_holding >= 0; }
    // The order matters: the writing end must be closed before the join, since the thread waits
    // for the end of the data as long as a writer exists. The reading end is closed after the
    // join, when no read can still be using it. Descriptors reset to -1 and the joinable() test
    // make a second call harmless, which happens when the destructor runs after an explicit
    // finish().
    QByteArray finish()
    {
        if (m_holding >= 0)
            ::close(m_holding);
        m_holding = -1;
        if (m_thread.joinable())
            m_thread.join();
        if (m_reading >= 0)
            ::close(m_reading);
        m_reading = -1;
        return m_bytes;
    }

private:
    int m_reading;
    // Keeps one writer on the FIFO, so the reader sees no end of data before the save has opened
    // it.
    int m_holding;
    QByteArray m_bytes;
    std::thread m_thread;
};

} // namespace

class tst_TextFileOutput : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void writesThroughWhatIsThere_data();
    void writesThroughWhatIsThere();
    void fifoWithoutReaderIsRefused();
    void failedInPlaceWriteKeepsTheOldContent();
    void inPlaceWriteWithoutRoomTouchesNothing();
    void producedContentReplacesOnlyWhenComplete_data();
    void producedContentReplacesOnlyWhenComplete();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Qt Test calls this before each test function and again before each data row, so the rows never
// see each other's files. Assigning the new directory destroys the previous QTemporaryDir, which
// removes its contents.
void tst_TextFileOutput::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_TextFileOutput::writesThroughWhatIsThere_data()
{
    // What stands at the saved name. Every case keeps the same file (device, inode, owner, mode,
    // number of names) and, for a link, the link itself.
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing file") << QStringLiteral("missing");
    QTest::newRow("file of its own") << QStringLiteral("own");
    QTest::newRow("file with a second name") << QStringLiteral("hard link");
    QTest::newRow("file of another account") << QStringLiteral("other owner");
    QTest::newRow("link to a file of its own") << QStringLiteral("link to own");
    QTest::newRow("link to a file with a second name") << QStringLiteral("link to hard link");
    QTest::newRow("FIFO with a reader") << QStringLiteral("fifo");
    QTest::newRow("character device") << QStringLiteral("device");
}

void tst_TextFileOutput::writesThroughWhatIsThere()
{
    QFETCH(QString, kind);
    const QString target = path(QStringLiteral("result.txt"));
    // Rows are told apart by the start and end of the kind. "link to hard link" starts with "link"
    // and ends with "hard link", so it gets both a symbolic link and a second name, while "hard
    // link" is saved under the target's own name.
    const QString saved
        = kind.startsWith(QLatin1String("link")) ? path(QStringLiteral("link.txt")) : target;
    // The old content has 38 bytes and the new one 22 (4 ASCII, 8 Greek letters of two bytes each,
    // CR and LF). A write in place that did not shorten the file would leave 16 old bytes at the
    // end.
    const QByteArray old("old content, longer than the new one\r\n");
    const QString text = QStringLiteral("new Ελληνικά");
    const QByteArray expected = text.toUtf8() + "\r\n";

    if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0620), 0);
    } else if (kind == QLatin1String("device")) {
        // The null device's numbers, made here so that the real one is never at stake.
        if (::mknod(QFile::encodeName(target).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("No device node can be made here (needs the right to make device nodes)");
    } else if (kind != QLatin1String("missing")) {
        TestFiles::write(target, old);
        // Mode 0660 is set explicitly, independent of the umask. A replacement created with a
        // common umask such as 022 would come out different and fail the mode comparison below.
        QVERIFY(QFile::setPermissions(target,
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ReadGroup | QFileDevice::WriteGroup));
    }
    if (kind.endsWith(QLatin1String("hard link")))
        QVERIFY(::link(QFile::encodeName(target).constData(),
                       QFile::encodeName(path(QStringLiteral("second name.txt"))).constData())
                == 0);
    if (kind == QLatin1String("other owner")) {
        if (::geteuid() != 0)
            QSKIP("Giving a file to another account needs the superuser");
        QVERIFY(::chown(QFile::encodeName(target).constData(), kOtherAccount, kOtherAccount) == 0);
    }
    // The link text is relative, so it is resolved from the directory that holds the link, which
    // is also where the target lies.
    if (saved != target)
        QVERIFY(QFile::link(QStringLiteral("result.txt"), saved));

    // Taken after the setup is finished, so that the mode, owner and names given above are part of
    // the comparison. For the missing file it is all zeros and is not compared.
    const struct stat before = statOf(target);
    std::unique_ptr<FifoReader> reader;
    if (kind == QLatin1String("fifo")) {
        // The reader must exist before the save, because a FIFO with no reader is refused. If the
        // save fails, the destructor closes the writing end and the thread still ends.
        reader = std::make_unique<FifoReader>(target);
        QVERIFY(reader->isValid());
    }
    try {
        TextFileOutput::PrintWholeFile(saved, text);
    } catch (const Failure &failure) {
        QFAIL(qPrintable(failure.description()));
    }

    const struct stat after = statOf(target);
    // finish() returns once the save has closed its own writing end too. The device keeps nothing
    // to read back, so for it the stat comparison alone counts.
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(reader->finish(), expected);
    } else if (kind != QLatin1String("device")) {
        QCOMPARE(TestFiles::read(saved), expected);
    }
    if (kind.endsWith(QLatin1String("hard link")))
        QCOMPARE(TestFiles::read(path(QStringLiteral("second name.txt"))), expected);
    if (saved != target)
        QVERIFY(QFileInfo(saved).isSymLink());
    // There is no earlier file to compare with; it is enough that a regular file was created.
    if (kind == QLatin1String("missing")) {
        QCOMPARE(S_IFMT & after.st_mode, mode_t(S_IFREG));
        return;
    }
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_uid, before.st_uid);
    // With a second name the count is 2 before and must be 2 after: a new file put under the saved
    // name would have a count of 1.
    QCOMPARE(after.st_nlink, before.st_nlink);
    // A file of its own with no other name may be replaced by a new one.
    if (kind.endsWith(QLatin1String("own")))
        return;
    // Reached by the kinds that must be written in place. "other owner" belongs here, as it ends
    // in "owner" and not in "own". The st_rdev comparison matters for the device, whose numbers
    // live there.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_dev, before.st_dev);
    QCOMPARE(after.st_rdev, before.st_rdev);
    QCOMPARE(after.st_gid, before.st_gid);
}

// Opening a FIFO for writing normally waits until a reader comes, so a plain open would hang here.
// The save has to report the lack of a reader instead, and must leave the FIFO in place rather
// than put a regular file under its name.
void tst_TextFileOutput::fifoWithoutReaderIsRefused()
{
    const QString target = path(QStringLiteral("pipe"));
    QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
    try {
        TextFileOutput::PrintWholeFile(target, QStringLiteral("text"));
        QFAIL("no failure");
    } catch (const Failure &failure) {
        QCOMPARE(
            failure.description(),
            QStringLiteral("Cannot write %1: no program is reading from this pipe").arg(target));
    }
    QVERIFY(QFileInfo(target).exists());
    QCOMPARE(S_IFMT & statOf(target).st_mode, mode_t(S_IFIFO));
}

void tst_TextFileOutput::failedInPlaceWriteKeepsTheOldContent()
{
    // A file with a second name is written in place; a limit on file size makes that write fail
    // part way, as a full disk does.
    const QString target = path(QStringLiteral("result.txt"));
    const QString second = path(QStringLiteral("second name.txt"));
    QByteArray old;
    // Numbered lines differ from one another, so content restored at a wrong offset or from a
    // wrong piece would show in the comparison. The last line is cut to reach exactly 1040 bytes.
    for (int i = 0; old.size() < 1040; ++i)
        old += QByteArray::number(i) + " old line\r\n";
    old.truncate(1040);
    TestFiles::write(target, old);
    QVERIFY(::link(QFile::encodeName(target).constData(), QFile::encodeName(second).constData())
            == 0);

    struct rlimit saved
    {
    };
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, whose default action ends the process. With the signal
    // ignored, the write fails with EFBIG, the error expected below.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // The limit lies between the two sizes: 9000 new characters do not fit in 4096 bytes, but the
    // 1040 old bytes do and can be written back. The hard limit is left alone, so the soft one can
    // be raised again.
    limited.rlim_cur = 4096;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    QString description;
    try {
        TextFileOutput::PrintWholeFile(target, QString(9000, QLatin1Char('n')));
    } catch (const Failure &failure) {
        description = failure.description();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Limit and handler are put back before the first check, because a failed QCOMPARE leaves the
    // function at once and later tests would inherit them.
    std::signal(SIGXFSZ, previousHandler);

    QCOMPARE(description,
             QStringLiteral("Cannot write %1: %2").arg(target, qt_error_string(EFBIG)));
    QCOMPARE(TestFiles::read(target), old);
    QCOMPARE(TestFiles::read(second), old);
    // Hidden files are listed too, so a temporary or backup file with a leading dot would be
    // noticed.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList({QStringLiteral("result.txt"), QStringLiteral("second name.txt")}));
}

void tst_TextFileOutput::inPlaceWriteWithoutRoomTouchesNothing()
{
    // A full disk of its own: a small memory file system, which only the superuser may mount.
    const QString disk = path(QStringLiteral("disk"));
    QVERIFY(QDir().mkpath(disk));
    const QByteArray mountPoint = QFile::encodeName(disk);
    if (::mount("vantorel-test", mountPoint.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                "size=64k,mode=0700")
        != 0)
        QSKIP("No file system can be mounted here (needs the superuser)");
    // Runs on each way out, including a failed check. The directory must be unmounted before the
    // next init() removes it, and MNT_DETACH lets that happen even if something is still open
    // inside.
    const auto unmount = qScopeGuard([&] { ::umount2(mountPoint.constData(), MNT_DETACH); });

    // A file with a second name is written in place.
    const QString target = disk + QStringLiteral("/result.txt");
    const QByteArray old(1040, 'o');
    TestFiles::write(target, old);
    QVERIFY(::link(QFile::encodeName(target).constData(),
                   QFile::encodeName(disk + QStringLiteral("/second name.txt")).constData())
            == 0);
    QFile filler(disk + QStringLiteral("/filler"));
    QVERIFY(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'f');
    // flush() is needed after each block: QFile buffers, so write() alone could report success for
    // data the disk has no room for. The loop ends at the first block that does not fit.
    while (filler.write(block) == block.size() && filler.flush()) { }
    filler.close();
    const struct stat before = statOf(target);

    QString description;
    try {
        TextFileOutput::PrintWholeFile(target, QString(9000, QLatin1Char('n')));
    } catch (const Failure &failure) {
        description = failure.description();
    }

    QCOMPARE(description,
             QStringLiteral("Cannot write %1: %2").arg(target, qt_error_string(ENOSPC)));
    QCOMPARE(TestFiles::read(target), old);
    // Not a byte was written: the file was not even put back.
    const struct stat after = statOf(target);
    // The nanoseconds are compared as well, since a write and its undoing could both fall within
    // the same second.
    QCOMPARE(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    QCOMPARE(after.st_nlink, nlink_t(2));
}

void tst_TextFileOutput::producedContentReplacesOnlyWhenComplete_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("completes");
    QTest::newRow("missing file, complete") << QStringLiteral("missing") << true;
    QTest::newRow("missing file, given up") << QStringLiteral("missing") << false;
    QTest::newRow("file of its own, complete") << QStringLiteral("own") << true;
    QTest::newRow("file of its own, given up") << QStringLiteral("own") << false;
    QTest::newRow("file with a second name, complete") << QStringLiteral("hard link") << true;
    QTest::newRow("file with a second name, given up") << QStringLiteral("hard link") << false;
}

void tst_TextFileOutput::producedContentReplacesOnlyWhenComplete()
{
    // Content made piece by piece, as a report is: the file gets all of it, or keeps what it had
    // when the making gives up part way (a stop), with no new file left beside it.
    QFETCH(QString, kind);
    QFETCH(bool, completes);
    const QString target = path(QStringLiteral("result.html"));
    const QByteArray old("the old content\n");
    QStringList names;
    if (kind != QLatin1String("missing")) {
        TestFiles::write(target, old);
        names.append(QStringLiteral("result.html"));
    }
    if (kind == QLatin1String("hard link")) {
        const QString second = path(QStringLiteral("second.html"));
        QVERIFY(::link(QFile::encodeName(target).constData(),
                       QFile::encodeName(second).constData())
                == 0);
        names.append(QStringLiteral("second.html"));
    }
    // Twenty pieces make 1,400,000 bytes. Giving up at i == 10 comes after eleven pieces, so
    // 770,000 bytes have been handed over and must leave no trace.
    const QByteArray piece(70000, 'x');
    bool gaveUp = false;
    try {
        TextFileOutput::WriteWholeFileFrom(target, [&](QIODevice &device) {
            for (int i = 0; i < 20; ++i) {
                QCOMPARE(device.write(piece), piece.size());
                if (!completes && i == 10)
                    throw std::runtime_error("given up");
            }
        });
    } catch (const std::runtime_error &) {
        // The exception thrown while producing has to come out of WriteWholeFileFrom unchanged in
        // type; if it were swallowed, gaveUp would stay false and the next check would fail.
        gaveUp = true;
    }
    QCOMPARE(gaveUp, !completes);
    // A new name may appear in just one case: nothing was there and the content was completed.
    if (completes && kind == QLatin1String("missing"))
        names.append(QStringLiteral("result.html"));
    names.sort();
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), names);
    if (completes)
        QCOMPARE(TestFiles::read(target), piece.repeated(20));
    else if (kind != QLatin1String("missing"))
        QCOMPARE(TestFiles::read(target), old);
    // Holds for both outcomes: after a completed save the second name shows the new content, after
    // a stop the old one, so the two names still lead to the same data.
    if (kind == QLatin1String("hard link"))
        QCOMPARE(TestFiles::read(path(QStringLiteral("second.html"))), TestFiles::read(target));
}

QTEST_MAIN(tst_TextFileOutput)
#include "tst_text_file_output.moc"
