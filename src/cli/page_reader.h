#pragma once

#include "loading/named_documents.h"
#include "rules/rule_set.h"

#include <QString>

#include <chrono>
#include <memory>

class Form1;

namespace Cli {

// Turns documents into the text that the window's panes would hold for them, with the window's own
// browser, set up and sized as the window has it, but never shown on a screen and never writing
// the page text file. One reader serves any number of documents with one engine start-up.
class PageReader
{
public:
    // `waitBound` is how long a page may go without progress; `loadBound` how long its load may
    // take in all. The page text is read within the scope of the rules, which stay with the reader
    // for the comparisons of its texts.
    PageReader(std::chrono::milliseconds waitBound, std::chrono::milliseconds loadBound,
               Rules::RuleSet rules = {});
    ~PageReader();
    PageReader(const PageReader &) = delete;
    PageReader &operator=(const PageReader &) = delete;

    // The page text: the body's innerText as the engine gives it. Throws Failure with one
    // sentence about what went wrong (a missing, unreadable or binary file, a folder, a stream
    // that is too long, an address that cannot be loaded or does not complete within the
    // bounds).
    QString pageText(const NamedDocuments::Source &source);

    // The text of the document's full-text pane after the window loads it: the page text file's
    // bytes as the pane reads them, with the closing carriage return for a file or a stream.
    QString paneText(const NamedDocuments::Source &source);

    const Rules::RuleSet &rules() const { return m_rules; }

private:
    QString readPage(const QString &location);

    std::unique_ptr<Form1> m_form;
    Rules::RuleSet m_rules;
};

} // namespace Cli
