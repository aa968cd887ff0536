/*
 * Compares two texts line by line in both directions and turns a compared document into colour
 * ranges. compare() copies and cuts both texts, then takes one of two routes: an active line
 * filter settles both directions together, while without one each direction is searched
 * separately. Either route leaves flags for each line and a count in the documents, and
 * redRanges() later reads those flags, so it needs a document that compare() has filled.
 */
#include "compare/text_comparison.h"

#include "rules/comparable_lines.h"
#include "rules/pattern_gave_up.h"

namespace TextComparison {

namespace {

// Has to run after `missing` is replaced, because Comparison::status() reads the count and not the
// flags. Flags 1, 0, 1 give 2.
void countMissing(ComparedDocument &document)
{
    document.missingCount = 0;
    for (const std::uint8_t flag : document.missing)
        document.missingCount += flag ? 1 : 0;
}

void findMissing(ComparedDocument &source, const ComparedDocument &other)
{
    const LineDifferences::LineSet otherLines(other.text, other.lines);
    source.missing = LineDifferences::findMissing(source.text, source.lines, otherLines);
    countMissing(source);
}

Rules::ComparableLines comparableLines(const ComparedDocument &document, int number,
                                       const Rules::LineFilter &filter)
{
    try {
        return Rules::comparableLines(document.text, document.lines, filter);
    } catch (const Rules::PatternGaveUp &gaveUp) {
        // The filter is handed one document at a time, so the number is added here, where it is
        // known.
        throw gaveUp.inDocument(number);
    }
}

// Both ways under the line rules, as "Find Differences" compares under them.
void findMissingUnder(const Rules::LineFilter &filter, ComparedDocument &one, ComparedDocument &two)
{
    Rules::ComparableLines first = comparableLines(one, 1, filter);
    Rules::ComparableLines second = comparableLines(two, 2, filter);
    one.missing = Rules::findMissing(first, second);
    two.missing = Rules::findMissing(second, first);
    one.ignoredCount = first.ignoredCount;
    two.ignoredCount = second.ignoredCount;
    // The flags are moved out only after both findMissing calls, which take `first` and `second`
    // whole.
    one.ignored = std::move(first.ignored);
    two.ignored = std::move(second.ignored);
    countMissing(one);
    countMissing(two);
}

} // namespace

Comparison compare(const QString &name1, const QString &text1, const QString &name2,
                   const QString &text2, const Rules::RuleSet &rules)
{
    Comparison comparison;
    comparison.one.name = name1;
    comparison.one.text = text1;
    comparison.one.lines = LineDifferences::cutLines(comparison.one.text);
    comparison.two.name = name2;
    comparison.two.text = text2;
    comparison.two.lines = LineDifferences::cutLines(comparison.two.text);
    comparison.ruled = !rules.isEmpty();
    comparison.patterns = rules.hasPatterns();
    const Rules::LineFilter filter(rules);
    // Without an active filter `ignored` stays empty, which isIgnored() reads as no line ignored.
    if (filter.isActive()) {
        findMissingUnder(filter, comparison.one, comparison.two);
        return comparison;
    }
    findMissing(comparison.one, comparison.two);
    findMissing(comparison.two, comparison.one);
    return comparison;
}

std::vector<TextRange> redRanges(const ComparedDocument &document)
{
    LineDifferences::MissingLines all(document.text, document.lines, document.missing, 0);
    const LineDifferences::SourceLines known {document.lines, document.missing};
    return LineDifferences::planColours(document.text, all, &known, nullptr, &document.ignored);
}

} // namespace TextComparison
