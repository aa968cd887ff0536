#include "platform/text_file_output.h"

#include "platform/failure.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace TextFileOutput {

namespace {

// Old content up to this size is kept in memory to be put back when an in-place write fails.
constexpr qint64 kRestorableSize = 256 * 1024 * 1024;

[[noreturn]] void fail(const QString &path, const QString &reason)
{
    throw Failure::refusal(QStringLiteral("Cannot write %1: %2").arg(path, reason));
}

[[noreturn]] void failWithErrno(const QString &path, int error)
{
    fail(path, qt_error_string(error));
}

// A file that is only replaced by a new one when nothing of it is lost: a missing file, or a
// regular file of this account that no other name shares. Anything else (a device, a FIFO, a
// file with several names, a file of another account) is written through where it is, keeping
// its owner, mode and names. A symbolic link is judged by what it leads to and stays a link.
bool replaceable(const QString &path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return true;
    // A folder goes the atomic way too, which refuses it with its own description.
    if (S_ISDIR(info.st_mode))
        return true;
    return S_ISREG(info.st_mode) && info.st_nlink == 1 && info.st_uid == ::geteuid();
}

// Writes every byte: from the start of a regular file, or down a FIFO or device as they come.
bool writeAll(int descriptor, const QByteArray &bytes, bool fromStart)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = fromStart
            ? ::pwrite(descriptor, bytes.constData() + done, size_t(bytes.size() - done), done)
            : ::write(descriptor, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        done += written;
    }
    return true;
}

bool readAll(int descriptor, qint64 size, QByteArray &bytes)
{
    bytes.resize(size);
    qint64 done = 0;
    while (done < size) {
        const ssize_t got = ::pread(descriptor, bytes.data() + done, size_t(size - done), done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
}

// Room for the new content where the old one stands: what it needs beyond the blocks the file
// holds already.
bool roomFor(int descriptor, const struct stat &info, qint64 size)
{
    struct statvfs volume
    {
    };
    if (::fstatvfs(descriptor, &volume) != 0)
        return true; // the write itself will tell
    const qint64 block = qint64(volume.f_frsize ? volume.f_frsize : volume.f_bsize);
    const qint64 needed = (size + block - 1) / block * block - qint64(info.st_blocks) * 512;
    return needed <= 0 || qint64(volume.f_bavail) * block >= needed;
}

// Writes through the existing file: a device or FIFO gets the bytes, a regular file is rewritten
// and cut to their length. The old content of a regular file is put back when the write fails.
void writeInPlace(const QString &path, const QByteArray &bytes)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info
    {
    };
    if (::stat(name.constData(), &info) != 0)
        failWithErrno(path, errno);
    // A FIFO is opened for writing alone, so that it is refused when no program reads from it
    // rather than holding the window for good.
    const bool fifo = S_ISFIFO(info.st_mode);
    const int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int descriptor = fifo ? -1 : ::open(name.constData(), O_RDWR | flags);
    const bool readable = descriptor >= 0;
    if (descriptor < 0)
        descriptor = ::open(name.constData(), O_WRONLY | flags);
    if (descriptor < 0) {
        if (fifo && errno == ENXIO)
            fail(path, QStringLiteral("no program is reading from this pipe"));
        failWithErrno(path, errno);
    }
    if (::fstat(descriptor, &info) != 0) {
        const int error = errno;
        ::close(descriptor);
        failWithErrno(path, error);
    }
    // Writing waits for a slow reader or device, as a plain write does.
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);

    const bool regular = S_ISREG(info.st_mode);
    QByteArray old;
    bool restorable = false;
    if (regular) {
        if (!roomFor(descriptor, info, bytes.size())) {
            ::close(descriptor);
            failWithErrno(path, ENOSPC);
        }
        restorable
            = readable && info.st_size <= kRestorableSize && readAll(descriptor, info.st_size, old);
    }

    int error = 0;
    if (!writeAll(descriptor, bytes, regular))
        error = errno;
    else if (regular && ::ftruncate(descriptor, bytes.size()) != 0)
        error = errno;
    else if (regular && ::fsync(descriptor) != 0)
        error = errno;
    if (error != 0 && restorable) {
        // The old bytes fit where they stood, so putting them back needs no new room.
        [[maybe_unused]] const bool restored
            = writeAll(descriptor, old, true) && ::ftruncate(descriptor, old.size()) == 0;
    }
    if (::close(descriptor) != 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error != 0)
        failWithErrno(path, error);
}

// Writes the new content beside the file and renames it over the file when complete.
bool writeAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        // No new file may be made beside a file that may itself be written: write it in place.
        if (QFileInfo(path).isFile() && ::access(QFile::encodeName(path).constData(), W_OK) == 0)
            return false;
        fail(path, file.errorString());
    }
    if (file.write(bytes) != bytes.size() || !file.commit())
        fail(path, file.errorString());
    return true;
}

// As writeAtomically, with the content made straight into the new file: a failure or a stop while
// it is made (anything `produce` throws) removes the new file and leaves the old one as it was.
bool produceAtomically(const QString &path, const std::function<void(QIODevice &)> &produce)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (QFileInfo(path).isFile() && ::access(QFile::encodeName(path).constData(), W_OK) == 0)
            return false;
        fail(path, file.errorString());
    }
    produce(file);
    if (!file.commit())
        fail(path, file.errorString());
    return true;
}

} // namespace

void PrintWholeFile(const QString &path, const QString &text)
{
    QByteArray bytes = text.toUtf8();
    bytes.append("\r\n", 2);
    WriteWholeFile(path, bytes);
}

void WriteWholeFile(const QString &path, const QByteArray &bytes)
{
    if (replaceable(path) && writeAtomically(path, bytes))
        return;
    writeInPlace(path, bytes);
}

void WriteWholeFileFrom(const QString &path, const std::function<void(QIODevice &)> &produce)
{
    if (replaceable(path) && produceAtomically(path, produce))
        return;
    // A file written in place gets its content whole, once it is all made.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    produce(buffer);
    writeInPlace(path, buffer.data());
}

} // namespace TextFileOutput
