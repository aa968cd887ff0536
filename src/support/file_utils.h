#pragma once

#include <QString>

// The file utilities of module Main. None of them ever shows a report.
namespace Main {

// True when the path names an existing file; any failure of the test counts as false.
bool FileExists(const QString &path);
// Yields once, then deletes the file, falling back to a forced deletion; never fails.
void DeleteFileQuietly(const QString &path);
// Deletes the file even when it is marked read-only; throws Failure when it cannot.
void ForceDeleteFile(const QString &path);
// The path with every pair of back-slashes made one, and a leading run of back-slashes (a
// network path) made exactly two.
QString NormaliseBackslashes(const QString &path);

} // namespace Main
