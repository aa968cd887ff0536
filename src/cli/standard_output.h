#pragma once

#include <QByteArrayView>
#include <QString>

// Standard output as a careful command writes it: every write is checked and goes out at once,
// so that a reader on a pipe sees each result when it is ready and a run that is ended keeps
// what it finished. A reader that went away (a closed pipe) ends the output quietly; any other
// failure (a full disk, a closed descriptor) is told once and turns the exit status into
// trouble.
namespace Cli {

// Gives standard input, output and error, when the program was started with one of them closed,
// a stand-in on which every read or write fails as on the closed one. Otherwise the next file
// that the program or the engine opens would take the closed number, and output meant for the
// terminal would go into it. Runs first, before anything opens a file.
void KeepStandardStreams();

class StandardOutput
{
public:
    enum class State {
        Open,
        ReaderGone, // the pipe's reader closed it: nothing more is wanted
        Failed, // the reason is in failure()
    };

    // From here on a write to a pipe whose reader went away fails with EPIPE, where it would
    // end the program.
    StandardOutput();
    StandardOutput(const StandardOutput &) = delete;
    StandardOutput &operator=(const StandardOutput &) = delete;

    // Writes all the bytes; false, and nothing more is written, once the output is no longer
    // open.
    bool write(QByteArrayView bytes);
    State state() const { return m_state; }
    const QString &failure() const { return m_failure; }

    // Closes standard output, where a file system may still report a failed write, and gives
    // the exit status: `status` as it is, or trouble after telling on standard error, once,
    // "vantorel: standard output: <reason>".
    int finish(int status);

private:
    void fail(int error);

    State m_state = State::Open;
    QString m_failure;
};

} // namespace Cli
