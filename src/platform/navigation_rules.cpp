/*
 * Decides whether a navigation may go on, from its type, its frame and whether the loaded document
 * and the target are local. refusal returns nothing to let it pass, or the sentence that stopped
 * builds as the reason; it keeps no state between calls.
 */
#include "platform/navigation_rules.h"

#include "platform/local_pages.h"

namespace NavigationRules {

namespace {

bool isLocal(const QUrl &address)
{
    return LocalPages::isPageUrl(address) || address.isLocalFile();
}

// Documents that a frame holds without loading anything.
bool isInline(const QUrl &address)
{
    const QString scheme = address.scheme();
    return scheme == QLatin1String("data")
        || (scheme == QLatin1String("about")
            && (address.path() == QLatin1String("blank")
                || address.path() == QLatin1String("srcdoc")));
}

// Only the fragment is ignored: page.html#a and page.html#b are one document, page.html?x=1 is
// another.
bool sameDocument(const QUrl &one, const QUrl &other)
{
    return one.adjusted(QUrl::RemoveFragment) == other.adjusted(QUrl::RemoveFragment);
}

QString stopped(const QUrl &target)
{
    if (isLocal(target))
        return QStringLiteral("The page tried to open another local file, %1; it was stopped")
            .arg(LocalPages::shownPath(target));
    return QStringLiteral("The page tried to open another page, %1; it was stopped")
        .arg(target.toDisplayString());
}

} // namespace

std::optional<QString> refusal(const QUrl &target, QWebEnginePage::NavigationType type,
                               bool mainFrame, const QUrl &document)
{
    // Tested before the addresses, so a step back within the same document is refused too.
    if (type == QWebEnginePage::NavigationTypeBackForward)
        return stopped(target);
    const bool localDocument = isLocal(document);
    if (!mainFrame) {
        // A data: frame passes in either kind of document; an https: frame passes only in a web
        // page.
        if (isInline(target) || (!localDocument && !isLocal(target)))
            return std::nullopt;
        return stopped(target);
    }
    if (localDocument ? sameDocument(target, document) : !isLocal(target))
        return std::nullopt;
    return stopped(target);
}

} // namespace NavigationRules
