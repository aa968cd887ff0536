#include "rules/line_folding.h"

#include <QChar>

#include <cstdint>

namespace Rules {

bool isWhiteSpace(char32_t c)
{
    if (c <= 0x20)
        return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    if (c < 0x85)
        return false;
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028
        || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool isInvisible(char32_t c)
{
    if (c < 0xAD)
        return false;
    struct Range
    {
        char32_t first;
        char32_t last;
    };
    // DerivedCoreProperties.txt, Unicode 15.
    static constexpr Range kRanges[] = {
        {0x00AD, 0x00AD},   {0x034F, 0x034F}, {0x061C, 0x061C},   {0x115F, 0x1160},
        {0x17B4, 0x17B5},   {0x180B, 0x180F}, {0x200B, 0x200F},   {0x202A, 0x202E},
        {0x2060, 0x206F},   {0x3164, 0x3164}, {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},
        {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
        {0xE0000, 0xE0FFF},
    };
    for (const Range &range : kRanges) {
        if (c < range.first)
            return false;
        if (c <= range.last)
            return true;
    }
    return false;
}

namespace {

// What the folds do to each ASCII character: its folded form, and whether it is white space.
struct AsciiTables
{
    char16_t identity[128];
    char16_t lower[128];
    std::uint8_t blank[128];
    std::uint8_t none[128];

    AsciiTables()
    {
        for (char16_t c = 0; c < 128; ++c) {
            identity[c] = c;
            lower[c] = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
            blank[c] = isWhiteSpace(c) ? 1 : 0;
            none[c] = 0;
        }
    }
};

} // namespace

qsizetype foldInto(QStringView line, Folds folds, char16_t *out)
{
    static const AsciiTables tables;
    const char16_t *const map = folds.letterCase ? tables.lower : tables.identity;
    const std::uint8_t *const blank = folds.space ? tables.blank : tables.none;
    const char16_t *in = line.utf16();
    const qsizetype size = line.size();
    qsizetype written = 0;
    // A blank is written only when a character that is not white space follows it, so runs at
    // either end leave nothing.
    unsigned pendingSpace = 0;
    for (qsizetype i = 0; i < size;) {
        const char16_t unit = in[i];
        if (unit < 0x80) {
            // Without branches, for the most common characters: each write lands at `written`,
            // which never passes the characters read so far, and counts only when it is kept.
            const unsigned isBlank = blank[unit];
            out[written] = u' ';
            written += ~isBlank & pendingSpace & 1;
            out[written] = map[unit];
            written += ~isBlank & 1;
            pendingSpace = isBlank & (pendingSpace | unsigned(written != 0));
            ++i;
            continue;
        }
        char32_t code = unit;
        qsizetype width = 1;
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(in[i + 1])) {
            code = QChar::surrogateToUcs4(unit, in[i + 1]);
            width = 2;
        }
        i += width;
        if (folds.invisible && isInvisible(code))
            continue;
        if (folds.space && isWhiteSpace(code)) {
            pendingSpace = written != 0;
            continue;
        }
        if (pendingSpace) {
            out[written++] = u' ';
            pendingSpace = 0;
        }
        if (folds.letterCase) {
            // Qt's folding of one code point is Unicode's simple folding.
            const char32_t fold = QChar::toCaseFolded(code);
            // No simple folding leaves its plane; should one ever, the character stays as it is,
            // so that no folded form is longer than its line.
            if ((fold > 0xFFFF) == (width == 2))
                code = fold;
        }
        if (width == 2) {
            out[written++] = QChar::highSurrogate(code);
            out[written++] = QChar::lowSurrogate(code);
        } else {
            out[written++] = char16_t(code);
        }
    }
    return written;
}

QString folded(QStringView line, Folds folds)
{
    QString result(line.size(), Qt::Uninitialized);
    result.truncate(foldInto(line, folds, reinterpret_cast<char16_t *>(result.data())));
    return result;
}

} // namespace Rules
