#pragma once

#include <QString>

// The one uniform report of an unexpected failure in a trapping handler, and the plain message
// of an expected one.

// The fixed tag that every report names before the procedure path.
inline constexpr const char *kProjectTag = "Brindlewick2021/08/31";
// Where users send the screenshot of a report.
inline constexpr const char *kSupportAddress = "support@vantorel.example";

// The report's text for a failure of the given procedure at the given line.
QString ComposeErrorReport(const QString &procedurePath, int line, const QString &description);
// Shows the report: title "Application Error", warning icon, OK only.
void ShowErrorReport(const QString &procedurePath, int line, const QString &description);
// Tells the user of a problem that the program found and declined to go on with (a refusal):
// the description alone, captioned with the application title, warning icon, OK only.
void ShowRefusal(const QString &description);
