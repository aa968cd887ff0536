#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// How the panes read plain text files: UTF-8 (or UTF-16/32 with a byte-order mark), else
// Windows-1252, with every kind of line end turned into a carriage return.
namespace TextDecoding {

// The text of the bytes, or nothing when they hold binary data (NUL bytes outside a UTF-16/32
// text with a byte-order mark).
std::optional<QString> decode(const QByteArray &bytes);
QString fromWindows1252(QByteArrayView bytes);
// CR LF, lone LF and lone CR all become CR.
QString toCarriageReturns(const QString &text);

} // namespace TextDecoding
