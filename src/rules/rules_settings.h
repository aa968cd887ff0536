#pragma once

#include <QString>

#include <optional>

// Where the window keeps its rules between runs: the desktop's settings for the program
// ($XDG_CONFIG_HOME/vantorel/vantorel.conf, normally ~/.config/vantorel/vantorel.conf). Nothing is
// written there until the user puts rules in force in the window.
namespace Rules::Settings {

// The rules text kept by an earlier run; none when no rules were ever kept.
std::optional<QString> storedText();
// Keeps the rules text for the next start. Throws Failure when the settings cannot be written.
void store(const QString &text);

} // namespace Rules::Settings
