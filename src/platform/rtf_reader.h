#pragma once

#include <QByteArray>

class QTextDocument;

// Reads files in the rich text format into a pane's document.
namespace RtfReader {

// True when the bytes start like a rich text format file: "{\rtf" followed by anything but a
// letter (normally the version, "{\rtf1").
bool isRtf(const QByteArray &bytes);
// Adds the file's text and character formatting (bold, italic, underline, strike-out and the
// colour from the colour table) to the end of the document. Every paragraph end, line break
// (\line), section end and table row end becomes a paragraph break, so that each line that the
// file shows is a line of the pane's text; table cells are separated by a tab. Never throws on
// malformed input and never recurses: it shows what it could read, in time linear in the size
// of the input.
void read(const QByteArray &bytes, QTextDocument &document);

} // namespace RtfReader
