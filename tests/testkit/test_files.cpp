/*
 * Writes and reads whole files, through Qt for QString paths and through POSIX calls for raw byte
 * paths.
 */
#include "testkit/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

namespace TestFiles {

void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        QTest::qFail(qPrintable(QStringLiteral("cannot write %1").arg(path)), __FILE__, __LINE__);
}

void writeAtBytes(const QByteArray &path, const QByteArray &bytes)
{
    // The bytes go to the system unconverted, because passing through QString could alter a name
    // that is not valid UTF-8.
    const int descriptor = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // A partial write counts as failure: 3 of 5 bytes gives false.
    const bool written = descriptor >= 0
        && ::write(descriptor, bytes.constData(), std::size_t(bytes.size())) == bytes.size();
    if (descriptor >= 0)
        ::close(descriptor);
    if (!written)
        QTest::qFail(qPrintable(QStringLiteral("cannot write %1").arg(QString::fromUtf8(path))),
                     __FILE__, __LINE__);
}

QByteArray read(const QString &path)
{
    QFile file(path);
    // A missing file and an empty one give the same result here.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace TestFiles
