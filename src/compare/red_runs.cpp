#include "compare/red_runs.h"

#include "platform/rich_text_box.h"

namespace RedRuns {

namespace {

bool isRed(const QColor &colour) { return colour == colourFromVb(kVbRed); }

// The line with its carriage return, when it has one.
int endWithReturn(const RichTextBox &pane, int line)
{
    return line + 1 < pane.lineCount() ? pane.lineEnd(line) + 1 : pane.lineEnd(line);
}

} // namespace

bool touches(const RichTextBox &pane, int line)
{
    for (const TextStore::ColourRun &run :
         pane.colourRuns(pane.lineStart(line), endWithReturn(pane, line))) {
        if (isRed(run.colour))
            return true;
    }
    return false;
}

std::vector<int> startsIn(const RichTextBox &pane, int line)
{
    std::vector<int> starts;
    const int start = pane.lineStart(line);
    // A run that goes on from the line before starts there, not here.
    int redUpTo = start > 0 && isRed(pane.colourAt(start - 1)) ? start : -1;
    for (const TextStore::ColourRun &run : pane.colourRuns(start, endWithReturn(pane, line))) {
        if (!isRed(run.colour))
            continue;
        if (run.start != redUpTo)
            starts.push_back(run.start);
        redUpTo = run.end;
    }
    return starts;
}

} // namespace RedRuns
