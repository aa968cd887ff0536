#include "rules/rule_set.h"

#include <QRegularExpression>

#include <algorithm>

namespace Rules {

namespace {

struct Keyword
{
    const char *word;
    Rule::Kind kind;
};

// Read in both directions: readRuleLine finds a kind by its word, keywordOf a word by its kind. A
// new kind needs a row here and a case in the switch of readRuleLine; without the row no line can
// be read as it, and Rule::text() would write it without its word.
constexpr Keyword kKeywords[] = {
    {"only", Rule::Kind::Only},
    {"without", Rule::Kind::Without},
    {"ignore", Rule::Kind::Ignore},
    {"ignore-case", Rule::Kind::IgnoreCase},
    {"ignore-space", Rule::Kind::IgnoreSpace},
};

QLatin1String keywordOf(Rule::Kind kind)
{
    for (const Keyword &keyword : kKeywords) {
        if (keyword.kind == kind)
            return QLatin1String(keyword.word);
    }
    return {};
}

// Leaves `rule` empty, so a reading holds a rule or a problem but not both.
LineReading problem(int column, const QString &message)
{
    LineReading reading;
    reading.problem = Problem {0, column, message};
    return reading;
}

// Reads "/REGEX/" or "/REGEX/i" into the rule; a pattern that is not written so is plain text.
// `column` is where the argument starts in its line (1-based).
std::optional<Problem> readPattern(Rule &rule, int column)
{
    const QString &argument = rule.argument;
    // "/i" alone is too short to be a flagged expression and stays plain text.
    const bool flagged = argument.size() >= 3 && argument.endsWith(QLatin1String("/i"));
    // Index where the closing slash has to stand. "/ab/i" has 5 characters, so close is 3 and the
    // pattern is mid(1, 2), "ab"; "/ab/" gives 3 as well.
    const qsizetype close = flagged ? argument.size() - 2 : argument.size() - 1;
    // close > 0 keeps a lone "/" from serving as both slashes, and it is tested before at() is
    // reached. "/usr/bin" does not end in a slash, so it is plain text.
    rule.regex = argument.startsWith(QLatin1Char('/')) && close > 0
        && argument.at(close) == QLatin1Char('/');
    if (!rule.regex) {
        rule.pattern = argument;
        return std::nullopt;
    }
    rule.caseInsensitive = flagged;
    rule.pattern = argument.mid(1, close - 1);
    // Both "//" and "//i" end here: close is 1, and mid(1, 0) is empty.
    if (rule.pattern.isEmpty())
        return Problem {0, column,
                        QStringLiteral("The regular expression %1 is empty, so it would ignore "
                                       "every line. To ignore the lines that hold \"%1\", write "
                                       "ignore /\\/\\//.")
                            .arg(argument)};
    // Built only to test the pattern; the rule keeps the text and the flag, not the expression.
    QRegularExpression expression(rule.pattern,
                                  rule.caseInsensitive ? QRegularExpression::CaseInsensitiveOption
                                                       : QRegularExpression::NoPatternOption);
    // `column` is that of the opening slash, so offset 0 of the pattern is column + 1. In "ignore
    // /(a/" the column is 8, and an error offset of 2 would be reported as character 11.
    if (!expression.isValid())
        return Problem {0, column + 1 + int(expression.patternErrorOffset()),
                        QStringLiteral("The regular expression %1 is not valid: %2.")
                            .arg(argument, expression.errorString())};
    return std::nullopt;
}

} // namespace

// Writes a single space after the keyword however many the user typed: "  only   main" comes back
// as "only main".
QString Rule::text() const
{
    const QLatin1String keyword = keywordOf(kind);
    return argument.isEmpty() ? QString(keyword) : keyword + QLatin1Char(' ') + argument;
}

QString Problem::text() const
{
    // The message is filled in last: it can quote what the user typed, and a "%1" in it would
    // otherwise be replaced by a later arg().
    return column > 0
        ? QStringLiteral("Line %1, character %2: %3").arg(line).arg(column).arg(message)
        : QStringLiteral("Line %1: %2").arg(line).arg(message);
}

// Expects one line without its line feed. The indexes stay those of the uncut line, so columns
// count leading blanks too.
LineReading readRuleLine(QStringView line)
{
    qsizetype start = 0;
    while (start < line.size() && line.at(start).isSpace())
        ++start;
    qsizetype end = line.size();
    // A carriage return counts as white space, so lines that end in CR LF read the same as those
    // that end in LF.
    while (end > start && line.at(end - 1).isSpace())
        --end;
    if (start == end || line.at(start) == QLatin1Char('#'))
        return {};
    qsizetype wordEnd = start;
    while (wordEnd < end && !line.at(wordEnd).isSpace())
        ++wordEnd;
    const QStringView word = line.mid(start, wordEnd - start);
    qsizetype argumentStart = wordEnd;
    while (argumentStart < end && line.at(argumentStart).isSpace())
        ++argumentStart;
    // For "  only main" the word starts at index 2 and the argument at index 7, which gives column
    // 8.
    const int column = int(argumentStart) + 1;

    // The whole word has to match, letter case included: "ignore-case" is not taken for "ignore",
    // and "Only" is not a rule.
    const Keyword *found
        = std::find_if(std::begin(kKeywords), std::end(kKeywords),
                       [&](const Keyword &k) { return word == QLatin1String(k.word); });
    if (found == std::end(kKeywords))
        return problem(int(start) + 1,
                       QStringLiteral("\"%1\" is not a rule. A rule starts with only, without, "
                                      "ignore, ignore-case or ignore-space.")
                           .arg(word));
    Rule rule;
    rule.kind = found->kind;
    rule.argument = line.mid(argumentStart, end - argumentStart).toString();
    switch (rule.kind) {
    case Rule::Kind::IgnoreCase:
    case Rule::Kind::IgnoreSpace:
        // In "ignore-case x" the column is 13, so the problem points at the surplus text and not
        // at the keyword.
        if (!rule.argument.isEmpty())
            return problem(column, QStringLiteral("%1 takes nothing after it.").arg(word));
        break;
    case Rule::Kind::Only:
    case Rule::Kind::Without:
        if (rule.argument.isEmpty())
            return problem(0,
                           QStringLiteral("%1 needs a CSS selector after it, such as %1 "
                                          "main or %1 .sidebar.")
                               .arg(word));
        break;
    case Rule::Kind::Ignore:
        if (rule.argument.isEmpty())
            return problem(0,
                           QStringLiteral("ignore needs a text or a /regular expression/ "
                                          "after it."));
        // Sets regex, pattern and caseInsensitive in the rule; on a problem the half-filled rule
        // is dropped with it.
        if (std::optional<Problem> wrong = readPattern(rule, column))
            return problem(wrong->column, wrong->message);
        break;
    }
    LineReading reading;
    reading.rule = rule;
    reading.argumentColumn = rule.argument.isEmpty() ? 0 : column;
    return reading;
}

// Lines with a problem are passed over silently, but still counted, so the numbers agree with
// those of fromText. A scope rule without a selector is a problem, so each column here is at least
// 1.
QList<PlacedSelector> placedSelectors(QStringView text)
{
    QList<PlacedSelector> placed;
    int number = 0;
    for (const QStringView line : text.split(QLatin1Char('\n'))) {
        ++number;
        const LineReading reading = readRuleLine(line);
        if (reading.rule
            && (reading.rule->kind == Rule::Kind::Only
                || reading.rule->kind == Rule::Kind::Without))
            placed.append({number, reading.argumentColumn, *reading.rule});
    }
    return placed;
}

RuleSet RuleSet::fromText(QStringView text, QList<Problem> *problems)
{
    RuleSet set;
    int number = 0;
    for (const QStringView line : text.split(QLatin1Char('\n'))) {
        ++number;
        LineReading reading = readRuleLine(line);
        if (reading.rule)
            set.append(*reading.rule);
        // `problems` may be null; bad lines are then skipped without a word.
        if (reading.problem && problems) {
            reading.problem->line = number;
            problems->append(*reading.problem);
        }
    }
    return set;
}

RuleSet RuleSet::withoutSelectors(const QStringList &selectors) const
{
    RuleSet kept;
    for (const Rule &rule : m_rules) {
        const bool scope = rule.kind == Rule::Kind::Only || rule.kind == Rule::Kind::Without;
        // Only scope rules are compared with the selectors: an ignore rule whose text happens to
        // equal one of them stays.
        if (!scope || !selectors.contains(rule.argument))
            kept.append(rule);
    }
    return kept;
}

bool RuleSet::has(Rule::Kind kind) const
{
    return std::any_of(m_rules.cbegin(), m_rules.cend(),
                       [kind](const Rule &rule) { return rule.kind == kind; });
}

bool RuleSet::ignoresCase() const { return has(Rule::Kind::IgnoreCase); }

bool RuleSet::ignoresSpace() const { return has(Rule::Kind::IgnoreSpace); }

bool RuleSet::hasPatterns() const { return has(Rule::Kind::Ignore); }

bool RuleSet::hasLineRules() const { return hasPatterns() || ignoresCase() || ignoresSpace(); }

bool RuleSet::hasScopeRules() const { return has(Rule::Kind::Only) || has(Rule::Kind::Without); }

QStringList RuleSet::selectors(Rule::Kind kind) const
{
    QStringList found;
    for (const Rule &rule : m_rules) {
        if (rule.kind == kind)
            found.append(rule.argument);
    }
    return found;
}

QStringList RuleSet::lines() const
{
    QStringList texts;
    for (const Rule &rule : m_rules)
        texts.append(rule.text());
    return texts;
}

QString RuleSet::summary() const { return lines().join(QStringLiteral("; ")); }

} // namespace Rules
