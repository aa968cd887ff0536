#pragma once

#include <QString>

class Form1;

// A document named outside the window's own buttons: on the command line or by a drop. It is
// either a file, loaded as "Load HTML" loads one file, an address, loaded as "Load Site" does, or
// a stream, read whole and then loaded as a file.
namespace NamedDocuments {

struct Source
{
    enum class Kind { File, Address, Stream };
    Kind kind = Kind::File;
    // A file's absolute path, the address as it was given, or the stream's name (see
    // StreamedDocuments::IsStream). A file name keeps every byte that is not UTF-8 (FileNames).
    QString location;
};

// Standard input and the other streams of StreamedDocuments are streams; a file:// address and
// anything that names an existing file or folder are files; another text that starts with a
// scheme ("https:", "about:") is an address; anything else is taken as the path of a file,
// relative to the current folder, so that a missing file is reported as one.
Source Classify(const QString &name);

// Loads the document into document 1 or 2 as the button for its kind would. A file that does not
// exist gives "File not found", as the load procedure does, and the pane keeps its text; a stream
// that cannot be read gets a message that says why. Whether the document was loaded: false after
// any message of a failure, or a stop.
bool Load(Form1 &form, int document, const Source &source);

} // namespace NamedDocuments
