#include "loading/streamed_documents.h"

#include "loading/page_text_folder.h"
#include "platform/failure.h"
#include "platform/file_names.h"

#include "platform/local_pages.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <iterator>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace StreamedDocuments {

namespace {

bool isDescriptorName(const QString &name)
{
    static const QRegularExpression pattern(
        QStringLiteral("^/(dev/stdin|dev/fd/[0-9]+|proc/self/fd/[0-9]+)$"));
    return pattern.match(name).hasMatch();
}

bool isNullDevice(const QString &name)
{
    const std::optional<struct stat> info = FileNames::status(name);
    struct stat null
    {
    };
    return info && S_ISCHR(info->st_mode) && ::stat("/dev/null", &null) == 0
        && info->st_rdev == null.st_rdev;
}

QString sizeText(qint64 bytes)
{
    if (bytes % (qint64(1) << 20) == 0)
        return QStringLiteral("%1 MB").arg(bytes >> 20);
    return QStringLiteral("%1 bytes").arg(bytes);
}

QByteArray readStream(const QString &name)
{
    if (name == QLatin1String("-"))
        return ReadWhole(STDIN_FILENO);
    const int descriptor
        = ::open(FileNames::encode(name).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        throw Failure(QStringLiteral("cannot be read: %1").arg(qt_error_string(errno)));
    try {
        QByteArray bytes = ReadWhole(descriptor);
        ::close(descriptor);
        return bytes;
    } catch (...) {
        ::close(descriptor);
        throw;
    }
}

// A pipe gives its bytes once: a name given twice in a run is the same document both times.
const QByteArray &contents(const QString &name)
{
    static QHash<QString, QByteArray> read;
    const QString key = IsStandardInput(name) ? QStringLiteral("-") : name;
    const auto found = read.constFind(key);
    if (found != read.cend())
        return *found;
    return *read.insert(key, readStream(key));
}

// The copies' folders are named for the run that made them; whether a run still holds one is
// told by its lock, not by its name.
constexpr char kCopyPrefix[] = "stream-";
constexpr char kCopyName[] = "/document.html";

// The copies that a signal's handler removes: plain memory, read without a lock or an
// allocation. More copies than slots at once are left to the next start.
struct CopySlot
{
    enum State : int { Free, Filling, Held };
    std::atomic<int> state {Free};
    char file[PATH_MAX];
    char folder[PATH_MAX];
};
CopySlot g_copies[16];
static_assert(std::atomic<int>::is_always_lock_free);

void removeHeldCopies()
{
    for (CopySlot &slot : g_copies) {
        if (slot.state.load(std::memory_order_acquire) != CopySlot::Held)
            continue;
        ::unlink(slot.file);
        ::rmdir(slot.folder);
    }
}

void endOnSignal(int signal)
{
    const int saved = errno;
    removeHeldCopies();
    // The signal's own course, now that nothing is left behind: it is delivered again once this
    // handler returns.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    errno = saved;
}

// The signals that end a run when nothing else handles them.
void catchEndingSignals()
{
    static bool caught = false;
    if (caught)
        return;
    caught = true;
    const int ending[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
    for (const int signal : ending) {
        struct sigaction current
        {
        };
        // A signal that is ignored, or handled already, keeps what it has.
        if (::sigaction(signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0
            || current.sa_handler != SIG_DFL)
            continue;
        struct sigaction action
        {
        };
        action.sa_handler = endOnSignal;
        sigemptyset(&action.sa_mask);
        for (const int other : ending)
            sigaddset(&action.sa_mask, other);
        action.sa_flags = SA_RESTART;
        ::sigaction(signal, &action, nullptr);
    }
}

int holdSlot(const QByteArray &file, const QByteArray &folder)
{
    if (file.size() >= PATH_MAX)
        return -1;
    for (int i = 0; i < int(std::size(g_copies)); ++i) {
        CopySlot &slot = g_copies[i];
        int expected = CopySlot::Free;
        if (!slot.state.compare_exchange_strong(expected, CopySlot::Filling))
            continue;
        std::memcpy(slot.file, file.constData(), std::size_t(file.size()) + 1);
        std::memcpy(slot.folder, folder.constData(), std::size_t(folder.size()) + 1);
        slot.state.store(CopySlot::Held, std::memory_order_release);
        return i;
    }
    return -1;
}

int flockWaiting(int descriptor, int operation)
{
    int result = 0;
    do
        result = ::flock(descriptor, operation);
    while (result != 0 && errno == EINTR);
    return result;
}

// A folder opened to be locked; never one behind a link.
int openFolder(const QString &folder)
{
    return ::open(FileNames::encode(folder).constData(),
                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Removes the copies' folders in `place` that no run holds; the caller holds the place's lock.
void clearStale(const QString &place)
{
    const QStringList names = QDir(place).entryList(
        {QString::fromLatin1(kCopyPrefix) + QLatin1Char('*')}, QDir::Dirs | QDir::NoSymLinks);
    for (const QString &name : names) {
        const QString folder = place + QLatin1Char('/') + name;
        const int descriptor = openFolder(folder);
        if (descriptor < 0)
            continue;
        // Taken at once only when no run holds it: its run has ended.
        if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
            QDir(folder).removeRecursively();
        ::close(descriptor);
    }
}

// The private folder, open and locked: copies are made and cleared under this lock only, so that
// no run takes another's copy for one left behind before its maker has locked it.
class PlaceLock
{
public:
    explicit PlaceLock(const QString &place)
        : m_descriptor(openFolder(place))
    {
        if (m_descriptor >= 0 && flockWaiting(m_descriptor, LOCK_EX) != 0) {
            ::close(m_descriptor);
            m_descriptor = -1;
        }
    }
    ~PlaceLock()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    PlaceLock(const PlaceLock &) = delete;
    PlaceLock &operator=(const PlaceLock &) = delete;

    bool isHeld() const { return m_descriptor >= 0; }

private:
    int m_descriptor;
};

Failure copyFailure(const QString &reason)
{
    return Failure(QStringLiteral("cannot be kept for the engine to read: %1").arg(reason));
}

} // namespace

bool IsStream(const QString &name)
{
    return name == QLatin1String("-") || isDescriptorName(name) || isNullDevice(name);
}

bool IsStandardInput(const QString &name)
{
    return name == QLatin1String("-") || name == QLatin1String("/dev/stdin")
        || name == QLatin1String("/dev/fd/0") || name == QLatin1String("/proc/self/fd/0");
}

QByteArray ReadWhole(int descriptor, qint64 limit)
{
    constexpr qsizetype kBlock = qsizetype(1) << 16;
    QByteArray bytes;
    for (;;) {
        const qsizetype used = bytes.size();
        bytes.resize(used + kBlock);
        const ssize_t got = ::read(descriptor, bytes.data() + used, std::size_t(kBlock));
        const int error = errno;
        bytes.resize(used + std::max<qsizetype>(got, 0));
        if (got < 0 && error == EINTR)
            continue;
        if (got < 0)
            throw Failure(QStringLiteral("cannot be read: %1").arg(qt_error_string(error)));
        if (bytes.size() > limit)
            throw Failure(QStringLiteral("is longer than %1, the most that is read from standard "
                                         "input or a pipe")
                              .arg(sizeText(limit)));
        if (got == 0)
            return bytes;
    }
}

LocalCopy::LocalCopy(const QString &name)
    : m_bytes(contents(name))
{
    const QString place = HTML::PrivatePageTextFolder();
    LocalPages::addPrivatePlace(place);
    catchEndingSignals();
    {
        const PlaceLock lock(place);
        if (!lock.isHeld())
            throw copyFailure(qt_error_string(errno));
        clearStale(place);
        QByteArray folder = FileNames::encode(place) + '/' + kCopyPrefix
            + QByteArray::number(::getpid()) + "-XXXXXX";
        if (!::mkdtemp(folder.data()))
            throw copyFailure(qt_error_string(errno));
        m_folder = FileNames::decode(folder);
        m_hold = openFolder(m_folder);
        if (m_hold < 0 || ::flock(m_hold, LOCK_EX | LOCK_NB) != 0) {
            const QString reason = qt_error_string(errno);
            release();
            throw copyFailure(reason);
        }
    }
    m_path = m_folder + QLatin1String(kCopyName);
    m_slot = holdSlot(FileNames::encode(m_path), FileNames::encode(m_folder));
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        || file.write(m_bytes) != m_bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.close();
        release();
        throw copyFailure(reason);
    }
}

LocalCopy::~LocalCopy() { release(); }

void LocalCopy::release()
{
    if (m_slot >= 0)
        g_copies[m_slot].state.store(CopySlot::Free, std::memory_order_release);
    m_slot = -1;
    if (!m_folder.isEmpty())
        QDir(m_folder).removeRecursively();
    m_folder.clear();
    // Unlocked once it is gone: no other run finds it in between.
    if (m_hold >= 0)
        ::close(m_hold);
    m_hold = -1;
}

void ClearStaleCopies()
{
    const QString place = HTML::ExistingPrivatePageTextFolder();
    if (place.isEmpty())
        return;
    const PlaceLock lock(place);
    if (lock.isHeld())
        clearStale(place);
}

void RemoveCopies()
{
    removeHeldCopies();
    for (CopySlot &slot : g_copies)
        slot.state.store(CopySlot::Free, std::memory_order_release);
}

} // namespace StreamedDocuments
