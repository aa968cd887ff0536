#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

#include <sys/stat.h>

// File names as the file system holds them: any bytes but '/' and NUL, not always UTF-8. A name
// travels through the program as a QString in which each byte that is not part of valid UTF-8
// stands as the lone surrogate U+DC00 + byte, so that it can be given back to the system
// unchanged. Qt's own conversion would turn such a byte into U+FFFD, and the file would never
// open again.
namespace FileNames {

// The name of the bytes: UTF-8, with each byte that does not belong to valid UTF-8 kept as
// U+DC00 + byte.
QString decode(QByteArrayView bytes);
// The bytes of the name, the kept bytes restored.
QByteArray encode(const QString &name);

// The local path of a file:// address, every percent-encoded byte kept as decode keeps it; a
// host other than the empty one comes first as "//host".
QString fromUrl(const QUrl &url);
// The file:// address of an absolute path, with every byte of the name.
QUrl toUrl(const QString &path);

// The name as people read it: each kept byte as \xHH.
QString readable(const QString &name);

// The name made absolute against the current folder and cleaned of "." and "..", without the
// file system's help, so that a folder whose name is not UTF-8 stays as it is.
QString absolute(const QString &name);

// The name a save dialog's answer stands for: with ".suffix" added when the user typed a name
// without a dot, as Qt's own dialog adds its default suffix. A suffix the user typed is theirs,
// whatever it is. An empty name stays empty.
QString withDefaultSuffix(const QString &name, const QString &suffix);

// What the system tells of the file the name leads to (links followed); nothing when it cannot.
std::optional<struct stat> status(const QString &name);

} // namespace FileNames
