#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <optional>

// How the panes read plain text files: UTF-8 (or UTF-16/32 with a byte-order mark), else
// Windows-1252, with every kind of line end turned into a carriage return.
namespace TextDecoding {

// The text of the bytes, or nothing when they hold binary data (NUL bytes outside a UTF-16/32
// text with a byte-order mark).
std::optional<QString> decode(const QByteArray &bytes);
QString fromWindows1252(QByteArrayView bytes);
// As decode, a part at a time, so that the work gives up soon once `stop` is set (then the result
// is empty and *stopped is set).
std::optional<QString> decode(const QByteArray &bytes, const std::atomic<bool> &stop,
                              bool *stopped);
// CR LF, lone LF and lone CR all become CR.
QString toCarriageReturns(const QString &text);
// The same, in the text's own storage when no one else holds it.
QString toCarriageReturns(QString &&text);

} // namespace TextDecoding
