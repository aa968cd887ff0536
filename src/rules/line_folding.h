#pragma once

#include <QString>
#include <QStringView>

// The forms under which lines are compared when the rules ignore letter case or white space.
namespace Rules {

struct Folds
{
    // Unicode simple case folding, one code point to one: "Straße" and "STRASSE" stay apart.
    bool letterCase = false;
    // Every run of Unicode White_Space counts as one space, and a run at either end of the line
    // as nothing.
    bool space = false;
    // Characters that show nothing (Unicode's Default_Ignorable_Code_Point) are left out. No rule
    // does this; explanations tell of it.
    bool invisible = false;

    bool any() const { return letterCase || space || invisible; }
};

// Unicode's White_Space property.
bool isWhiteSpace(char32_t codePoint);
// Unicode's Default_Ignorable_Code_Point property: zero-width spaces and joiners, soft hyphens,
// direction marks, variation selectors, byte-order marks and the like.
bool isInvisible(char32_t codePoint);

// Writes the folded form of the line to `out`, which has room for line.size() characters at
// least (no folded form is longer than its line), and returns its length.
qsizetype foldInto(QStringView line, Folds folds, char16_t *out);

// The folded form of a line.
QString folded(QStringView line, Folds folds);

} // namespace Rules
