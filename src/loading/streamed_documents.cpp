#include "loading/streamed_documents.h"

#include "loading/page_text_folder.h"
#include "platform/failure.h"
#include "platform/file_names.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace StreamedDocuments {

namespace {

bool isDescriptorName(const QString &name)
{
    static const QRegularExpression pattern(
        QStringLiteral("^/(dev/stdin|dev/fd/[0-9]+|proc/self/fd/[0-9]+)$"));
    return pattern.match(name).hasMatch();
}

bool isNullDevice(const QString &name)
{
    const std::optional<struct stat> info = FileNames::status(name);
    struct stat null
    {
    };
    return info && S_ISCHR(info->st_mode) && ::stat("/dev/null", &null) == 0
        && info->st_rdev == null.st_rdev;
}

QString sizeText(qint64 bytes)
{
    if (bytes % (qint64(1) << 20) == 0)
        return QStringLiteral("%1 MB").arg(bytes >> 20);
    return QStringLiteral("%1 bytes").arg(bytes);
}

QByteArray readStream(const QString &name)
{
    if (name == QLatin1String("-"))
        return ReadWhole(STDIN_FILENO);
    const int descriptor
        = ::open(FileNames::encode(name).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        throw Failure(QStringLiteral("cannot be read: %1").arg(qt_error_string(errno)));
    try {
        QByteArray bytes = ReadWhole(descriptor);
        ::close(descriptor);
        return bytes;
    } catch (...) {
        ::close(descriptor);
        throw;
    }
}

// A pipe gives its bytes once: a name given twice in a run is the same document both times.
const QByteArray &contents(const QString &name)
{
    static QHash<QString, QByteArray> read;
    const QString key = IsStandardInput(name) ? QStringLiteral("-") : name;
    const auto found = read.constFind(key);
    if (found != read.cend())
        return *found;
    return *read.insert(key, readStream(key));
}

QString privateFolderTemplate()
{
    return HTML::PrivatePageTextFolder() + QStringLiteral("/stream-XXXXXX");
}

} // namespace

bool IsStream(const QString &name)
{
    return name == QLatin1String("-") || isDescriptorName(name) || isNullDevice(name);
}

bool IsStandardInput(const QString &name)
{
    return name == QLatin1String("-") || name == QLatin1String("/dev/stdin")
        || name == QLatin1String("/dev/fd/0") || name == QLatin1String("/proc/self/fd/0");
}

QByteArray ReadWhole(int descriptor, qint64 limit)
{
    constexpr qsizetype kBlock = qsizetype(1) << 16;
    QByteArray bytes;
    for (;;) {
        const qsizetype used = bytes.size();
        bytes.resize(used + kBlock);
        const ssize_t got = ::read(descriptor, bytes.data() + used, std::size_t(kBlock));
        const int error = errno;
        bytes.resize(used + std::max<qsizetype>(got, 0));
        if (got < 0 && error == EINTR)
            continue;
        if (got < 0)
            throw Failure(QStringLiteral("cannot be read: %1").arg(qt_error_string(error)));
        if (bytes.size() > limit)
            throw Failure(QStringLiteral("is longer than %1, the most that is read from standard "
                                         "input or a pipe")
                              .arg(sizeText(limit)));
        if (got == 0)
            return bytes;
    }
}

LocalCopy::LocalCopy(const QString &name)
    : m_bytes(contents(name))
    , m_folder(privateFolderTemplate())
{
    if (!m_folder.isValid())
        throw Failure(QStringLiteral("cannot be kept for the engine to read: %1")
                          .arg(m_folder.errorString()));
    m_path = m_folder.filePath(QStringLiteral("document.html"));
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        || file.write(m_bytes) != m_bytes.size() || !file.flush())
        throw Failure(
            QStringLiteral("cannot be kept for the engine to read: %1").arg(file.errorString()));
}

} // namespace StreamedDocuments
