/*
 * Builds the script that reads a page's text within a scope's selectors, and turns the answers
 * that report a problem into errors. readScript appends the selector lists as arguments to a fixed
 * function, which checks the selectors, hides what is left out, reads innerText and puts the page
 * back in a finally block, whichever way it returns. The resulting map is meant for checkAnswer,
 * which throws for a problem with the scope. An answer that says the document has no body passes
 * that check, so hasBody has to be looked at separately.
 */
#include "platform/page_scope.h"

#include "platform/failure.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Runs in the isolated world with the selectors as its two arguments, in one synchronous turn in
// which no script of the page can run between the hiding and the read. The elements to leave out
// are hidden by a style sheet of this world adopted by the document: no element, attribute or
// node changes, so no custom element callback, mutation event or observer of the page is called.
// Its rules take the highest specificity and come after the page's sheets, so only the page's
// own inline !important style, a cascade layer or a shadow tree's style can still show an element;
// those few are hidden by an inline style, which calls no script of the page for an element that
// is not a custom one (a changed attribute fires no mutation event), and anything else is refused.
constexpr const char *kReadScopedText = R"js(
(function (only, without) {
    var body = document.body;
    if (!body)
        return { hasBody: false };
    // Matches an element whose id is both "a" and "b", that is none, with the specificity of 255
    // ids, which the engine does not count beyond.
    var strongest = '#a' + new Array(255).join('#b');

    // An element without a box gives its whole textContent as innerText, script source included,
    // while a reader sees nothing of it.
    function isRendered(element) {
        if (element.getClientRects().length)
            return true;
        if (getComputedStyle(element).display !== 'contents')
            return false;
        var parent = element.parentElement;
        if (parent && parent.shadowRoot && !element.assignedSlot)
            return false;
        parent = element.assignedSlot || parent || (element.parentNode && element.parentNode.host);
        return !parent || isRendered(parent);
    }

    // Whether changing its style attribute calls a script of the page.
    function isCustom(element) {
        if (!element.matches(':defined'))
            return false;
        if (element.localName.indexOf('-') >= 0 || element.hasAttribute('is'))
            return true;
        // An element created with an "is" option has no attribute for it; its markup has one.
        var start = /^<[^\s>]+((?:\s+[^\s=>]+(?:="[^"]*")?)*)/.exec(element.outerHTML);
        return !start || /\sis(=|\s|$)/.test(start[1]);
    }

    for (var s = 0; s < without.length; ++s) {
        try {
            document.querySelector(without[s]);
        } catch (e) {
            return { hasBody: true, badSelector: 'without ' + without[s], reason: String(e.message) };
        }
    }
    for (var t = 0; t < only.length; ++t) {
        try {
            document.querySelector(only[t]);
        } catch (e) {
            return { hasBody: true, badSelector: 'only ' + only[t], reason: String(e.message) };
        }
    }

    var adopted = Array.prototype.slice.call(document.adoptedStyleSheets);
    var restyled = [];
    var watch = null;
    try {
        if (without.length) {
            var sheet = new CSSStyleSheet();
            for (var r = 0; r < without.length; ++r) {
                try {
                    sheet.insertRule(':is(' + without[r] + ', ' + strongest
                                     + ') { display: none !important }', sheet.cssRules.length);
                } catch (e) {
                    // A selector that no rule takes (a pseudo-element) matches no element.
                }
            }
            document.adoptedStyleSheets = adopted.concat([sheet]);
        }
        // The elements that the sheet leaves shown. One inside an element that it hides is not
        // rendered, whatever its own display, and is not looked at.
        var shown = [];
        var left = without.length ? document.querySelectorAll(without.join(', ')) : [];
        var hiddenOne = null;
        for (var k = 0; k < left.length; ++k) {
            if (hiddenOne && hiddenOne.contains(left[k]))
                continue;
            if (getComputedStyle(left[k]).display === 'none')
                hiddenOne = left[k];
            else
                shown.push(left[k]);
        }
        function ruleOf(element) {
            for (var w = 0; w < without.length; ++w) {
                if (element.matches(without[w]))
                    return 'without ' + without[w];
            }
            return 'without ' + without.join(', ');
        }
        if (shown.length) {
            watch = new MutationObserver(function () {});
            watch.observe(document, { subtree: true, childList: true, attributes: true,
                                      characterData: true });
            for (var h = 0; h < shown.length; ++h) {
                var element = shown[h];
                if (!element.style || isCustom(element))
                    return { hasBody: true, keptShown: ruleOf(element) };
                restyled.push([element, element.getAttribute('style')]);
                element.style.setProperty('display', 'none', 'important');
            }
            var changes = watch.takeRecords();
            for (var c = 0; c < changes.length; ++c) {
                if (changes[c].type !== 'attributes' || changes[c].attributeName !== 'style'
                    || shown.indexOf(changes[c].target) < 0)
                    return { hasBody: true, changed: true };
            }
            for (var v = 0; v < shown.length; ++v) {
                if (getComputedStyle(shown[v]).display !== 'none')
                    return { hasBody: true, keptShown: ruleOf(shown[v]) };
            }
        }

        if (!only.length)
            return { hasBody: true, text: isRendered(body) ? String(body.innerText) : '' };
        var any = only.join(', ');
        var matches = document.querySelectorAll(any);
        if (!matches.length)
            return { hasBody: true, noMatch: true };
        var parts = [];
        for (var j = 0; j < matches.length; ++j) {
            var match = matches[j];
            var parent = match.parentElement;
            if (parent && parent.closest(any))
                continue;
            if (isRendered(match))
                parts.push(String(match.innerText));
        }
        return { hasBody: true, text: parts.join('\n') };
    } finally {
        if (watch)
            watch.disconnect();
        // The sheet goes first: putting an attribute back may call the page's scripts.
        if (without.length)
            document.adoptedStyleSheets = adopted;
        for (var b = restyled.length - 1; b >= 0; --b) {
            // Setting the attribute first makes it whole: an inline style changed through
            // its declaration is written to the attribute only later, and removing it before
            // would leave an empty one.
            restyled[b][0].setAttribute('style', restyled[b][1] === null ? '' : restyled[b][1]);
            if (restyled[b][1] === null)
                restyled[b][0].removeAttribute('style');
        }
    }
})
)js";

// Lists the selectors for a message, each in quotes behind its keyword. The list must not be
// empty, since takeLast needs an element; checkAnswer keeps to this because the script answers
// noMatch only when it was given an "only" selector.
QString quotedList(const QStringList &selectors, const char *keyword)
{
    QStringList quoted;
    // Both values go into a single arg call, so a "%1" inside a selector stays as written instead
    // of being filled in by a later call.
    for (const QString &selector : selectors)
        quoted.append(QStringLiteral("\"%1 %2\"").arg(QLatin1String(keyword), selector));
    // Without this case a lone selector would come out with " or " in front of it, as nothing
    // would be left to join before it.
    if (quoted.size() == 1)
        return quoted.first();
    // Taking the last entry out leaves the others for the commas: the selectors a, b and c with
    // the keyword only become "only a", "only b" or "only c".
    const QString last = quoted.takeLast();
    return quoted.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

} // namespace

// The text is one expression, a function called at once, whose value is the answer map. An empty
// list is passed as [] and switches its part off: without "only" selectors the whole body is read,
// and without "without" selectors no style sheet is adopted.
QString PageScope::readScript() const
{
    // A JSON array of strings is also a JavaScript array literal, so quotes and backslashes in a
    // selector are escaped and cannot end the argument early: a[href="x"] is passed as
    // ["a[href=\"x\"]"].
    auto json = [](const QStringList &list) {
        return QString::fromUtf8(
            QJsonDocument(QJsonArray::fromStringList(list)).toJson(QJsonDocument::Compact));
    };
    // The lists must stand in the order of the function's parameters, only before without; both
    // are arrays of strings, so a swap would raise no error and would read the wrong parts. The
    // selector "main" alone ends the script with (["main"], []). The arg call applies to this
    // short template, not to the script before it.
    return QString::fromLatin1(kReadScopedText).trimmed()
        + QStringLiteral("(%1, %2)").arg(json(only), json(without));
}

// The script returns at the first problem it meets, so an answer holds at most one of these keys
// and the order of the tests does not matter. An empty map passes as well; a normal return
// therefore does not prove that there is a text.
void PageScope::checkAnswer(const QVariantMap &answer, const QUrl &page) const
{
    // toDisplayString drops a password from the address, so none reaches a message. Each message
    // fills its places in one arg call, because an address may hold sequences such as %2F that a
    // chained call would take for a place marker.
    const QString where = page.toDisplayString();
    // The value already includes the keyword, as in "without .ad", and the reason is the engine's
    // own error text. The script tries the "without" selectors first, so when both lists hold an
    // invalid one, that of "without" is named.
    if (answer.contains(QStringLiteral("badSelector")))
        throw Failure::refusal(
            QStringLiteral("The selector of \"%1\" is not a CSS selector that the page "
                           "at %2 can use (%3)")
                .arg(answer.value(QStringLiteral("badSelector")).toString(), where,
                     answer.value(QStringLiteral("reason")).toString()));
    // The script queries the "only" selectors together, so this means that none of them matched;
    // one match among several is enough to go on. Matches that exist but are not rendered give an
    // empty text and do not end here.
    if (answer.value(QStringLiteral("noMatch")).toBool())
        throw Failure::refusal(
            QStringLiteral("No element of the page at %1 matches %2, so it has no text "
                           "to compare")
                .arg(where, quotedList(only, "only")));
    // Set when an element is still displayed under the script's style sheet and cannot take an
    // inline style without risk of calling the page's scripts, or stays displayed even with one.
    // The value names the first "without" selector that the element matches.
    if (answer.contains(QStringLiteral("keptShown")))
        throw Failure::refusal(
            QStringLiteral("The page at %1 keeps what \"%2\" leaves out in view by a "
                           "style of its own, so its text cannot be read within the "
                           "rules")
                .arg(where, answer.value(QStringLiteral("keptShown")).toString()));
    // Set when the script's observer recorded anything but style changes on the elements it was
    // hiding. It observes only while it sets inline styles, so a read for which the style sheet
    // was enough does not give this answer.
    if (answer.value(QStringLiteral("changed")).toBool())
        throw Failure::refusal(
            QStringLiteral("The page at %1 changed itself while its text was read "
                           "within the rules, so its text is not read")
                .arg(where));
}
