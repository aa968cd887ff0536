#pragma once

#include <QByteArray>
#include <QString>

// Documents that come as a stream rather than as a file the engine can open: standard input
// ("-"), a descriptor that the caller passed (/dev/stdin, /dev/fd/N, as a shell's process
// substitution gives), and the null device. Each is read whole into memory, once a run, and is
// handed to the engine as a private file, so that the engine never waits on a pipe.
namespace StreamedDocuments {

// The most that is read from one stream; the bytes are held in memory for the run.
inline constexpr qint64 kLargestStream = qint64(1) << 30;

// Whether the name is read as a stream: "-", /dev/stdin, /dev/fd/N, /proc/self/fd/N, or any name
// that leads to the null device. A named pipe in a folder is not: nothing may ever write to it.
bool IsStream(const QString &name);
// Whether the name is standard input: "-", /dev/stdin, /dev/fd/0 or /proc/self/fd/0.
bool IsStandardInput(const QString &name);

// Reads the descriptor to its end. Throws Failure, with the rest of a sentence that starts with
// the document's name, when it cannot be read or holds more than `limit` bytes.
QByteArray ReadWhole(int descriptor, qint64 limit = kLargestStream);

// A stream's bytes in a private file, the whole time the engine may read it: a file of its own
// in a new folder of the account's private folder, so that the page finds nothing beside it (and
// reads nothing but itself: see LocalPages::addPrivatePlace). The folder goes when the copy does,
// and with the run however it ends: on SIGTERM, SIGINT, SIGHUP and SIGQUIT the copies are removed
// before the signal takes its course, and the folders of a run that could not remove them (one
// killed with SIGKILL) are removed at the next start (ClearStaleCopies).
class LocalCopy
{
public:
    // Reads the stream, or takes the bytes read for the same name before. Throws Failure as
    // ReadWhole does, and when the private file cannot be written.
    explicit LocalCopy(const QString &name);
    ~LocalCopy();
    LocalCopy(const LocalCopy &) = delete;
    LocalCopy &operator=(const LocalCopy &) = delete;

    // The local file to open in place of the stream.
    const QString &path() const { return m_path; }
    const QByteArray &bytes() const { return m_bytes; }

private:
    // Removes the copy and its folder.
    void release();

    QByteArray m_bytes;
    QString m_folder;
    QString m_path;
    // The folder, open and locked while the copy lives: the lock tells other runs that it is in
    // use, and goes with the process however it ends.
    int m_hold = -1;
    int m_slot = -1;
};

// Removes the copies' folders that no run holds any more; those of runs still going stay. Makes
// nothing: does nothing when the private folder does not exist.
void ClearStaleCopies();

// Removes the copies of this run now, for an end that leaves no time for their owners.
void RemoveCopies();

} // namespace StreamedDocuments
