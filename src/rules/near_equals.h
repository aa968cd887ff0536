#pragma once

#include "compare/line_differences.h"
#include "rules/line_filter.h"

#include <QString>
#include <QStringView>

#include <boost/unordered/unordered_flat_map.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace Rules {

// Finds, for a line that has no equal line in a document, a line of the document that it would
// equal apart from letter case, white space or invisible characters, beyond the folds that the
// comparison used: what the rules ignore-case and ignore-space would take out, and what no rule
// takes out. The lines that the comparison's patterns took out are not looked at. Each kind of
// difference is indexed the first time it is asked about.
class NearEquals
{
public:
    NearEquals(QString text, LineFilter filter);
    NearEquals(const NearEquals &) = delete;
    NearEquals &operator=(const NearEquals &) = delete;

    // A sentence that names the line of the document (numbered `document`) and what differs, the
    // fewest kinds of difference first; empty when no such line exists.
    QString explain(QStringView line, int document);

private:
    // One index a combination of extra folds (bit 0 invisible, 1 letter case, 2 white space): the
    // hash of each line's folded form, with the first line that has it.
    using Index = boost::unordered_flat_map<std::uint64_t, int>;
    Folds foldsOf(unsigned extras) const;
    const Index &indexOf(unsigned extras);
    // The first line of the document whose form under the folds equals the line's, or -1.
    int find(QStringView line, unsigned extras);

    QString m_text;
    LineFilter m_filter;
    std::vector<LineDifferences::LineSpan> m_lines;
    std::array<Index, 8> m_indexes;
    std::array<bool, 8> m_indexed {};
    QString m_scratch;
};

} // namespace Rules
