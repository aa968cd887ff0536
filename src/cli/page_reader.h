#pragma once

#include "loading/named_documents.h"
#include "rules/rule_set.h"

#include <QElapsedTimer>
#include <QString>

#include <chrono>
#include <memory>
#include <vector>

class Form1;
class WebBrowser;

namespace StreamedDocuments {
class LocalCopy;
} // namespace StreamedDocuments

namespace Cli {

// Turns documents into the text that the window's panes would hold for them, with the window's own
// browser, set up and sized as the window has it, but never shown on a screen and never writing
// the page text file. One reader serves any number of documents with one engine start-up.
//
// It can load several documents at once: each on a page of its own, a browser like the window's
// (the same size, hardening, rules for local files and settling, and text scope), all in the one
// engine. Each page's bounds count from its own start.
class PageReader
{
public:
    // `waitBound` is how long a page may go without progress; `loadBound` how long its load may
    // take in all. The page text is read within the scope of the rules, which stay with the reader
    // for the comparisons of its texts. `pages` is how many documents may load at once.
    PageReader(std::chrono::milliseconds waitBound, std::chrono::milliseconds loadBound,
               Rules::RuleSet rules = {}, int pages = 1);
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

    // Loads at once: up to pageCount() documents, each started on a free page, and finished, in
    // any order, once its page is ready.
    int pageCount() const { return int(m_pages.size()); }
    bool isFree(int page) const { return !m_pages[std::size_t(page)].busy; }
    // Starts the document's load on a free page. Throws Failure, as pageText does, when the
    // document cannot be loaded at all; the page stays free then.
    void startPane(int page, const NamedDocuments::Source &source);
    // Lets the event loop run until the load of some busy page has come to where its text can be
    // taken, and returns that page; -1 when no page is busy.
    int waitForReadyPage();
    // The pane text of the page's document, as paneText gives it; the page is free again. Throws
    // Failure as pageText does.
    QString finishPane(int page);

private:
    struct Page
    {
        WebBrowser *browser = nullptr;
        NamedDocuments::Source source;
        std::unique_ptr<StreamedDocuments::LocalCopy> copy;
        // The time that the start took before the browser's own wait began.
        std::chrono::milliseconds startTime {0};
        bool busy = false;
    };

    void startPage(Page &page, const NamedDocuments::Source &source);
    QString finishPage(Page &page);

    std::unique_ptr<Form1> m_form;
    Rules::RuleSet m_rules;
    std::vector<Page> m_pages;
};

// A document's pane text from its page text, as "Load HTML" or "Load Site" fills a pane.
QString PaneTextOf(const QString &pageText, const NamedDocuments::Source &source);

} // namespace Cli
