#include "platform/request_guard.h"

#include "platform/local_pages.h"

namespace {

bool isLocal(const QUrl &address)
{
    return LocalPages::isPageUrl(address) || address.isLocalFile();
}

// Addresses whose content the engine holds already: nothing leaves the machine for them.
bool staysInside(const QUrl &address)
{
    const QString scheme = address.scheme();
    return scheme == QLatin1String("data") || scheme == QLatin1String("blob")
        || scheme == QLatin1String("about");
}

} // namespace

bool RequestGuard::refuses(QWebEngineUrlRequestInfo::ResourceType kind, const QUrl &target,
                           const QUrl &firstParty, const QUrl &initiator)
{
    if (kind == QWebEngineUrlRequestInfo::ResourceTypeServiceWorker)
        return true;
    if (kind == QWebEngineUrlRequestInfo::ResourceTypeMainFrame) {
        // Navigate's own loads have no initiator. A page's own navigations are judged by the
        // page's navigation rules first; a local page's never leave the machine nor reach a file.
        if (target.isLocalFile())
            return !initiator.isEmpty();
        return isLocal(initiator) && !LocalPages::isPageUrl(target);
    }
    if (target.isLocalFile())
        return true;
    const bool fromLocalPage = isLocal(firstParty) || isLocal(initiator);
    if (LocalPages::isPageUrl(target))
        return !LocalPages::isPageUrl(firstParty)
            || !LocalPages::fitsKind(kind, target.path(), firstParty.path());
    return fromLocalPage && !staysInside(target);
}

void RequestGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (refuses(info.resourceType(), info.requestUrl(), info.firstPartyUrl(), info.initiator()))
        info.block(true);
}
