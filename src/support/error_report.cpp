/*
 * Builds the text of failure reports and shows them, or a plain refusal, in a message box.
 */
#include "support/error_report.h"

#include "platform/dialog_service.h"

QString ComposeErrorReport(const QString &procedurePath, int line, const QString &description)
{
    return description + QStringLiteral("\r\n") + QStringLiteral("in ") + QLatin1String(kProjectTag)
        + QLatin1Char('.') + procedurePath + QLatin1Char(' ') + QStringLiteral("at line ")
        + QString::number(line) + QStringLiteral("\r\r")
        + QStringLiteral("Please email screenshot of this message to ")
        + QLatin1String(kSupportAddress);
}

void ShowErrorReport(const QString &procedurePath, int line, const QString &description)
{
    MsgBox(ComposeErrorReport(procedurePath, line, description),
           MsgBoxStyle::OkOnly | MsgBoxStyle::Exclamation, QStringLiteral("Application Error"));
}

void ShowRefusal(const QString &description)
{
    // No title is passed, unlike in the error report.
    MsgBox(description, MsgBoxStyle::OkOnly | MsgBoxStyle::Exclamation);
}
