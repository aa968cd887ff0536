#include "loading/page_text_folder.h"

#include "platform/failure.h"
#include "platform/runtime.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace HTML {

namespace {

Failure folderFailure(const QString &folder, const QString &reason)
{
    return Failure(QStringLiteral("Cannot use the folder %1 for the page text file: %2")
                       .arg(QDir::toNativeSeparators(folder), reason),
                   kPathFileAccessError);
}

} // namespace

QString PrivatePageTextFolder()
{
    const QString runtime = Runtime::Environ(QStringLiteral("XDG_RUNTIME_DIR"));
    const QString folder = QDir::isAbsolutePath(runtime)
        ? QDir::cleanPath(runtime + QStringLiteral("/vantorel"))
        : QDir::cleanPath(QDir::tempPath() + QStringLiteral("/vantorel-")
                          + QString::number(::geteuid()));
    const QByteArray name = QFile::encodeName(folder);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        throw folderFailure(folder, qt_error_string(errno));
    // Whatever holds the name now, made here a moment ago or found there, must be this account's
    // own folder: a link or a folder that others may change could be swapped under the file.
    struct stat info
    {
    };
    if (::lstat(name.constData(), &info) != 0)
        throw folderFailure(folder, qt_error_string(errno));
    if (!S_ISDIR(info.st_mode))
        throw folderFailure(folder, QStringLiteral("it is not a folder"));
    if (info.st_uid != ::geteuid())
        throw folderFailure(folder, QStringLiteral("it belongs to another account"));
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        throw folderFailure(folder, QStringLiteral("other accounts may write to it"));
    return folder;
}

} // namespace HTML
