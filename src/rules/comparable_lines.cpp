/*
 * Prepares documents for a line comparison under a filter and works out which lines of one have no
 * equal in the other. Each document first goes through comparableLines, and findMissing then takes
 * two of the results. Both must come from the same folds, or equal lines would get different keys.
 * Flags, keys and the spans passed in share one index per line, which lets ignoredRanges get back
 * from a flag to the document's own text.
 */
#include "rules/comparable_lines.h"

#include "rules/pattern_gave_up.h"

namespace Rules {

using LineDifferences::LineSpan;
using LineDifferences::Pace;
using LineDifferences::Pacer;

ComparableLines comparableLines(const QString &text, const std::vector<LineSpan> &lines,
                                const LineFilter &filter, const Pace *pace)
{
    ComparableLines comparable;
    const QStringView view(text);
    Pacer pacer(pace);
    const Folds folds = filter.folds();
    if (folds.any()) {
        // No folded form is longer than its line, so the text's length is room enough.
        comparable.keyText = QString(text.size(), Qt::Uninitialized);
        auto *out = reinterpret_cast<char16_t *>(comparable.keyText.data());
        qsizetype written = 0;
        comparable.keys.reserve(lines.size());
        for (const LineSpan &line : lines) {
            // Forms are packed with no separator: under the space fold, "a  b" and "c" give "a bc"
            // with keys {0, 3} and {3, 1}.
            const qsizetype length
                = foldInto(view.mid(line.start, line.length), folds, out + written);
            comparable.keys.push_back({int(written), int(length)});
            written += length;
            // The extra one makes an empty line count as progress too.
            pacer.advance(line.length + 1);
        }
        comparable.keyText.truncate(written);
    } else {
        comparable.keyText = text;
        comparable.keys = lines;
    }
    if (filter.hasPatterns()) {
        comparable.ignored.assign(lines.size(), 0);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            try {
                // Patterns are asked about the original line, not its key, so folding never
                // changes what they take out.
                if (filter.ignores(view.mid(lines[i].start, lines[i].length))) {
                    comparable.ignored[i] = 1;
                    ++comparable.ignoredCount;
                }
            } catch (const PatternGaveUp &gaveUp) {
                throw gaveUp.onLine(int(i) + 1);
            }
            pacer.advance(lines[i].length + 1);
        }
    }
    return comparable;
}

std::vector<std::uint8_t> findMissing(const ComparableLines &source, const ComparableLines &other,
                                      const Pace *pace)
{
    std::vector<LineSpan> kept;
    if (other.ignored.empty()) {
        kept = other.keys;
    } else {
        // Relies on ignoredCount matching the set flags; a larger count could wrap the unsigned
        // subtraction.
        kept.reserve(other.keys.size() - std::size_t(other.ignoredCount));
        for (std::size_t i = 0; i < other.keys.size(); ++i) {
            if (!other.ignored[i])
                kept.push_back(other.keys[i]);
        }
    }
    const LineDifferences::LineSet otherLines(other.keyText, std::move(kept), pace);
    std::vector<std::uint8_t> missing
        = LineDifferences::findMissing(source.keyText, source.keys, otherLines, pace);
    // Without patterns in the source, ignored is empty and the result stays as it is.
    for (std::size_t i = 0; i < source.ignored.size(); ++i)
        missing[i] = missing[i] && !source.ignored[i];
    return missing;
}

std::vector<TextRange> ignoredRanges(const std::vector<LineSpan> &lines,
                                     const ComparableLines &comparable)
{
    std::vector<TextRange> ranges;
    for (std::size_t i = 0; i < comparable.ignored.size(); ++i) {
        // Takes positions from lines, since the keys' offsets point into keyText, which folding
        // may have shortened.
        if (comparable.ignored[i] && lines[i].length > 0)
            ranges.push_back({lines[i].start, lines[i].length});
    }
    return ranges;
}

} // namespace Rules
