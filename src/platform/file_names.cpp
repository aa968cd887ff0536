/*
 * Carries file names between the system's bytes, QString and file addresses. Names enter through
 * decode, which tests each position with validSequence and turns a rejected byte into one code
 * unit from U+DC80 to U+DCFF. They go back to the system through encode, as in status. fromUrl and
 * absolute build on decode, and toUrl needs encode only when a name holds such a unit. No state is
 * kept between calls.
 */
#include "platform/file_names.h"

#include <QDir>

#include <algorithm>
#include <cstdlib>

#include <unistd.h>

namespace FileNames {

namespace {

constexpr char16_t kFirstKeptByte = 0xDC80;
constexpr char16_t kLastKeptByte = 0xDCFF;

bool isKeptByte(QChar c) { return c.unicode() >= kFirstKeptByte && c.unicode() <= kLastKeptByte; }

// The length of the valid UTF-8 sequence at the start of the bytes and its code point; 0 when
// the first byte starts none (a stray continuation byte, an overlong form, a surrogate, a
// value beyond U+10FFFF or a sequence cut short).
qsizetype validSequence(QByteArrayView bytes, char32_t &code)
{
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    // Needs at least one byte, which the loop condition in decode guarantees.
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    qsizetype length = 0;
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
        smallest = 0x10000;
    } else {
        return 0;
    }
    if (bytes.size() < length)
        return 0;
    for (qsizetype i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 through 0x82 to 0x20AC.
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // C0 AF would give 0x2F, below the 0x80 that two bytes must reach. ED B2 80 would give U+DC80,
    // the same unit that decode makes of a stray byte 80.
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

QString decode(QByteArrayView bytes)
{
    QString name;
    name.reserve(bytes.size());
    qsizetype i = 0;
    while (i < bytes.size()) {
        char32_t code = 0;
        const qsizetype length = validSequence(bytes.sliced(i), code);
        if (length == 0) {
            name += QChar(char16_t(0xDC00 + static_cast<unsigned char>(bytes[i])));
            // Steps over one byte only, since a valid sequence may start right after a broken one.
            ++i;
            continue;
        }
        name += QChar::fromUcs4(code);
        i += length;
    }
    return name;
}

QByteArray encode(const QString &name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype start = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (!isKeptByte(name.at(i)))
            continue;
        bytes += QStringView(name).sliced(start, i - start).toUtf8();
        bytes += char(name.at(i).unicode() - 0xDC00);
        start = i + 1;
    }
    bytes += QStringView(name).sliced(start).toUtf8();
    return bytes;
}

QString fromUrl(const QUrl &url)
{
    // The path stays percent-encoded until decode sees the raw bytes; letting QUrl decode it would
    // lose a byte such as %E9 that is not UTF-8.
    const QString path
        = decode(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
    const QString host = url.host();
    return host.isEmpty() ? path : QStringLiteral("//") + host + path;
}

QUrl toUrl(const QString &path)
{
    if (!std::any_of(path.cbegin(), path.cend(), isKeptByte))
        return QUrl::fromLocalFile(path);
    return QUrl::fromEncoded("file://" + encode(path).toPercentEncoding("/"), QUrl::StrictMode);
}

QString readable(const QString &name)
{
    QString shown;
    shown.reserve(name.size());
    for (const QChar c : name) {
        if (isKeptByte(c))
            shown += QLatin1String("\\x")
                + QString::number(c.unicode() - 0xDC00, 16)
                      .toUpper()
                      .rightJustified(2, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

QString withDefaultSuffix(const QString &name, const QString &suffix)
{
    // Only the last component counts, so a dot in a folder's name does not stop the suffix, while
    // ".profile" stays as it is.
    if (name.isEmpty() || name.section(QLatin1Char('/'), -1).contains(QLatin1Char('.')))
        return name;
    return name + QLatin1Char('.') + suffix;
}

QString absolute(const QString &name)
{
    if (name.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(name);
    // With a null buffer getcwd allocates the result, hence the free below. If it fails, the name
    // is taken from "/".
    char *folder = ::getcwd(nullptr, 0);
    const QString current = folder ? decode(QByteArrayView(folder)) : QString();
    std::free(folder);
    return QDir::cleanPath(current + QLatin1Char('/') + name);
}

std::optional<struct stat> status(const QString &name)
{
    struct stat info
    {
    };
    if (::stat(encode(name).constData(), &info) != 0)
        return std::nullopt;
    return info;
}

} // namespace FileNames
