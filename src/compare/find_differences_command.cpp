#include "app/form1.h"
#include "compare/rtb_compare.h"
#include "platform/runtime.h"
#include "support/error_trap.h"

// "Find Differences": compares the documents both ways. The display options decide which panes
// show the result; a second press while a run is under way does nothing.
void Form1::PushButton1_Click()
{
    ErrorTrap trap(QStringLiteral("Form1.PushButton1_Click"));
    if (trap.test(100, [&] { return Comparing; }))
        return;
    trap.step(102, [&] { Comparing = true; });
    trap.step(104, [&] { Runtime::DoEvents(); });
    trap.step(106, [&] { setMousePointer(Pointer::Hourglass); });
    trap.step(108, [&] { RTB::CompareRTB1(*this); });
    trap.step(110, [&] { RTB::CompareRTB2(*this); });
    trap.step(112, [&] { setMousePointer(Pointer::Default); });
    trap.step(114, [&] { Comparing = false; });
    if (!Comparing)
        emit findDifferencesEnded();
}
