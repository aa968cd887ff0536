#pragma once

#include <QString>

#include <functional>

// The start-up check that the machine is online.
namespace Main {

// The public web host that the check pings once.
inline constexpr const char *kPingHost = "one.one.one.one";
// The warning shown when no reply came back.
inline constexpr const char *kOfflineWarning
    = "You must be online to use this software accurately.";

// Pings kPingHost once and warns, with OK only and no icon, when the output shows no reply.
void CheckConnectivity();

// How the check runs its command line; it takes the same arguments as
// CmdOutput::CaptureCommandOutput. An empty function restores the real capture, so tests can
// answer for the network.
using CommandCapture = std::function<QString(QString &commandLine, bool captureOutput,
                                             bool captureErrors, bool fromOem)>;
void SetConnectivityCapture(CommandCapture capture);

} // namespace Main
