#pragma once

#include "compare/closest_line.h"

#include <QString>
#include <QStringView>

// Why a line of one document has no equal line in the other, in words: the closest line there and
// where the two differ, with every invisible or look-alike character named by its code point.
// Characters are never cut in half: a surrogate pair or a letter with its combining marks is
// always shown whole.
namespace LineExplanation {

// The explanation for `line`, a line of the document that is compared against `other`, the
// document numbered `otherDocument`. Empty when `other` holds an equal line.
QString explain(QStringView line, int otherDocument, const ClosestLine::Index &other);

// How `here` differs from `there`: the first differing place and the characters on each side,
// and, where it tells more, that only the case differs or which words differ.
QString describeDifference(QStringView here, QStringView there);

// A character as the explanation names it: "U+00A0 NO-BREAK SPACE", or "U+00E9" for one it has
// no name for.
QString codePointName(char32_t codePoint);

} // namespace LineExplanation
