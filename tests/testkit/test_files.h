#pragma once

#include <QByteArray>
#include <QString>

// Small helpers for tests that work with real files.
namespace TestFiles {

// Writes the bytes to the path, creating folders; fails the test when it cannot.
void write(const QString &path, const QByteArray &bytes);
// Writes the bytes to a file whose path is given as the system's bytes, which need not be UTF-8
// (the folder must exist); fails the test when it cannot.
void writeAtBytes(const QByteArray &path, const QByteArray &bytes);
// The file's bytes, or an empty array when it cannot be read.
QByteArray read(const QString &path);

} // namespace TestFiles
