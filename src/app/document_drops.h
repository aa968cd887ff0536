#pragma once

#include "loading/named_documents.h"

#include <optional>

class Form1;
class QMimeData;

// Dropping a file or an address onto a document's frame, or onto the panes inside it, loads it into
// that document, as its "Load HTML" or "Load Site" button would. Any other drop is left to the
// control under the pointer, as before: text dropped onto a pane is inserted there.
namespace DocumentDrops {

void Install(Form1 &form);

// The one file or web address that the dragged data names; nothing for several items, for other
// kinds of address and for text that is not a web address.
std::optional<NamedDocuments::Source> DroppedDocument(const QMimeData &data);

} // namespace DocumentDrops
