#pragma once

#include <QString>
#include <QUrl>
#include <QWebEnginePage>

#include <optional>

// Which navigations a page may make of its own (links it follows by script, refreshes, forms, its
// history, its frames). The browser shows the document it was asked for and nothing else that a
// page could put in its place: a refused navigation of the page itself ends the load, and the
// reason below is what reading its text gives instead of a text; a refused frame stays empty.
namespace NavigationRules {

// Why the page may not make this navigation; none when it may. `document` is the address that
// the load asked for (for a local file, the address it is shown under).
// - No page goes back or forward in its history: that only leads to documents not asked for.
// - A local document (a file, or the folder or missing file asked for) moves only within itself:
//   to its own '#' parts, or reloads itself; its frames hold nothing but empty or inline
//   documents (about:blank, srcdoc, data:).
// - A web page may go to other web pages as in a browser, never to a local file or folder.
std::optional<QString> refusal(const QUrl &target, QWebEnginePage::NavigationType type,
                               bool mainFrame, const QUrl &document);

} // namespace NavigationRules
