#include "cli/standard_output.h"

#include "cli/command_line.h"

#include <QByteArray>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace Cli {

void KeepStandardStreams()
{
    for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free number is this one: the lower ones are open or were just filled. Opened
        // for the other direction, it refuses what the stream would do with EBADF. The engine's
        // helper processes inherit it as they would have inherited the stream.
        ::open("/dev/null", descriptor == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    }
}

StandardOutput::StandardOutput()
{
    // A reader that went away is an EPIPE to handle here, not a signal that ends the program.
    std::signal(SIGPIPE, SIG_IGN);
}

bool StandardOutput::write(QByteArrayView bytes)
{
    const char *next = bytes.data();
    qsizetype left = bytes.size();
    while (m_state == State::Open && left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, next, std::size_t(left));
        if (written < 0) {
            if (errno != EINTR)
                fail(errno);
            continue;
        }
        next += written;
        left -= written;
    }
    return m_state == State::Open;
}

void StandardOutput::fail(int error)
{
    if (error == EPIPE) {
        m_state = State::ReaderGone;
        return;
    }
    m_state = State::Failed;
    m_failure = qt_error_string(error);
}

int StandardOutput::finish(int status)
{
    // Standard output gives way to the null device at once, so that no file opened meanwhile
    // takes its number and nothing written at the end goes anywhere; the stream's last close,
    // where a file system may still report a failed write, is checked on a copy.
    const int kept = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
    if (kept >= 0 && ::close(kept) != 0 && errno != EINTR && m_state == State::Open)
        fail(errno);
    if (m_state != State::Failed)
        return status;
    const QByteArray line
        = QStringLiteral("vantorel: standard output: %1\n").arg(m_failure).toUtf8();
    [[maybe_unused]] const ssize_t written
        = ::write(STDERR_FILENO, line.constData(), std::size_t(line.size()));
    return kTrouble;
}

} // namespace Cli
