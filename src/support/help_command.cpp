#include "app/form1.h"

#include "platform/dialog_service.h"
#include "support/error_trap.h"
#include "support/web_addresses.h"

// "Help": where to send questions. The address is plain text in the message.
void Form1::PushButton10_Click()
{
    ErrorTrap trap(QStringLiteral("Form1.PushButton10_Click"));
    trap.step(100, [&] {
        MsgBox(QStringLiteral("Questions? Please contact Team Trevalon at ")
                   + QLatin1String(kContactPageAddress),
               MsgBoxStyle::OkOnly);
    });
}
