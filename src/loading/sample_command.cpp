#include "app/form1.h"

#include "loading/page_to_text.h"
#include "loading/rtb_load.h"
#include "platform/long_operation.h"
#include "platform/rich_text_box.h"
#include "platform/runtime.h"
#include "support/error_trap.h"

// "Load Sample/Example HTML": the two sample pages installed beside the program, the first into
// document 1 and the second into document 2. Neither is looked for first: a missing sample gives
// whatever the browser shows for it.
void Form1::PushButton11_Click()
{
    ErrorTrap trap(QStringLiteral("Form1.PushButton11_Click"));
    QString path;
    // A load that the user stops leaves both panes as they were before it.
    LongOperation operation(0, QStringLiteral("Loading"));
    for (RichTextBox *pane : {RichTextBox1, RichTextBox2})
        operation.onStopped([pane, before = pane->content()] { pane->restoreContent(before); });
    for (int document : {1, 2})
        operation.onStopped(
            [this, document, before = loadedFrom(document)] { setLoadedFrom(document, before); });

    trap.step(104,
              [&] { path = Runtime::ProgramFolder() + QStringLiteral("/Samples/sample1.htm"); });
    QString sample;
    bool complete = true;
    trap.step(106, [&] {
        sample = path;
        HTML::PageToTextFile(*WebBrowser1, path, &complete);
    });
    trap.step(108, [&] {
        RTB::LoadPageText(*RichTextBox1, path, QStringLiteral("sample1.htm"));
        setLoadedFrom(1, QStringLiteral("sample1.htm"));
        if (!complete)
            HTML::TellTextIncomplete(sample);
    });
    trap.step(110, [&] { RTB::AppendClosingReturn(*RichTextBox1); });
    trap.step(112,
              [&] { path = Runtime::ProgramFolder() + QStringLiteral("/Samples/sample2.htm"); });
    complete = true;
    trap.step(114, [&] {
        sample = path;
        HTML::PageToTextFile(*WebBrowser1, path, &complete);
    });
    trap.step(116, [&] {
        RTB::LoadPageText(*RichTextBox2, path, QStringLiteral("sample2.htm"));
        setLoadedFrom(2, QStringLiteral("sample2.htm"));
        if (!complete)
            HTML::TellTextIncomplete(sample);
    });
    trap.step(118, [&] { RTB::AppendClosingReturn(*RichTextBox2); });
    trap.step(120, [&] { setOptionValue(Option1, true); });
}
