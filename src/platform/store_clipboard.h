#pragma once

#include "platform/text_store.h"

#include <QString>

#include <vector>

class QFont;
class QMimeData;

// What the clipboard gets from a pane that holds its text in a store: the plain text and the HTML
// that Qt's editor gives for the same selection, so a word processor pastes red lines red. Both
// are made only when a program asks for them, from a copy of the store taken at once (which costs
// nothing until the pane changes).
namespace StoreClipboard {

// [from, to) of the text as plain text: line ends of every kind become line feeds, a no-break
// space a space, as Qt's text document exports plain text.
QString plainText(const QString &text, int from, int to);
// [from, to) as the HTML of a document fragment, with the runs' colours.
QString html(const QString &text, const std::vector<TextStore::ColourRun> &runs, int from, int to);
// Mime data for the selection [from, to) of the store. With `ahead`, both forms are made at once
// on a thread of their own, so that a paste soon after finds them ready.
QMimeData *mimeData(const TextStore &store, int from, int to, bool ahead = false);

} // namespace StoreClipboard
