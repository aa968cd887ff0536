#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>

struct pcre2_real_code_16;

namespace Rules {

// A regular expression read as QRegularExpression reads it (PCRE2 on UTF-16 with Qt's default
// options, or ignoring case), matched with a bound on the work of each line. Qt gives PCRE2 no
// limit but its default, which lets a pattern such as (a+)+$ search a short line for a tenth of a
// second from every position, and then reports the limit as "no match"; here the limit scales
// with the line and reaching it is an answer of its own.
class BoundedExpression
{
public:
    enum class Outcome { NoMatch, Match, GaveUp };

    BoundedExpression() = default;
    BoundedExpression(const QString &pattern, bool caseInsensitive);

    bool isValid() const { return m_code != nullptr; }
    // Where in the line the expression matches, as QRegularExpression::match().hasMatch() says,
    // or that it gave up. A line that is not valid UTF-16 (a lone surrogate) matches nothing, as
    // with Qt.
    Outcome match(QStringView line) const;

    // PCRE2's match limit for a line of this length: how many steps the search from one position
    // of the line may take. Ten a character lets a pattern that reads a line of a million
    // characters in a few steps a character through; the floor bounds the search of a short line
    // to a fraction of a millisecond a position.
    static std::uint32_t stepLimit(qsizetype length);

private:
    std::shared_ptr<pcre2_real_code_16> m_code;
};

} // namespace Rules
