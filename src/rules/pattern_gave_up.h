#pragma once

#include "platform/failure.h"

#include <QString>

namespace Rules {

// A pattern of an ignore rule gave up on a line: matching it would have taken more work than a
// line may cost (a repeat inside a repeat tries ways without end), so whether it takes the line
// out is not known. Thrown with the pattern as the user wrote it; the code that knows the line's
// number and its document adds them on the way up.
class PatternGaveUp : public Failure
{
public:
    explicit PatternGaveUp(QString pattern, int line = 0, int document = 0,
                           QString documentName = {})
        : Failure(sentence(pattern, line, document, documentName))
        , m_pattern(std::move(pattern))
        , m_line(line)
        , m_document(document)
    { }

    const QString &pattern() const { return m_pattern; }
    int line() const { return m_line; }
    int document() const { return m_document; }

    // The same failure on line `line` (1-based) of the text.
    PatternGaveUp onLine(int line) const { return PatternGaveUp(m_pattern, line); }
    // The same failure in document 1 or 2, named as the user named it when a name is given.
    PatternGaveUp inDocument(int document, const QString &name = {}) const
    {
        return PatternGaveUp(m_pattern, m_line, document, name);
    }

private:
    static QString sentence(const QString &pattern, int line, int document, const QString &name)
    {
        QString where = line > 0 ? QStringLiteral(" on line %1").arg(line) : QString();
        if (document > 0)
            where += name.isEmpty()
                ? QStringLiteral(" of document %1").arg(document)
                : QStringLiteral(" of document %1 (\"%2\")").arg(document).arg(name);
        return QStringLiteral("The pattern %1 gave up%2: it tries too many ways to match the line, "
                              "so whether the rule ignores it is not known. Write the pattern "
                              "without a repeat inside a repeat, such as (a+)+ or (.*a){25}.")
            .arg(pattern, where);
    }

    QString m_pattern;
    int m_line;
    int m_document;
};

} // namespace Rules
