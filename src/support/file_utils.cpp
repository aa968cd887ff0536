#include "support/file_utils.h"

#include "platform/failure.h"
#include "platform/runtime.h"

#include <QFile>
#include <QFileInfo>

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
    QFile file(path);
    if (!file.exists())
        throw Failure(QStringLiteral("File not found: %1").arg(path), 53);
    file.setPermissions(file.permissions() | QFileDevice::WriteOwner | QFileDevice::WriteUser);
    if (!file.remove())
        throw Failure(QStringLiteral("Cannot delete %1: %2").arg(path, file.errorString()), 70);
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
