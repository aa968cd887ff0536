#pragma once

#include <chrono>

// On X11 the clipboard's content lives in the program that copied it: when that program ends, a
// paste elsewhere finds nothing, unless the desktop's clipboard manager took a copy first. The
// manager takes it when asked (the CLIPBOARD_MANAGER selection's SAVE_TARGETS request); Qt asks
// only when its application object is destroyed, which a program that ends at once never reaches.
namespace ClipboardHandover {

// When this program owns the clipboard and a clipboard manager runs, asks the manager to take a
// copy and answers its requests for the content until it has it, or until `limit` has passed.
// Handles no input and no timers meanwhile. Does nothing on other window systems. Returns whether
// the manager reported the copy taken.
bool handToClipboardManager(std::chrono::milliseconds limit);

} // namespace ClipboardHandover
