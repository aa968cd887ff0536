#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

// The parts of a page whose text is read: the elements that match any `only` selector (all of
// the body when there is none), without the elements that match a `without` selector. Selectors
// are CSS selectors as document.querySelectorAll reads them.
struct PageScope
{
    QStringList only;
    QStringList without;

    bool isEmpty() const { return only.isEmpty() && without.isEmpty(); }
    friend bool operator==(const PageScope &, const PageScope &) = default;

    // The script that reads the page's text within this scope, in the isolated world, in one
    // synchronous turn: the elements to leave out are given display: none by an inline style
    // of the highest priority, the text is read, and their style attributes are put back as
    // they were, before any script of the page can run again. With `only`, the text is the
    // innerText of the outermost matching elements that are displayed, in document order,
    // joined by one line feed. The answer is a map: "hasBody", "text", and "noMatch" or
    // "badSelector" when the scope cannot be read.
    QString readScript() const;

    // Throws Failure, naming the selector, when the answer says that no element matched the
    // `only` selectors or that a selector is not valid.
    void checkAnswer(const QVariantMap &answer, const QUrl &page) const;
};
