#include "app/form1.h"

#include "loading/load_commands.h"
#include "loading/page_to_text.h"
#include "loading/rtb_load.h"
#include "platform/dialog_service.h"
#include "platform/long_operation.h"
#include "platform/rich_text_box.h"
#include "support/error_trap.h"

// "Load Site #1" and "Load Site #2": a typed address, loaded as the text its page shows. Unlike
// the loads from disk these show no hourglass, do not empty the pane first, add no closing
// carriage return and leave the display mode as it is.

namespace {

// What the address box offers to start from.
constexpr const char *kExampleAddress = "https://www.vantorel.example/samples/sample1.htm";

QString siteProcedurePath(int document)
{
    return document == 1 ? QStringLiteral("Form1.PushButton6_Click")
                         : QStringLiteral("Form1.PushButton7_Click");
}

// The steps after the box has been answered: the address's page text into document N's pane.
// Whether it was loaded, with no failure on the way.
bool loadAddress(Form1 &form, int document, ErrorTrap &trap, QString &address)
{
    bool loaded = false;
    QString path;
    const QString asked = address;
    bool complete = true;
    RichTextBox *pane = form.fullTextPane(document);
    // A load that the user stops leaves the pane as it was before the load.
    LongOperation operation(document, QStringLiteral("Loading"));
    operation.onStopped([pane, before = pane->content()] { pane->restoreContent(before); });
    operation.onStopped([&form, document, before = form.loadedFrom(document)] {
        form.setLoadedFrom(document, before);
    });
    trap.step(104, [&] { path = HTML::PageToTextFile(*form.WebBrowser1, address, &complete); });
    trap.step(106, [&] {
        LongOperation::setStage(QStringLiteral("Filling the pane"), 0.85, 1);
        loaded = RTB::LoadPageText(*pane, path, asked);
        form.setLoadedFrom(document, asked);
        if (!complete)
            HTML::TellTextIncomplete(asked);
    });
    return loaded && !trap.failed();
}

void loadSite(Form1 &form, int document)
{
    ErrorTrap trap(siteProcedurePath(document));
    QString address;

    trap.step(100, [&] {
        address = InputBox(QStringLiteral("Enter URL to .htm file:"), QString(),
                           QString::fromLatin1(kExampleAddress));
    });
    if (trap.test(102, [&] { return address.isEmpty(); }))
        return;
    loadAddress(form, document, trap, address);
}

} // namespace

void Form1::PushButton6_Click() { loadSite(*this, 1); }

void Form1::PushButton7_Click() { loadSite(*this, 2); }

namespace LoadCommands {

bool LoadSite(Form1 &form, int document, const QString &address)
{
    ErrorTrap trap(siteProcedurePath(document));
    QString typed = address;
    return loadAddress(form, document, trap, typed);
}

} // namespace LoadCommands
