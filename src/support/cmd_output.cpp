#include "support/cmd_output.h"

#include "platform/failure.h"
#include "platform/runtime.h"

#include <QByteArray>
#include <QList>
#include <QProcess>

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace CmdOutput {

namespace {

constexpr qsizetype kReadSize = 1024;

// One open descriptor, closed on every path out of the capture.
class Descriptor
{
public:
    Descriptor() = default;
    ~Descriptor() { close(); }
    Q_DISABLE_COPY_MOVE(Descriptor)

    int get() const { return m_fd; }
    int *out() { return &m_fd; }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

// The started child, reaped on every path out of the capture. It is declared before the pipe's
// read end so that the read end closes first: a child still writing then gets a broken pipe and
// ends instead of blocking the wait.
class Child
{
public:
    Child() = default;
    ~Child()
    {
        if (m_pid <= 0)
            return;
        while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) { }
    }
    Q_DISABLE_COPY_MOVE(Child)

    pid_t *out() { return &m_pid; }

private:
    pid_t m_pid = -1;
};

// A spawn description (file actions or attributes), destroyed on every path out of the capture.
template<typename Object, int (*init)(Object *), int (*destroy)(Object *)> class SpawnObject
{
public:
    SpawnObject() { m_ok = init(&m_object) == 0; }
    ~SpawnObject()
    {
        if (m_ok)
            destroy(&m_object);
    }
    Q_DISABLE_COPY_MOVE(SpawnObject)

    bool ok() const { return m_ok; }
    Object *get() { return &m_object; }

private:
    Object m_object;
    bool m_ok = false;
};

using SpawnActions = SpawnObject<posix_spawn_file_actions_t, posix_spawn_file_actions_init,
                                 posix_spawn_file_actions_destroy>;
using SpawnAttributes
    = SpawnObject<posix_spawnattr_t, posix_spawnattr_init, posix_spawnattr_destroy>;

// Where the child's standard streams go: the chosen ones to the pipe's write end, standard input
// and the unchosen stream to the null device, so nothing the child writes reaches our terminal.
bool describeStreams(SpawnActions &actions, int writeEnd, bool captureOutput, bool captureErrors)
{
    if (!actions.ok())
        return false;
    posix_spawn_file_actions_t *a = actions.get();
    // Duplicating first keeps the write end reachable even if it happens to be descriptor 0.
    if (captureOutput && posix_spawn_file_actions_adddup2(a, writeEnd, STDOUT_FILENO) != 0)
        return false;
    if (captureErrors && posix_spawn_file_actions_adddup2(a, writeEnd, STDERR_FILENO) != 0)
        return false;
    if (posix_spawn_file_actions_addopen(a, STDIN_FILENO, "/dev/null", O_RDONLY, 0) != 0)
        return false;
    if (!captureOutput
        && posix_spawn_file_actions_addopen(a, STDOUT_FILENO, "/dev/null", O_WRONLY, 0) != 0)
        return false;
    if (!captureErrors
        && posix_spawn_file_actions_addopen(a, STDERR_FILENO, "/dev/null", O_WRONLY, 0) != 0)
        return false;
    return true;
}

// The child starts with no blocked signals and every signal's default action, whatever this
// process changed for itself (a child that ignores SIGPIPE would not end when we stop reading).
bool describeSignals(SpawnAttributes &attributes)
{
    if (!attributes.ok())
        return false;
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    return posix_spawnattr_setsigmask(attributes.get(), &none) == 0
        && posix_spawnattr_setsigdefault(attributes.get(), &all) == 0
        && posix_spawnattr_setflags(attributes.get(),
                                    POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF)
        == 0;
}

} // namespace

QString CaptureCommandOutput(QString &commandLine, bool captureOutput, bool captureErrors,
                             bool fromOem)
{
    Q_UNUSED(fromOem);
    if (!captureOutput && !captureErrors)
        throw Failure(QStringLiteral("Invalid procedure call or argument"), kInvalidProcedureCall);

    // Both ends are closed on exec; the child receives only the copies made onto its streams.
    Child child;
    Descriptor readEnd;
    Descriptor writeEnd;
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return QString();
        *readEnd.out() = ends[0];
        *writeEnd.out() = ends[1];
    }

    // The words of the command line, converted to the system's encoding; the text is written
    // back the same way after the start attempt.
    const QByteArray encoded = commandLine.toLocal8Bit();
    QList<QByteArray> words;
    for (const QString &word : QProcess::splitCommand(QString::fromLocal8Bit(encoded)))
        words.append(word.toLocal8Bit());
    QList<char *> argv;
    for (QByteArray &word : words)
        argv.append(word.data());
    argv.append(nullptr);

    SpawnActions actions;
    SpawnAttributes attributes;
    bool started = false;
    if (!words.isEmpty() && describeStreams(actions, writeEnd.get(), captureOutput, captureErrors)
        && describeSignals(attributes)) {
        started = posix_spawnp(child.out(), argv.first(), actions.get(), attributes.get(),
                               argv.data(), environ)
            == 0;
    }
    commandLine = QString::fromLocal8Bit(encoded);
    if (!started)
        return QString::fromLatin1(kFailedToCreateProcess);

    // From here only the child, and whatever it starts, holds the write end: the pipe ends when
    // the last of them has exited or closed it.
    writeEnd.close();

    QByteArray output;
    char buffer[kReadSize];
    for (;;) {
        Runtime::DoEvents();
        const ssize_t count = ::read(readEnd.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        output.append(buffer, count);
    }
    // Decoded in one piece so that a character split across two reads comes back whole.
    return QString::fromLocal8Bit(output);
}

} // namespace CmdOutput
