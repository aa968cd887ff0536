#pragma once

#include <QByteArray>
#include <QString>

// Small helpers for tests that work with real files.
namespace TestFiles {

// Writes the bytes to the path, creating folders; fails the test when it cannot.
void write(const QString &path, const QByteArray &bytes);
// The file's bytes, or an empty array when it cannot be read.
QByteArray read(const QString &path);

} // namespace TestFiles
