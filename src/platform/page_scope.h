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
    // synchronous turn in which no script of the page runs between hiding and reading: the
    // elements to leave out are given display: none by a style sheet adopted for the read (an
    // inline style of the highest priority for the few that the page's own styles keep shown),
    // the text is read, and the page is put back as it was. A body or a match of `only` that is
    // not rendered gives no text. With `only`, the text is the innerText of the outermost
    // matching elements that are rendered, in document order, joined by one line feed. The
    // answer is a map: "hasBody", "text", or "noMatch", "badSelector", "keptShown" or "changed"
    // when the scope cannot be read.
    QString readScript() const;

    // Throws Failure, naming the selector, when the answer says that no element matched the
    // `only` selectors, that a selector is not valid, or that the page keeps what is left out
    // in view or changed itself during the read.
    void checkAnswer(const QVariantMap &answer, const QUrl &page) const;
};
