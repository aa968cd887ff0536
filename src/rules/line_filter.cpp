#include "rules/line_filter.h"

#include "rules/pattern_gave_up.h"

#include <QRegularExpression>

namespace Rules {

namespace {

// Whether an expression means the same as one branch of a larger one: `(?|(?:a)|(?:b))` matches
// wherever a or b would, as long as neither refers to the whole pattern or to a group by name or
// by an absolute call, changes the pattern's start options, quotes to its end, or starts a comment
// that would run to its end. Judged on the text alone, so some harmless expressions are kept
// apart too; that costs only time.
bool joinable(const QString &pattern)
{
    static const char *const kOutside[]
        = {"(*", "(?R", "(?&", "(?P", "(?C", "(?'", "\\g", "\\k", "\\Q", "#"};
    for (const char *text : kOutside) {
        if (pattern.contains(QLatin1String(text)))
            return false;
    }
    for (qsizetype i = 0; i + 2 < pattern.size(); ++i) {
        if (pattern.at(i) != QLatin1Char('(') || pattern.at(i + 1) != QLatin1Char('?'))
            continue;
        const QChar next = pattern.at(i + 2);
        const QChar after = i + 3 < pattern.size() ? pattern.at(i + 3) : QChar();
        // A named group, a call of a group by number.
        if (next == QLatin1Char('<') && after != QLatin1Char('=') && after != QLatin1Char('!'))
            return false;
        if (next.isDigit() || next == QLatin1Char('+')
            || (next == QLatin1Char('-') && after.isDigit()))
            return false;
    }
    return true;
}

} // namespace

LineFilter::LineFilter(const RuleSet &rules)
{
    m_folds.letterCase = rules.ignoresCase();
    m_folds.space = rules.ignoresSpace();
    const QList<Rule> &all = rules.rules();
    for (qsizetype i = 0; i < all.size(); ++i) {
        const Rule &rule = all.at(i);
        if (rule.kind != Rule::Kind::Ignore)
            continue;
        Pattern pattern {
            int(i), rule.regex, rule.regex ? QString() : rule.pattern, {}, rule.argument};
        if (rule.regex) {
            pattern.expression = BoundedExpression(rule.pattern, rule.caseInsensitive);
            // A rule set read from a text holds only valid expressions (QRegularExpression's
            // check, the same compilation); one made otherwise that is not valid takes nothing
            // out.
            if (!pattern.expression.isValid())
                continue;
        }
        m_patterns.push_back(std::move(pattern));
    }
    if (m_patterns.empty())
        return;

    QStringList branches;
    for (std::size_t p = 0; p < m_patterns.size(); ++p) {
        const Rule &rule = all.at(m_patterns[p].rule);
        if (!rule.regex)
            branches.append(QStringLiteral("(?:%1)").arg(QRegularExpression::escape(rule.pattern)));
        else if (joinable(rule.pattern))
            branches.append(
                QStringLiteral("(?%1:%2)")
                    .arg(rule.caseInsensitive ? QStringLiteral("i") : QString(), rule.pattern));
        else {
            m_apart.push_back(p);
            continue;
        }
        m_inJoined.push_back(p);
    }
    if (!branches.isEmpty()) {
        BoundedExpression joined(QStringLiteral("(?|%1)").arg(branches.join(QLatin1Char('|'))),
                                 false);
        if (joined.isValid()) {
            m_joined = std::move(joined);
        } else {
            // Asked one by one after all.
            m_inJoined.clear();
            m_apart.clear();
            for (std::size_t p = 0; p < m_patterns.size(); ++p)
                m_apart.push_back(p);
        }
    }
}

BoundedExpression::Outcome LineFilter::match(const Pattern &pattern, QStringView line)
{
    if (pattern.regex)
        return pattern.expression.match(line);
    return line.contains(pattern.plain) ? BoundedExpression::Outcome::Match
                                        : BoundedExpression::Outcome::NoMatch;
}

LineFilter::Judgement LineFilter::judge(QStringView line) const
{
    using Outcome = BoundedExpression::Outcome;
    Judgement judgement;
    const auto ask = [&](std::size_t p) {
        const Outcome outcome = match(m_patterns[p], line);
        if (outcome == Outcome::GaveUp && judgement.gaveUp < 0)
            judgement.gaveUp = int(p);
        return outcome == Outcome::Match;
    };
    if (m_joined) {
        const Outcome joined = m_joined->match(line);
        if (joined == Outcome::Match)
            return {true, -1};
        // The joined search from a position does the work of all its patterns there: each alone
        // may stay within the bound, and one that does not is named.
        if (joined == Outcome::GaveUp) {
            for (const std::size_t p : m_inJoined) {
                if (ask(p))
                    return {true, -1};
            }
        }
    }
    for (const std::size_t p : m_apart) {
        if (ask(p))
            return {true, -1};
    }
    return judgement;
}

bool LineFilter::ignores(QStringView line) const
{
    const Judgement judgement = judge(line);
    if (judgement.gaveUp >= 0)
        throw PatternGaveUp(m_patterns[std::size_t(judgement.gaveUp)].written);
    return judgement.ignored;
}

LineFilter::Verdict LineFilter::verdict(QStringView line) const
{
    const Judgement judgement = judge(line);
    return judgement.ignored    ? Verdict::Ignored
        : judgement.gaveUp >= 0 ? Verdict::Unknown
                                : Verdict::Kept;
}

int LineFilter::ruleFor(QStringView line) const
{
    for (const Pattern &pattern : m_patterns) {
        if (match(pattern, line) == BoundedExpression::Outcome::Match)
            return pattern.rule;
    }
    return -1;
}

} // namespace Rules
