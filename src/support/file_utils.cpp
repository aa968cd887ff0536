#include "support/file_utils.h"

#include "platform/failure.h"
#include "platform/runtime.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Main {

namespace {

QString replaceBackslashPairs(QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        result += text.at(i);
        if (text.at(i) == QLatin1Char('\\') && i + 1 < text.size()
            && text.at(i + 1) == QLatin1Char('\\'))
            ++i;
    }
    return result;
}

} // namespace

bool FileExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    QFileInfo info(path);
    info.setCaching(false);
    // A folder is not a file: every caller asks about a file it will read or replace.
    return info.exists() && !info.isDir() && info.lastModified().isValid();
}

void DeleteFileQuietly(const QString &path)
{
    Runtime::DoEvents();
    try {
        if (QFile::remove(path))
            return;
        ForceDeleteFile(path);
    } catch (...) {
        // The caller is never told whether the file is gone.
    }
}

void ForceDeleteFile(const QString &path)
{
    // Nothing here follows a symbolic link: a link planted in the file's place is removed itself,
    // and its target keeps its permissions.
    const QByteArray name = QFile::encodeName(path);
    struct stat info
    {
    };
    if (path.isEmpty() || ::fstatat(AT_FDCWD, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        throw Failure(QStringLiteral("File not found: %1").arg(path), 53);
    // A link has no permissions of its own to change. The call refuses a link that appears in the
    // file's place meanwhile, and the deletion below goes on regardless.
    if (!S_ISLNK(info.st_mode))
        ::fchmodat(AT_FDCWD, name.constData(), (info.st_mode & 07777) | S_IWUSR,
                   AT_SYMLINK_NOFOLLOW);
    if (::unlink(name.constData()) != 0)
        throw Failure(QStringLiteral("Cannot delete %1: %2").arg(path, qt_error_string(errno)), 70);
}

QString NormaliseBackslashes(const QString &path)
{
    if (!path.startsWith(QLatin1Char('\\')))
        return replaceBackslashPairs(path);
    qsizetype first = 1;
    while (first < path.size() && path.at(first) == QLatin1Char('\\'))
        ++first;
    return QStringLiteral("\\\\") + replaceBackslashPairs(QStringView(path).mid(first));
}

} // namespace Main
