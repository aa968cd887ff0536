#include "rules/line_filter.h"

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

QRegularExpression::PatternOptions optionsOf(const Rule &rule)
{
    return rule.caseInsensitive ? QRegularExpression::CaseInsensitiveOption
                                : QRegularExpression::NoPatternOption;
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
        Pattern pattern {int(i), rule.regex, rule.regex ? QString() : rule.pattern, {}};
        if (rule.regex) {
            pattern.expression = QRegularExpression(rule.pattern, optionsOf(rule));
            // A rule set read from a text holds only valid expressions; one made otherwise that
            // is not valid takes nothing out.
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
        else
            m_apart.push_back(p);
    }
    if (!branches.isEmpty()) {
        QRegularExpression joined(QStringLiteral("(?|%1)").arg(branches.join(QLatin1Char('|'))));
        if (joined.isValid()) {
            joined.optimize();
            m_joined = std::move(joined);
        } else {
            // Asked one by one after all.
            m_apart.clear();
            for (std::size_t p = 0; p < m_patterns.size(); ++p)
                m_apart.push_back(p);
        }
    }
    for (const std::size_t p : m_apart)
        m_patterns[p].expression.optimize();
}

bool LineFilter::matches(const Pattern &pattern, QStringView line)
{
    return pattern.regex ? pattern.expression.match(line).hasMatch() : line.contains(pattern.plain);
}

bool LineFilter::ignores(QStringView line) const
{
    if (m_joined && m_joined->match(line).hasMatch())
        return true;
    for (const std::size_t p : m_apart) {
        if (matches(m_patterns[p], line))
            return true;
    }
    return false;
}

int LineFilter::ruleFor(QStringView line) const
{
    for (const Pattern &pattern : m_patterns) {
        if (matches(pattern, line))
            return pattern.rule;
    }
    return -1;
}

} // namespace Rules
