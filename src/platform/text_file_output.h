#pragma once

#include <QString>

#include <functional>

class QIODevice;

// Sequential text file output: a file opened for output, written in one print and closed.
namespace TextFileOutput {

// Replaces the whole file with the text followed by a carriage return and line feed, as one print
// writes it. The text is written as UTF-8 without a byte-order mark: there is no 8-bit code page
// that holds every character a page can show, and a lost character would be lost data.
// A missing file, or a regular file of this account with no other name, is written beside itself
// and renamed over the old one only when complete, so a write that fails part way leaves the old
// file whole. Anything else (a device, a FIFO, a file with several names or of another account)
// is written through in place, keeping its owner, mode and names; the old content of a regular
// file is checked for room first and put back when the write fails. A symbolic link is followed
// and stays a link. Throws Failure with the system's description.
void PrintWholeFile(const QString &path, const QString &text);
// Replaces the whole file with exactly these bytes, in the same careful way.
void WriteWholeFile(const QString &path, const QByteArray &bytes);
// Replaces the whole file with what `produce` writes to the device it is given, in the same
// careful way: a missing or replaceable file gets the bytes in a new file beside it as they are
// made, renamed over it once complete; anything `produce` throws removes that new file and leaves
// the old one untouched. A file written in place gets the bytes once they are all made.
void WriteWholeFileFrom(const QString &path, const std::function<void(QIODevice &)> &produce);

} // namespace TextFileOutput
