#include "platform/page_scope.h"

#include "platform/failure.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Runs in the isolated world with the selectors as its two arguments. Everything happens in one
// synchronous turn, so the page's own scripts (observers included, whose callbacks come later)
// can neither see the elements hidden nor change what is read; their style attributes are back
// as they were before the turn ends.
constexpr const char *kReadScopedText = R"js(
(function (only, without) {
    var body = document.body;
    if (!body)
        return { hasBody: false };
    var hidden = [];
    try {
        for (var s = 0; s < without.length; ++s) {
            var left;
            try {
                left = document.querySelectorAll(without[s]);
            } catch (e) {
                return { hasBody: true, badSelector: 'without ' + without[s], reason: String(e.message) };
            }
            for (var i = 0; i < left.length; ++i) {
                var element = left[i];
                if (!element.style)
                    continue;
                hidden.push([element, element.getAttribute('style')]);
                element.style.setProperty('display', 'none', 'important');
            }
        }
        if (!only.length)
            return { hasBody: true, text: String(body.innerText) };
        for (var t = 0; t < only.length; ++t) {
            try {
                document.querySelector(only[t]);
            } catch (e) {
                return { hasBody: true, badSelector: 'only ' + only[t], reason: String(e.message) };
            }
        }
        var any = only.join(', ');
        var found = document.querySelectorAll(any);
        if (!found.length)
            return { hasBody: true, noMatch: true };
        var parts = [];
        for (var j = 0; j < found.length; ++j) {
            var match = found[j];
            var parent = match.parentElement;
            if (parent && parent.closest(any))
                continue;
            // An element that is not displayed shows a reader nothing; its innerText would be
            // all of its text.
            if (!match.getClientRects().length && getComputedStyle(match).display !== 'contents')
                continue;
            parts.push(String(match.innerText));
        }
        return { hasBody: true, text: parts.join('\n') };
    } finally {
        for (var k = hidden.length - 1; k >= 0; --k) {
            // Setting the attribute first makes it whole: an inline style changed through
            // its declaration is written to the attribute only later, and removing it before
            // would leave an empty one.
            hidden[k][0].setAttribute('style', hidden[k][1] === null ? '' : hidden[k][1]);
            if (hidden[k][1] === null)
                hidden[k][0].removeAttribute('style');
        }
    }
})
)js";

QString quotedList(const QStringList &selectors, const char *keyword)
{
    QStringList quoted;
    for (const QString &selector : selectors)
        quoted.append(QStringLiteral("\"%1 %2\"").arg(QLatin1String(keyword), selector));
    if (quoted.size() == 1)
        return quoted.first();
    const QString last = quoted.takeLast();
    return quoted.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

} // namespace

QString PageScope::readScript() const
{
    auto json = [](const QStringList &list) {
        return QString::fromUtf8(
            QJsonDocument(QJsonArray::fromStringList(list)).toJson(QJsonDocument::Compact));
    };
    return QString::fromLatin1(kReadScopedText).trimmed()
        + QStringLiteral("(%1, %2)").arg(json(only), json(without));
}

void PageScope::checkAnswer(const QVariantMap &answer, const QUrl &page) const
{
    const QString where = page.toDisplayString();
    if (answer.contains(QStringLiteral("badSelector")))
        throw Failure(QStringLiteral("The selector of \"%1\" is not a CSS selector that the page "
                                     "at %2 can use (%3)")
                          .arg(answer.value(QStringLiteral("badSelector")).toString(), where,
                               answer.value(QStringLiteral("reason")).toString()));
    if (answer.value(QStringLiteral("noMatch")).toBool())
        throw Failure(QStringLiteral("No element of the page at %1 matches %2, so it has no text "
                                     "to compare")
                          .arg(where, quotedList(only, "only")));
}
