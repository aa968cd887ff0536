#include "platform/cursor_file.h"

#include "platform/failure.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QtEndian>

namespace {

// The layout of the file's start: a 6-byte header (reserved, type, count) and then 16-byte
// directory entries; in a cursor's entry the hot spot's x and y stand at bytes 4 and 6.
constexpr int kHeaderSize = 6;
constexpr int kEntrySize = 16;
constexpr quint16 kTypeCursor = 2;

quint16 word(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}

} // namespace

QCursor LoadCursorFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(
            QStringLiteral("The pointer file %1 cannot be read: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // The icon reader decodes cursor files as well; naming the format keeps any other reader
    // from guessing at the bytes.
    QImageReader reader(&buffer, "cur");
    const QImage image = reader.read();
    if (image.isNull())
        throw Failure(QStringLiteral("Invalid picture: %1").arg(path));

    QPoint hotSpot(image.width() / 2, image.height() / 2);
    if (bytes.size() >= kHeaderSize + kEntrySize && word(bytes, 2) == kTypeCursor) {
        // Qt reads the first image of the file, which the first entry describes.
        hotSpot = QPoint(qMin<int>(word(bytes, kHeaderSize + 4), image.width() - 1),
                         qMin<int>(word(bytes, kHeaderSize + 6), image.height() - 1));
    }
    return QCursor(QPixmap::fromImage(image), hotSpot.x(), hotSpot.y());
}
