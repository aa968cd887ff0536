#pragma once

#include <QString>

// The window's progress where the desktop shows one: a bar on the program's entry in the task
// bar or dock, which desktops take from the launcher-entry signal on the session bus. Without a
// session bus, or a desktop that listens, nothing is shown and nothing fails.
namespace DesktopProgress {

// The desktop entry that the signal names.
inline constexpr const char *kApplicationId = "application://vantorel.desktop";
// The object path and interface of the signal.
inline constexpr const char *kPath = "/org/vantorel/Vantorel/LauncherEntry";
inline constexpr const char *kInterface = "com.canonical.Unity.LauncherEntry";

// Shows `done` (0 to 1) as the window's progress.
void show(double done);
// Takes the progress away.
void hide();

} // namespace DesktopProgress
