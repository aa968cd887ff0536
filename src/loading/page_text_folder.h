#pragma once

#include <QString>

namespace HTML {

// The folder of the page text file when TEMP is unset: a folder of this account alone, so that
// no other account can read the page text, block it or put text of its own in its place. It is
// $XDG_RUNTIME_DIR/vantorel, or vantorel-<user id> in the system's temporary folder, made
// readable by its owner only when it is missing. Throws Failure when the name is taken by
// anything but a folder of this account that no one else may write to.
QString PrivatePageTextFolder();
// The same folder when it exists already and passes the same checks; "" otherwise. Makes nothing.
QString ExistingPrivatePageTextFolder();

} // namespace HTML
