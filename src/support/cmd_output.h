#pragma once

#include <QString>

// Running a command line and capturing what it writes.
namespace CmdOutput {

// The result when the command's program cannot be started.
inline constexpr const char *kFailedToCreateProcess
    = "Failed to create process, check the path of the command line.";

// Runs the command line as a child with no window and standard input from the null device, joins
// the chosen streams into one pipe and reads it to its end, yielding to the event loop before
// every read. Returns everything the child (and anything it started) wrote, in the order written;
// kFailedToCreateProcess when the program cannot be started; "" when no pipe can be made.
//
// The command line is split into words the way a shell would split plain words and double-quoted
// strings, but no shell ever sees it. It is written back after the start attempt. Throws Failure
// with kInvalidProcedureCall when neither stream is chosen. On Linux there is no separate console
// code page: with or without fromOem the bytes are decoded in the locale's encoding.
QString CaptureCommandOutput(QString &commandLine, bool captureOutput, bool captureErrors,
                             bool fromOem);

} // namespace CmdOutput
