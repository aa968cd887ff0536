#pragma once

#include <QString>

class Form1;

// The loads of "Load HTML #N" and "Load Site #N" once the user has named the document, for
// documents named some other way (on the command line, by a drop). Failures are reported as the
// buttons report them, under the buttons' procedure paths.
namespace LoadCommands {

// What "Load HTML #N" does when its dialog hands back this one file: the pane gets the file's page
// text and the closing carriage return, and display mode 1 is selected. Whether the document was
// loaded: false after a message ("File not found", a refusal, a report) or a stop.
bool LoadHtmlFile(Form1 &form, int document, const QString &path);

// What "Load Site #N" does when its box is answered with this address: the pane gets the page
// text, with no closing carriage return, and the display mode stays as it is. Whether the
// document was loaded, as for LoadHtmlFile.
bool LoadSite(Form1 &form, int document, const QString &address);

} // namespace LoadCommands
