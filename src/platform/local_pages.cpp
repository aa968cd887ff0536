#include "platform/local_pages.h"

#include "platform/download_folders.h"
#include "platform/file_names.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QStringDecoder>
#include <QUuid>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include <algorithm>
#include <cstdlib>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString parentOf(const QString &folder)
{
    const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : folder.left(slash);
}

// Whether `path` is `folder` or lies below it.
bool isWithin(const QString &path, const QString &folder)
{
    return path == folder || folder == QLatin1String("/")
        || path.startsWith(folder + QLatin1Char('/'));
}

// A folder that a document's reach never climbs to: a shared place, a folder directly in one, or a
// folder that holds one.
bool isBoundary(const QString &folder, const QStringList &sharedPlaces,
                const LocalPages::DeviceOf &device)
{
    if (LocalPages::isSharedPlace(folder, sharedPlaces, device)
        || (folder != QLatin1String("/")
            && LocalPages::isSharedPlace(parentOf(folder), sharedPlaces, device)))
        return true;
    for (const QString &place : sharedPlaces) {
        if (place != folder && isWithin(place, folder))
            return true;
    }
    return false;
}

// The folders that the program keeps copies of streams in.
QStringList &privatePlaces()
{
    static QStringList places;
    return places;
}

// The path with every link followed, as FileNames keeps names; empty when there is no such file.
QString realPath(const QString &name)
{
    char *real = ::realpath(FileNames::encode(name).constData(), nullptr);
    if (!real)
        return {};
    const QString path = FileNames::decode(real);
    std::free(real);
    return path;
}

QString canonicalFolder(const QString &path)
{
    if (path.isEmpty())
        return {};
    const QString canonical = realPath(path);
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

// The local path that a local document's address names.
QString pathOf(const QUrl &address) { return FileNames::fromUrl(LocalPages::fileUrl(address)); }

QString lowerSuffix(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot > slash ? path.mid(dot + 1).toLower() : QString();
}

// A document that the engine reads as XML, by its name as the engine names a file's type.
bool isXmlDocument(const QString &path)
{
    const QMimeDatabase types;
    const QMimeType type = types.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    return type.inherits(QStringLiteral("application/xml"));
}

QByteArray mimeTypeOf(const QString &path, QIODevice *content)
{
    // Scripts and style sheets are checked against their type; the names the engine expects.
    const QString suffix = lowerSuffix(path);
    if (suffix == QLatin1String("js") || suffix == QLatin1String("mjs"))
        return "text/javascript";
    if (suffix == QLatin1String("css"))
        return "text/css";
    // By the name first, as the engine does for a file; by the content when the name says nothing.
    const QMimeDatabase types;
    QMimeType type = types.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    if (type.isDefault())
        type = types.mimeTypeForData(content);
    return type.name().toLatin1();
}

// The part of a regular file that the engine's encoding detector sees; empty for anything else.
QByteArray headOf(const QString &path)
{
    const int descriptor = ::open(FileNames::encode(path).constData(),
                                  O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return {};
    QByteArray head;
    struct stat info
    {
    };
    if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode)) {
        head.resize(LocalPages::kDetectedBytes);
        qsizetype filled = 0;
        while (filled < head.size()) {
            const ssize_t got
                = ::read(descriptor, head.data() + filled, size_t(head.size() - filled));
            if (got <= 0)
                break;
            filled += got;
        }
        head.truncate(filled);
    }
    ::close(descriptor);
    return head;
}

} // namespace

namespace LocalPages {

void registerScheme()
{
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Secure as a file address is, so that a page finds the same features there. Neither local
    // nor open to cross-origin requests: such requests of a page to another host, and its
    // requests for files, are refused by the engine itself.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

bool isPageUrl(const QUrl &url) { return url.scheme() == QLatin1String(kScheme); }

QUrl fileUrl(const QUrl &address)
{
    if (!isPageUrl(address))
        return address;
    QUrl file = address;
    file.setScheme(QStringLiteral("file"));
    file.setHost(QString());
    return file;
}

QString shownPath(const QUrl &address)
{
    const QUrl file = fileUrl(address);
    if (!file.isLocalFile())
        return address.toDisplayString();
    return QDir::toNativeSeparators(file.path(QUrl::PrettyDecoded));
}

bool fitsKind(QWebEngineUrlRequestInfo::ResourceType kind, const QString &path,
              const QString &documentPath)
{
    static const QStringList styleSheets {QStringLiteral("css")};
    static const QStringList transforms {QStringLiteral("xsl"), QStringLiteral("xslt")};
    static const QStringList scripts {QStringLiteral("js"), QStringLiteral("mjs")};
    static const QStringList fonts {QStringLiteral("woff"), QStringLiteral("woff2"),
                                    QStringLiteral("ttf"), QStringLiteral("otf"),
                                    QStringLiteral("eot")};
    static const QStringList images {
        QStringLiteral("png"),  QStringLiteral("apng"), QStringLiteral("jpg"),
        QStringLiteral("jpeg"), QStringLiteral("jpe"),  QStringLiteral("jfif"),
        QStringLiteral("gif"),  QStringLiteral("webp"), QStringLiteral("avif"),
        QStringLiteral("svg"),  QStringLiteral("bmp"),  QStringLiteral("ico"),
        QStringLiteral("cur"),  QStringLiteral("xbm")};
    const QString suffix = lowerSuffix(path);
    switch (kind) {
    case QWebEngineUrlRequestInfo::ResourceTypeStylesheet:
        // The engine asks for an XML document's XSLT sheet, and for the sheets that it imports
        // or includes, as style sheets; for what its document() names, as a subresource.
        return styleSheets.contains(suffix)
            || (transforms.contains(suffix) && isXmlDocument(documentPath));
    case QWebEngineUrlRequestInfo::ResourceTypeScript:
        return scripts.contains(suffix);
    case QWebEngineUrlRequestInfo::ResourceTypeFontResource:
        return fonts.contains(suffix);
    case QWebEngineUrlRequestInfo::ResourceTypeImage:
        return images.contains(suffix);
    default:
        return false;
    }
}

std::optional<dev_t> deviceOf(const QString &folder)
{
    const std::optional<struct stat> info = FileNames::status(folder);
    if (!info)
        return std::nullopt;
    return info->st_dev;
}

bool isSharedPlace(const QString &folder, const QStringList &sharedPlaces, const DeviceOf &device)
{
    if (folder == QLatin1String("/") || sharedPlaces.contains(folder))
        return true;
    // The top of a mounted file system: what is on it was not put there for one page.
    const std::optional<dev_t> own = device(folder);
    const std::optional<dev_t> above = device(parentOf(folder));
    return own && above && *own != *above;
}

QString reachFolder(const QString &documentFolder, const QStringList &sharedPlaces,
                    const DeviceOf &device)
{
    QString reach = QDir::cleanPath(documentFolder);
    if (isSharedPlace(reach, sharedPlaces, device))
        return reach;
    for (QString up = parentOf(reach); up != reach && !isBoundary(up, sharedPlaces, device);
         up = parentOf(reach))
        reach = up;
    return reach;
}

QStringList sharedPlaces()
{
    QStringList named {QStringLiteral("/"),          QStringLiteral("/tmp"),
                       QStringLiteral("/var/tmp"),   QStringLiteral("/dev/shm"),
                       QStringLiteral("/run/user"),  QStringLiteral("/run/user/%1").arg(::getuid()),
                       QStringLiteral("/media"),     QStringLiteral("/mnt"),
                       QStringLiteral("/run/media"), QStringLiteral("/proc"),
                       QStringLiteral("/sys"),       QStringLiteral("/dev")};
    named << FileNames::decode(qgetenv("HOME"));
    if (const passwd *account = ::getpwuid(::getuid()); account && account->pw_dir)
        named << FileNames::decode(account->pw_dir);
    named << QDir::tempPath() << DownloadFolders::TemporaryFolder();
    for (const char *variable : {"TMPDIR", "TEMP", "TMP", "XDG_RUNTIME_DIR"})
        named << FileNames::decode(qgetenv(variable));
    named << privatePlaces();
    QStringList places;
    for (const QString &place : std::as_const(named)) {
        // A relative name in the environment names no place.
        if (place.startsWith(QLatin1Char('/')))
            places << canonicalFolder(place);
    }
    places.removeDuplicates();
    return places;
}

bool looksLikeUtf8(QByteArrayView head)
{
    // A decoder that keeps its state leaves a sequence cut off at the end undecoded.
    QStringDecoder decoder(QStringConverter::Utf8);
    const QString text = decoder.decode(head);
    qsizetype wellFormed = 0;
    qsizetype malformed = 0;
    for (const QChar c : text) {
        if (c == QChar::ReplacementCharacter)
            ++malformed;
        else if (c.unicode() >= 0x80 && !c.isLowSurrogate())
            ++wellFormed;
    }
    return wellFormed > malformed;
}

void addPrivatePlace(const QString &folder)
{
    const QString place = canonicalFolder(folder);
    if (!privatePlaces().contains(place))
        privatePlaces() << place;
}

} // namespace LocalPages

LocalDocument::LocalDocument(const QUrl &fileUrl)
    : m_pageUrl(fileUrl)
{
    m_file = realPath(FileNames::fromUrl(fileUrl));
    if (m_file.isEmpty())
        m_file = FileNames::absolute(FileNames::fromUrl(fileUrl));
    const qsizetype slash = m_file.lastIndexOf(QLatin1Char('/'));
    const QStringList places = LocalPages::sharedPlaces();
    m_reach = LocalPages::reachFolder(m_file.left(slash + 1), places);
    for (const QString &place : std::as_const(privatePlaces()))
        m_alone = m_alone || isWithin(m_file, place);
    if (LocalPages::isSharedPlace(m_reach, places)) {
        const QString name = m_file.mid(slash + 1);
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        m_savedWith = m_file.left(slash + 1) + name.left(dot > 0 ? dot : name.size())
            + QStringLiteral("_files");
    }
    m_pageUrl.setScheme(QLatin1String(LocalPages::kScheme));
    m_pageUrl.setHost(QUuid::createUuid().toString(QUuid::Id128));
    const QByteArray head = headOf(m_file);
    if (!LocalPages::looksLikeUtf8(head))
        return;
    m_defaultEncoding = QStringLiteral("UTF-8");
    const QByteArrayView piece
        = QByteArrayView(head).first(std::min(head.size(), LocalPages::kDetectorPiece));
    const bool asciiPiece
        = std::all_of(piece.begin(), piece.end(), [](char c) { return uchar(c) < 0x80; });
    const QByteArray lower = head.toLower();
    m_statesUtf8 = asciiPiece && !lower.contains("charset") && !lower.contains("encoding");
}

QUrl LocalDocument::pageUrl(const QString &fragment) const
{
    QUrl address = m_pageUrl;
    address.setFragment(fragment);
    return address;
}

bool LocalDocument::isDocument(const QUrl &address) const
{
    return !isNull() && LocalPages::isPageUrl(address) && address.host() == m_pageUrl.host()
        && pathOf(address) == pathOf(m_pageUrl);
}

std::optional<QString> LocalDocument::servedFile(const QUrl &address) const
{
    if (isNull() || !LocalPages::isPageUrl(address) || address.host() != m_pageUrl.host())
        return std::nullopt;
    if (isDocument(address))
        return m_file;
    if (m_alone)
        return std::nullopt;
    const QString real = realPath(pathOf(address));
    const std::optional<struct stat> info = FileNames::status(real);
    if (real.isEmpty() || !info || !S_ISREG(info->st_mode))
        return std::nullopt;
    const QString top = m_reach.endsWith(QLatin1Char('/')) ? m_reach : m_reach + QLatin1Char('/');
    if (!real.startsWith(top))
        return std::nullopt;
    if (!m_savedWith.isEmpty() && real.indexOf(QLatin1Char('/'), top.size()) >= 0
        && !real.startsWith(m_savedWith + QLatin1Char('/')))
        return std::nullopt;
    const QStringList inside = real.mid(top.size()).split(QLatin1Char('/'));
    for (const QString &name : inside) {
        if (name.startsWith(QLatin1Char('.')))
            return std::nullopt;
    }
    // Nothing from another file system mounted inside the reach.
    const std::optional<dev_t> device = LocalPages::deviceOf(m_reach);
    for (QString folder = parentOf(real); folder.size() > m_reach.size();
         folder = parentOf(folder)) {
        if (!device || LocalPages::deviceOf(folder) != device)
            return std::nullopt;
    }
    return real;
}

void LocalFileServer::requestStarted(QWebEngineUrlRequestJob *job)
{
    const std::optional<QString> file = m_document.servedFile(job->requestUrl());
    if (!file || job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    const int descriptor = ::open(FileNames::encode(*file).constData(), O_RDONLY | O_CLOEXEC);
    auto *device = new QFile(job);
    if (descriptor < 0
        || !device->open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (descriptor >= 0)
            ::close(descriptor);
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    QByteArray type = mimeTypeOf(*file, device);
    if (m_document.statesUtf8() && m_document.isDocument(job->requestUrl()))
        type += "; charset=utf-8";
    job->reply(type, device);
}
