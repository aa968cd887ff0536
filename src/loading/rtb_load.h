#pragma once

#include <QString>

class Form1;
class RichTextBox;

// The load procedures of module RTB: a named file into document 1's or document 2's pane.
namespace RTB {

// Loads the file into the pane, or shows "File not found" and leaves the pane as it was. Whether
// the file was loaded.
bool LoadRTB(RichTextBox &pane, const QString &path);
// LoadRTB for the page text file of a document: a refusal of that file (too large for the pane or
// for the memory) is told as one of the document, named as the user knows it (its file name or
// address), since the page text file is no name of the user's. Whether the file was loaded.
bool LoadPageText(RichTextBox &pane, const QString &path, const QString &document);
void LoadRTB1(Form1 &form, const QString &path);
void LoadRTB2(Form1 &form, const QString &path);
// Sets the pane's text to its own text followed by the closing carriage return, by adding the one
// character: the old text is neither copied nor compared, which took a noticeable time on a large
// document, and its colours stay as they would.
void AppendClosingReturn(RichTextBox &pane);

} // namespace RTB
