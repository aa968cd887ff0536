#include "platform/text_decoding.h"

#include <QStringDecoder>

#include <algorithm>

namespace TextDecoding {

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; its five unassigned bytes map to the
// control characters of the same value, as the system's own conversion does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool hasUnicodeBom(const QByteArray &bytes)
{
    const auto encoding = QStringConverter::encodingForData(bytes);
    return encoding && *encoding != QStringConverter::Utf8;
}

} // namespace

QString fromWindows1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        *out++ = (byte >= 0x80 && byte < 0xA0) ? QChar(kCp1252High[byte - 0x80]) : QChar(byte);
    }
    return text;
}

std::optional<QString> decode(const QByteArray &bytes)
{
    if (hasUnicodeBom(bytes)) {
        QStringDecoder decoder(*QStringConverter::encodingForData(bytes));
        return QString(decoder.decode(bytes));
    }
    if (bytes.contains('\0'))
        return std::nullopt;
    QStringDecoder utf8(QStringConverter::Utf8);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return fromWindows1252(bytes);
}

std::optional<QString> decode(const QByteArray &bytes, const std::atomic<bool> &stop, bool *stopped)
{
    // Decoded a part at a time straight into the result: a UTF-8 text never takes more UTF-16
    // units than it has bytes.
    constexpr qsizetype kPart = qsizetype(1) << 24;
    *stopped = false;
    if (hasUnicodeBom(bytes) || bytes.size() <= kPart)
        return decode(bytes);
    if (bytes.contains('\0'))
        return std::nullopt;
    QStringDecoder utf8(QStringConverter::Utf8);
    // With room for a few more characters, so that a pane can add to the text in place (its
    // closing carriage return) instead of copying it whole.
    constexpr qsizetype kRoom = 64;
    QString text(bytes.size() + kRoom, Qt::Uninitialized);
    QChar *end = text.data();
    for (qsizetype at = 0; at < bytes.size(); at += kPart) {
        if (stop) {
            *stopped = true;
            return QString();
        }
        end = utf8.appendToBuffer(
            end, QByteArrayView(bytes.constData() + at, std::min(kPart, bytes.size() - at)));
    }
    if (utf8.hasError())
        return fromWindows1252(bytes);
    text.truncate(end - text.constData());
    return text;
}

QString toCarriageReturns(QString &&text)
{
    if (!text.contains(QLatin1Char('\n')))
        return std::move(text);
    QChar *data = text.data();
    const qsizetype n = text.size();
    qsizetype written = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = data[i];
        if (c == QLatin1Char('\r')) {
            data[written++] = c;
            if (i + 1 < n && data[i + 1] == QLatin1Char('\n'))
                ++i;
        } else {
            data[written++] = c == QLatin1Char('\n') ? QChar(QLatin1Char('\r')) : c;
        }
    }
    text.truncate(written);
    return std::move(text);
}

QString toCarriageReturns(const QString &text)
{
    QString result;
    result.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            result += c;
            if (i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n')) {
            result += QLatin1Char('\r');
        } else {
            result += c;
        }
    }
    return result;
}

} // namespace TextDecoding
