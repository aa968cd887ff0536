#include "app/form1.h"
#include "compare/rtb_compare.h"
#include "platform/long_operation.h"
#include "platform/runtime.h"
#include "support/error_trap.h"

// "Find Differences": compares the documents both ways. The display options decide which panes
// show the result; a second press while a run is under way does nothing.
void Form1::PushButton1_Click()
{
    ErrorTrap trap(QStringLiteral("Form1.PushButton1_Click"));
    if (trap.test(100, [&] { return Comparing; }))
        return;
    // A run that the user stops keeps what it has listed and coloured so far.
    LongOperation operation(0, QStringLiteral("Finding differences"));
    trap.step(102, [&] { Comparing = true; });
    trap.step(104, [&] { Runtime::DoEvents(); });
    trap.step(106, [&] { setMousePointer(Pointer::Hourglass); });
    trap.step(108, [&] {
        LongOperation::setStage(QStringLiteral("Finding the lines of document 1 missing from "
                                               "document 2"),
                                0, 0.5);
        RTB::CompareRTB1(*this);
    });
    trap.step(110, [&] {
        LongOperation::setStage(QStringLiteral("Finding the lines of document 2 missing from "
                                               "document 1"),
                                0.5, 1);
        RTB::CompareRTB2(*this);
    });
    trap.finalStep(112, [&] { setMousePointer(Pointer::Default); });
    trap.finalStep(114, [&] { Comparing = false; });
    if (trap.stopped())
        emit findDifferencesStopped();
    else if (!Comparing)
        emit findDifferencesEnded();
}
