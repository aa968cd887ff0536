/*
 * Works out how many more bytes the process can take on Linux and refuses work that needs more.
 * Readings from /proc, the control group and the address-space limit each give a byte count, or -1
 * for unknown, and availableBytes keeps the smallest known one. ensureRoomFor compares a need with
 * that figure and throws when it falls short. A function set through SetAvailableMemory takes the
 * place of all the readings.
 */
#include "platform/memory_budget.h"

#include "platform/long_operation.h"

#include <QFile>

#include <algorithm>

#include <sys/resource.h>

namespace MemoryBudget {

namespace {

std::function<qint64()> & override()
{
    static std::function<qint64()> available;
    return available;
}

// A "Name:   value kB" entry of /proc/meminfo, in bytes, or -1.
qint64 memInfo(const QByteArray &name)
{
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // The colon keeps a name from matching a longer one that starts with it. "MemAvailable:
        // 8000 kB" gives 8000 * 1024 = 8192000 bytes.
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

qint64 readNumber(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const qint64 value = file.readAll().trimmed().toLongLong(&ok);
    return ok ? value : -1;
}

// What the control group of the process may still use ("max" reads as unknown).
qint64 controlGroupRoom()
{
    QFile groups(QStringLiteral("/proc/self/cgroup"));
    if (!groups.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : groups.readAll().split('\n')) {
        // The entry of the unified hierarchy starts with "0::", and the path after it lies under
        // /sys/fs/cgroup.
        if (!line.startsWith("0::"))
            continue;
        const QString folder
            = QStringLiteral("/sys/fs/cgroup") + QString::fromUtf8(line.mid(3).trimmed());
        const qint64 limit = readNumber(folder + QStringLiteral("/memory.max"));
        const qint64 used = readNumber(folder + QStringLiteral("/memory.current"));
        // Use can exceed a limit that was lowered later; a negative room would then read as
        // unknown.
        if (limit > 0 && used >= 0)
            return std::max<qint64>(0, limit - used);
    }
    return -1;
}

qint64 addressSpaceRoom()
{
    rlimit limit {};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return -1;
    QFile status(QStringLiteral("/proc/self/status"));
    qint64 used = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmSize:"))
                used = line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
    }
    return std::max<qint64>(0, qint64(limit.rlim_cur) - used);
}

} // namespace

qint64 availableBytes()
{
    if (override())
        return override()();
    // Readings of 8 GB, -1 and 2 GB give 2 GB: the first known one replaces this -1.
    qint64 least = -1;
    for (const qint64 room : {memInfo("MemAvailable"), controlGroupRoom(), addressSpaceRoom()}) {
        if (room >= 0)
            least = least < 0 ? room : std::min(least, room);
    }
    return least;
}

void SetAvailableMemory(std::function<qint64()> available) { override() = std::move(available); }

void ensureRoomFor(qint64 needed, const QString &what)
{
    const qint64 available = availableBytes();
    if (available < 0 || needed <= available)
        return;
    // Adding half a megabyte (1 << 19) before the shift rounds to the nearest: 1572864 bytes, 1.5
    // MB, show as 2.
    const auto megabytes = [](qint64 bytes) { return QString::number((bytes + (1 << 19)) >> 20); };
    // Must come before the throw: the operation's destructor calls its restores only when it is
    // marked.
    if (LongOperation *operation = LongOperation::current())
        operation->markStopping();
    throw Refusal(QStringLiteral("%1 is too large to hold in this machine's memory: it needs "
                                 "about %2 MB, and %3 MB are free.")
                      .arg(what, megabytes(needed), megabytes(available)));
}

} // namespace MemoryBudget
