#pragma once

class Form1;
class QAction;

// "Save Report...": the HTML report that `vantorel compare --report` writes, of the two documents
// as the window shows them (their full texts, the red that the last "Find Differences" leaves,
// the lists, the counts, the rules of that run and why each line is red). Save Results stays as
// it is.
namespace ReportCommand {

// The command's action, with its shortcut (Ctrl+Shift+S) working anywhere in the window; the
// window puts it in the panes' edit menu as well.
QAction *Install(Form1 &form);

// Asks for a file name and writes the report there. A handler of numbered steps.
void SaveReport(Form1 &form);

} // namespace ReportCommand
