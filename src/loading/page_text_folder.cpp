/*
 * Finds the private folder for the page text file and checks that it belongs to this account
 * alone. Both public functions build the same name and apply the same check. One makes the folder
 * first and throws on a fault, while the other makes nothing and answers with an empty string.
 */
#include "loading/page_text_folder.h"

#include "platform/download_folders.h"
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
    return Failure::refusal(QStringLiteral("Cannot use the folder %1 for the page text file: %2")
                                .arg(QDir::toNativeSeparators(folder), reason),
                            kPathFileAccessError);
}

QString privateFolderName()
{
    // With /run/user/1000 the result is /run/user/1000/vantorel. An unset or relative value falls
    // back to the temporary folder, where user 1000 gets /tmp/vantorel-1000 if that folder is
    // /tmp.
    const QString runtime = Runtime::Environ(QStringLiteral("XDG_RUNTIME_DIR"));
    return QDir::isAbsolutePath(runtime)
        ? QDir::cleanPath(runtime + QStringLiteral("/vantorel"))
        : QDir::cleanPath(DownloadFolders::TemporaryFolder() + QStringLiteral("/vantorel-")
                          + QString::number(::geteuid()));
}

// Whatever holds the name, made a moment ago or found there, must be this account's own folder: a
// link or a folder that others may change could be swapped under the file. "" when it is.
QString folderFault(const QByteArray &name)
{
    struct stat info
    {
    };
    // lstat looks at a link itself, not its target, so a link to a folder fails the next test.
    if (::lstat(name.constData(), &info) != 0)
        return qt_error_string(errno);
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("it is not a folder");
    if (info.st_uid != ::geteuid())
        return QStringLiteral("it belongs to another account");
    // Only write permission counts: mode 0755 passes, 0775 does not.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return QStringLiteral("other accounts may write to it");
    return {};
}

} // namespace

QString PrivatePageTextFolder()
{
    const QString folder = privateFolderName();
    const QByteArray name = QFile::encodeName(folder);
    // An existing name is no error yet, since folderFault() judges it next. mkdir makes one level
    // only, so a missing parent folder throws here.
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        throw folderFailure(folder, qt_error_string(errno));
    if (const QString fault = folderFault(name); !fault.isEmpty())
        throw folderFailure(folder, fault);
    return folder;
}

QString ExistingPrivatePageTextFolder()
{
    const QString folder = privateFolderName();
    return folderFault(QFile::encodeName(folder)).isEmpty() ? folder : QString();
}

} // namespace HTML
