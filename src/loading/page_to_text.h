#pragma once

#include <QString>

class WebBrowser;

// Module HTML: a page as the text a reader sees.
namespace HTML {

struct PageText
{
    QString text; // the body's innerText as the engine gives it, a NUL shown as U+FFFD
    // false when the text was taken from a page that had not arrived whole: a bound was reached
    // while it still arrived, or its load was cut short (WebBrowser::textTakenWhole)
    bool complete = true;
};

// Opens the address in the browser, waits for it to complete, takes the body's text and leaves the
// engine quiet. Throws Failure. Everything that PageToTextFile does except the file.
PageText ReadPageText(WebBrowser &browser, const QString &address);
// The part of ReadPageText after the Navigate: waits for the page (at once when its wait is over
// already), takes its text and leaves the engine quiet. Throws Failure.
PageText FinishPageText(WebBrowser &browser);

// The page text file: "temp.txt" in the folder named by TEMP, or, when TEMP is unset, in a folder
// of this account alone (PrivatePageTextFolder). Throws Failure when that folder is refused.
QString PageTextFilePath();

// Reads the page's text as ReadPageText does and writes it to the page text file (and sets
// *complete, when given, to whether the page had completed), whose path it returns. The caller's
// variable is overwritten with that path before the file is written; when the write fails it is
// emptied, so that no caller loads a file this load did not write. Throws Failure; the caller
// reports it.
QString PageToTextFile(WebBrowser &browser, QString &address, bool *complete = nullptr);

// Tells the user that the text of the page at the address was taken before the page completed,
// so the document may be incomplete.
void TellTextIncomplete(const QString &address);

// What the page text file holds for a page's text: the text and one CR LF, as UTF-8 without a
// byte-order mark.
QByteArray PageTextFileBytes(const QString &text);

// Writes the text and one CR LF to a new file at the path, as UTF-8 without a byte-order mark.
// The file is created afresh, readable by its owner only, and a link found in its place is never
// followed: the page text file lives in a folder that other users may write to. Throws Failure
// with the system's description when the file cannot be created or written.
void WritePageTextFile(const QString &path, const QString &text);

} // namespace HTML
