#include "platform/rtf_reader.h"

#include "platform/text_decoding.h"

#include <QTextCursor>
#include <QTextDocument>

namespace RtfReader {

bool isRtf(const QByteArray &bytes) { return bytes.startsWith("{\\rtf"); }

void read(const QByteArray &bytes, QTextDocument &document)
{
    // Until the formatted reader lands, the file shows as its plain text.
    QTextCursor cursor(&document);
    cursor.insertText(TextDecoding::fromWindows1252(bytes));
}

} // namespace RtfReader
