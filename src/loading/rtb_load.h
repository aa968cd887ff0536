#pragma once

#include <QString>

class Form1;
class RichTextBox;

// The load procedures of module RTB: a named file into document 1's or document 2's pane.
namespace RTB {

// Loads the file into the pane, or shows "File not found" and leaves the pane as it was.
void LoadRTB(RichTextBox &pane, const QString &path);
void LoadRTB1(Form1 &form, const QString &path);
void LoadRTB2(Form1 &form, const QString &path);
// Sets the pane's text to its own text followed by the closing carriage return, by adding the one
// character: the old text is neither copied nor compared, which took a noticeable time on a large
// document, and its colours stay as they would.
void AppendClosingReturn(RichTextBox &pane);

} // namespace RTB
