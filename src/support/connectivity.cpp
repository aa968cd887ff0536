#include "support/connectivity.h"

#include "platform/dialog_service.h"
#include "support/cmd_output.h"

namespace Main {

namespace {

CommandCapture &capture()
{
    static CommandCapture current;
    return current;
}

} // namespace

void SetConnectivityCapture(CommandCapture replacement) { capture() = std::move(replacement); }

void CheckConnectivity()
{
    // One echo request, waiting at most three seconds for the reply.
    QString commandLine = QStringLiteral("ping -c 1 -W 3 ") + QLatin1String(kPingHost);
    const QString output = capture()
        ? capture()(commandLine, true, false, true)
        : CmdOutput::CaptureCommandOutput(commandLine, true, false, true);
    // Linux's ping prints this only in the line of a reply ("64 bytes from ...").
    if (!output.contains(QLatin1String("bytes from"), Qt::CaseInsensitive))
        MsgBox(QLatin1String(kOfflineWarning), MsgBoxStyle::OkOnly);
}

} // namespace Main
