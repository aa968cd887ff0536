#pragma once

#include "compare/closest_line.h"

#include <QString>
#include <QStringView>

// Why a line of one document has no equal line in the other, in words, one sentence a line: the
// closest line there (and how many are as close), how much and in how many places the two differ,
// and where they first differ, with every character that is not plain ASCII, or invisible, named
// by its code point and Unicode name, and look-alikes (by Unicode's confusables) said to look
// alike. Characters are counted and cut as a reader sees them: a surrogate pair, or a letter with
// its combining marks, is one character, always shown whole.
namespace LineExplanation {

// The explanation for `line`, a line of the document that is compared against `other`, the
// document numbered `otherDocument`. Empty when `other` holds an equal line.
QString explain(QStringView line, int otherDocument, const ClosestLine::Index &other);

// How `here` differs from `there`: the first differing place and the characters on each side,
// whether they look alike, the characters around it in a long line, and, where it tells more,
// that only the case differs or which words differ.
QString describeDifference(QStringView here, QStringView there);

// A character as the explanation names it: "U+00A0 NO-BREAK SPACE", a control character by its
// alias ("U+0009 CHARACTER TABULATION"), or what a nameless one is ("U+E000 (private use area)").
QString codePointName(char32_t codePoint);

} // namespace LineExplanation
