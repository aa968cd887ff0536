#pragma once

#include <QString>

// Sequential text file output: a file opened for output, written in one print and closed.
namespace TextFileOutput {

// Replaces the whole file with the text followed by a carriage return and line feed, as one print
// writes it. The text is written as UTF-8 without a byte-order mark: there is no 8-bit code page
// that holds every character a page can show, and a lost character would be lost data.
// The new content is written beside the file and renamed over it only when complete, so a write
// that fails part way leaves the old file whole. Throws Failure with the system's description.
void PrintWholeFile(const QString &path, const QString &text);

} // namespace TextFileOutput
