#pragma once

#include <QString>

// How the engine ended a page's load. A failed load still leaves a document: the engine's own
// error page, which a browser shows in its place.
struct LoadEnd
{
    enum class Status { Succeeded, Stopped, Failed };

    Status status = Status::Succeeded;
    // The error code is the server's HTTP status rather than one of the engine's own.
    bool httpStatus = false;
    int errorCode = 0;
    QString errorString;
    // The engine shows its own error page in place of the page (nothing of the page arrived).
    bool errorPage = false;
};
