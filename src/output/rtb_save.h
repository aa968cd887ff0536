#pragma once

#include <QString>

class RichTextBox;

// The save procedure of module RTB.
namespace RTB {

// Writes the pane's whole text to the file as one print. An existing file is replaced only after
// the user has said Yes to the overwrite question. Throws Failure when the file cannot be written.
void SaveRTB(RichTextBox &pane, const QString &path);

// Whether the file may be written: it does not exist, or the user has said Yes to the overwrite
// question.
bool MayReplace(const QString &path);

} // namespace RTB
