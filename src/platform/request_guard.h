#pragma once

#include <QWebEngineUrlRequestInterceptor>

// Decides which requests of the pages leave the engine. Every page: no service worker, which would
// outlive the page and answer its requests. A local document (LocalPages): only its own style
// sheets, scripts, fonts and images, each of a name that fits its kind (LocalDocument says which
// files), and nothing that leaves the machine: no page, image, font, form, beacon, ping, prefetch
// or WebSocket at any address. No page opens a file: address except the folder or missing file
// that Navigate itself was asked for; files are shown through the local documents' own scheme.
class RequestGuard final : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RequestGuard)

public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

    // Whether a request of this kind for `target` is refused, made from a page at `firstParty` (the
    // top document) by `initiator` (the origin that asked; empty when the program itself did).
    static bool refuses(QWebEngineUrlRequestInfo::ResourceType kind, const QUrl &target,
                        const QUrl &firstParty, const QUrl &initiator);
};
