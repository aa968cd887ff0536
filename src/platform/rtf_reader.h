#pragma once

#include <QByteArray>

class QTextDocument;

// Reads files in the rich text format into a pane's document.
namespace RtfReader {

// True when the bytes start like a rich text format file.
bool isRtf(const QByteArray &bytes);
// Fills the (empty) document with the file's text and formatting, paragraphs ended by a
// paragraph break. Never throws on malformed input: it shows what it could read.
void read(const QByteArray &bytes, QTextDocument &document);

} // namespace RtfReader
