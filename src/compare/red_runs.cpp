#include "compare/red_runs.h"

#include "platform/rich_text_box.h"

namespace RedRuns {

bool isRed(const QTextCharFormat &format)
{
    return format.hasProperty(QTextFormat::ForegroundBrush)
        && format.foreground().color() == colourFromVb(kVbRed);
}

bool endIsRed(const QTextBlock &block)
{
    const QTextBlock next = block.next();
    return next.isValid() && isRed(next.charFormat());
}

bool touches(const QTextBlock &block)
{
    if (endIsRed(block))
        return true;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (isRed(it.fragment().charFormat()))
            return true;
    }
    return false;
}

std::vector<int> startsIn(const QTextBlock &block)
{
    std::vector<int> starts;
    const QTextBlock previous = block.previous();
    bool red = previous.isValid() && endIsRed(previous);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const bool fragmentRed = isRed(fragment.charFormat());
        if (fragmentRed && !red)
            starts.push_back(fragment.position());
        red = fragmentRed;
    }
    if (endIsRed(block) && !red)
        starts.push_back(block.position() + block.length() - 1);
    return starts;
}

} // namespace RedRuns
