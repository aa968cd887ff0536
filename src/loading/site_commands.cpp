#include "app/form1.h"

#include "loading/page_to_text.h"
#include "loading/rtb_load.h"
#include "platform/dialog_service.h"
#include "support/error_trap.h"

// "Load Site #1" and "Load Site #2": a typed address, loaded as the text its page shows. Unlike
// the loads from disk these show no hourglass, do not empty the pane first, add no closing
// carriage return and leave the display mode as it is.

namespace {

// What the address box offers to start from.
constexpr const char *kExampleAddress = "https://www.vantorel.example/samples/sample1.htm";

void loadSite(Form1 &form, int document, const QString &procedurePath)
{
    ErrorTrap trap(procedurePath);
    QString address;
    QString path;

    trap.step(100, [&] {
        address = InputBox(QStringLiteral("Enter URL to .htm file:"), QString(),
                           QString::fromLatin1(kExampleAddress));
    });
    if (trap.test(102, [&] { return address.isEmpty(); }))
        return;
    const QString asked = address;
    bool complete = true;
    trap.step(104, [&] { path = HTML::PageToTextFile(*form.WebBrowser1, address, &complete); });
    trap.step(106, [&] {
        RTB::LoadRTB(*form.fullTextPane(document), path);
        if (!complete)
            HTML::TellTextIncomplete(asked);
    });
}

} // namespace

void Form1::PushButton6_Click() { loadSite(*this, 1, QStringLiteral("Form1.PushButton6_Click")); }

void Form1::PushButton7_Click() { loadSite(*this, 2, QStringLiteral("Form1.PushButton7_Click")); }
