#include "rules/near_equals.h"

#include "compare/line_hashes.h"

#include <QStringList>

#include <bit>

namespace Rules {

namespace {

constexpr unsigned kInvisible = 1;
constexpr unsigned kLetterCase = 2;
constexpr unsigned kSpace = 4;

QString kindsOf(unsigned extras)
{
    QStringList kinds;
    if (extras & kInvisible)
        kinds.append(QStringLiteral("invisible characters"));
    if (extras & kLetterCase)
        kinds.append(QStringLiteral("letter case"));
    if (extras & kSpace)
        kinds.append(QStringLiteral("white space"));
    if (kinds.size() == 1)
        return kinds.first();
    const QString last = kinds.takeLast();
    return kinds.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

// Which rules would count the lines as equal; none where invisible characters differ.
QString rulesFor(unsigned extras)
{
    if (extras & kInvisible)
        return {};
    if (extras == (kLetterCase | kSpace))
        return QStringLiteral(": the rules ignore-case and ignore-space would count them as equal");
    return extras == kLetterCase
        ? QStringLiteral(": the rule ignore-case would count them as equal")
        : QStringLiteral(": the rule ignore-space would count them as equal");
}

} // namespace

NearEquals::NearEquals(QString text, LineFilter filter)
    : m_text(std::move(text))
    , m_filter(std::move(filter))
    , m_lines(LineDifferences::cutLines(m_text))
{ }

Folds NearEquals::foldsOf(unsigned extras) const
{
    Folds folds = m_filter.folds();
    folds.invisible = folds.invisible || (extras & kInvisible);
    folds.letterCase = folds.letterCase || (extras & kLetterCase);
    folds.space = folds.space || (extras & kSpace);
    return folds;
}

const NearEquals::Index &NearEquals::indexOf(unsigned extras)
{
    Index &index = m_indexes[extras];
    if (m_indexed[extras])
        return index;
    m_indexed[extras] = true;
    const Folds folds = foldsOf(extras);
    const QStringView text(m_text);
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const QStringView line = text.mid(m_lines[i].start, m_lines[i].length);
        // A line whose fate a pattern left unknown is passed over too: the run that made these
        // explanations judged every line, so there are none but in a text it did not see.
        if (m_filter.verdict(line) != LineFilter::Verdict::Kept)
            continue;
        const QString key = folded(line, folds);
        index.try_emplace(LineDifferences::tailHash(key), int(i));
    }
    return index;
}

int NearEquals::find(QStringView line, unsigned extras)
{
    const Index &index = indexOf(extras);
    const Folds folds = foldsOf(extras);
    const QString key = folded(line, folds);
    const auto found = index.find(LineDifferences::tailHash(key));
    if (found == index.end())
        return -1;
    // The hash says where to look; the forms themselves decide.
    const LineDifferences::LineSpan &span = m_lines[std::size_t(found->second)];
    return folded(QStringView(m_text).mid(span.start, span.length), folds) == key ? found->second
                                                                                  : -1;
}

QString NearEquals::explain(QStringView line, int document)
{
    const Folds inForce = m_filter.folds();
    unsigned already = 0;
    already |= inForce.letterCase ? kLetterCase : 0;
    already |= inForce.space ? kSpace : 0;
    // The fewest kinds of difference first, then in the order invisible, case, space.
    for (int kinds = 1; kinds <= 3; ++kinds) {
        for (unsigned extras = 1; extras < 8; ++extras) {
            if (std::popcount(extras) != kinds || (extras & already))
                continue;
            const int found = find(line, extras);
            if (found >= 0)
                return QStringLiteral("Equal to line %1 of document %2 apart from %3%4.")
                    .arg(found + 1)
                    .arg(document)
                    .arg(kindsOf(extras), rulesFor(extras));
        }
    }
    return {};
}

} // namespace Rules
