#pragma once

#include "platform/text_store.h"

#include <QByteArray>
#include <QString>

#include <functional>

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
// Both forms of [from, to) in UTF-8, as a program that pastes gets them, made on the calling
// thread (any thread: nothing here touches a widget). `progress` is told the share done now and
// then, and may throw to end the work (a stop).
struct EncodedForms
{
    QByteArray plain;
    QByteArray html;
};
EncodedForms encodedForms(const QString &text, const std::vector<TextStore::ColourRun> &runs,
                          int from, int to, const std::function<void(double)> &progress);
// Mime data with forms that are made already: the window hands them over without making them.
QMimeData *readyMimeData(EncodedForms forms);
// Mime data for the selection [from, to) of the store. With `ahead`, both forms are made at once
// on a thread of their own, so that a paste soon after finds them ready.
QMimeData *mimeData(const TextStore &store, int from, int to, bool ahead = false);

} // namespace StoreClipboard
