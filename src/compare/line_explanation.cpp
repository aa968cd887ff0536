#include "compare/line_explanation.h"

#include "compare/sequence_alignment.h"

#include <QHash>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <unicode/uchar.h>
#include <unicode/uspoof.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

namespace LineExplanation {

namespace {

// The names of the control characters, which Unicode gives as aliases only, by code point.
struct ControlName
{
    char32_t codePoint;
    const char *name;
};

constexpr ControlName kControlNames[] = {
#include "control_names.inc"
};

const char *controlName(char32_t codePoint)
{
    const auto *end = std::end(kControlNames);
    const auto *found = std::lower_bound(
        std::begin(kControlNames), end, codePoint,
        [](const ControlName &named, char32_t value) { return named.codePoint < value; });
    return found != end && found->codePoint == codePoint ? found->name : nullptr;
}

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Characters that must be named rather than shown: the quotation marks, apostrophes and hyphens
// that are hard to read between quotation marks, and every one that shows nothing or nothing of
// its own (blanks, controls, formatting, marks).
bool mustBeNamed(char32_t codePoint)
{
    if (codePoint == U'"' || codePoint == U'\'' || codePoint == U'`' || codePoint == U'-')
        return true;
    switch (QChar::category(codePoint)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

// Where whole characters begin and end in a text, to never cut one in half.
class Graphemes
{
public:
    explicit Graphemes(QStringView text)
        : m_text(text)
        , m_finder(QTextBoundaryFinder::Grapheme, text.data(), int(text.size()))
    { }

    bool isBoundary(qsizetype position)
    {
        m_finder.setPosition(int(position));
        return m_finder.isAtBoundary();
    }
    qsizetype atOrBefore(qsizetype position)
    {
        m_finder.setPosition(int(position));
        return m_finder.isAtBoundary() ? position
                                       : std::max<qsizetype>(m_finder.toPreviousBoundary(), 0);
    }
    qsizetype atOrAfter(qsizetype position)
    {
        m_finder.setPosition(int(position));
        if (m_finder.isAtBoundary())
            return position;
        const qsizetype next = m_finder.toNextBoundary();
        return next < 0 ? m_text.size() : next;
    }
    qsizetype next(qsizetype position)
    {
        m_finder.setPosition(int(position));
        const qsizetype following = m_finder.toNextBoundary();
        return following < 0 ? m_text.size() : following;
    }
    // How many whole characters the text holds before a boundary.
    qsizetype countBefore(qsizetype position)
    {
        qsizetype count = 0;
        m_finder.toStart();
        for (qsizetype at = 0; at < position && at >= 0; at = m_finder.toNextBoundary())
            ++count;
        return count;
    }

private:
    QStringView m_text;
    QTextBoundaryFinder m_finder;
};

// A text as it may be shown on one line: controls shown by their pictures, at most `limit` units
// long, cut only between whole characters.
QString visible(QStringView text, qsizetype limit)
{
    QStringView shown = text;
    if (text.size() > limit)
        shown = text.left(Graphemes(text).atOrBefore(limit));
    QString result;
    result.reserve(shown.size() + 1);
    for (const QChar c : shown) {
        const char16_t u = c.unicode();
        if (u < 0x20)
            result += QChar(char16_t(0x2400 + u));
        else if (u == 0x7F)
            result += QChar(char16_t(0x2421));
        else if (u == 0x2028 || u == 0x2029)
            result += QChar(char16_t(0x2424));
        else
            result += c;
    }
    if (shown.size() < text.size())
        result += QChar(char16_t(0x2026));
    return result;
}

constexpr qsizetype kQuoteLimit = 120;

QString quoted(QStringView text)
{
    QString result = QLatin1Char('"') + visible(text, kQuoteLimit) + QLatin1Char('"');
    if (text.size() > kQuoteLimit)
        result += QStringLiteral(" (%1 characters)").arg(ClosestLine::codePointCount(text));
    return result;
}

// Whether a character must be spelled out by its code points rather than shown.
bool needsSpelling(QStringView character)
{
    const std::vector<char32_t> codePoints = ClosestLine::codePointsOf(character);
    return codePoints.size() != 1 || codePoints.front() >= 0x80 || mustBeNamed(codePoints.front());
}

// One whole character: shown in quotes when it is plain ASCII that looks like itself, otherwise
// spelled out by code points ("U+0065 LATIN SMALL LETTER E + U+0301 COMBINING ACUTE ACCENT").
// `spellOut` spells out plain ASCII too, for a character whose counterpart is not ASCII.
QString describeCharacter(QStringView character, bool spellOut)
{
    if (!spellOut && !needsSpelling(character))
        return quoted(character);
    QStringList parts;
    for (const char32_t codePoint : ClosestLine::codePointsOf(character))
        parts << codePointName(codePoint);
    return parts.join(QStringLiteral(" + "));
}

// The blanks that end a line, named once each.
QString describeBlanks(QStringView blanks)
{
    QStringList names;
    for (const char32_t codePoint : ClosestLine::codePointsOf(blanks)) {
        const QString name = codePointName(codePoint);
        if (!names.contains(name))
            names << name;
    }
    return QStringLiteral("%1 (%2)").arg(blanks.size() == 1 ? QStringLiteral("trailing blank")
                                                            : QStringLiteral("trailing blanks"),
                                         names.join(QStringLiteral(", ")));
}

bool allBlank(QStringView text)
{
    return !text.isEmpty()
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

// Several characters that only one line holds, with something among them that must be named:
// shown, and each named ("\" 👍️\" (U+0020 SPACE, U+1F44D THUMBS UP SIGN + U+FE0F ...)").
QString describeAdded(const std::vector<QStringView> &characters)
{
    constexpr std::size_t kNamed = 8;
    QStringList names;
    qsizetype shown = 0;
    for (std::size_t i = 0; i < characters.size() && i < kNamed; ++i) {
        names << describeCharacter(characters[i], true);
        shown += characters[i].size();
    }
    if (characters.size() > kNamed)
        names << QStringLiteral("\u2026");
    const QStringView text(characters.front().data(), shown);
    return QLatin1Char('"') + visible(text, shown)
        + (characters.size() > kNamed ? QStringLiteral("\u2026") : QString())
        + QStringLiteral("\" (") + names.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Whether two texts look alike: the same skeleton by Unicode's table of confusable characters
// (which also makes canonically equivalent texts alike).
bool lookAlike(QStringView a, QStringView b)
{
    if (a.isEmpty() || b.isEmpty() || a == b)
        return false;
    using Checker = std::unique_ptr<USpoofChecker, decltype(&uspoof_close)>;
    static const Checker checker = [] {
        UErrorCode status = U_ZERO_ERROR;
        USpoofChecker *opened = uspoof_open(&status);
        return Checker(U_SUCCESS(status) ? opened : nullptr, &uspoof_close);
    }();
    if (!checker)
        return false;
    auto skeleton = [&](QStringView text) {
        UErrorCode status = U_ZERO_ERROR;
        const auto *units = reinterpret_cast<const UChar *>(text.utf16());
        const int32_t length = uspoof_getSkeleton(checker.get(), 0, units, int32_t(text.size()),
                                                  nullptr, 0, &status);
        std::u16string result(std::size_t(std::max(length, 0)), u'\0');
        status = U_ZERO_ERROR;
        uspoof_getSkeleton(checker.get(), 0, units, int32_t(text.size()),
                           reinterpret_cast<UChar *>(result.data()), length, &status);
        return U_SUCCESS(status) ? result : std::u16string();
    };
    const std::u16string first = skeleton(a);
    return !first.empty() && first == skeleton(b);
}

std::vector<QStringView> wordsOf(QStringView line)
{
    std::vector<QStringView> words;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= line.size(); ++i) {
        const bool blank = i == line.size() || line[i].isSpace();
        if (blank && start >= 0) {
            words.push_back(line.mid(start, i - start));
            start = -1;
        } else if (!blank && start < 0) {
            start = i;
        }
    }
    return words;
}

// Pieces of two texts (characters or words) numbered alike, for an alignment.
std::pair<std::vector<int>, std::vector<int>> numbered(const std::vector<QStringView> &a,
                                                       const std::vector<QStringView> &b)
{
    QHash<QStringView, int> numbers;
    auto number = [&](const std::vector<QStringView> &pieces) {
        std::vector<int> result;
        result.reserve(pieces.size());
        for (const QStringView piece : pieces) {
            auto known = numbers.constFind(piece);
            if (known == numbers.cend())
                known = numbers.insert(piece, int(numbers.size()));
            result.push_back(*known);
        }
        return result;
    };
    std::vector<int> first = number(a);
    return {std::move(first), number(b)};
}

// The edits that an alignment may spend, and the steps that it may take: enough for any line
// that a reader would count the differences of.
constexpr int kAlignedEdits = 500;
constexpr std::int64_t kAlignmentWork = std::int64_t(8) << 20;

// The words of each place where the lines differ, in order, places apart by an ellipsis, at most
// a few words on each side.
QString describeWords(QStringView here, QStringView there)
{
    const std::vector<QStringView> a = wordsOf(here);
    const std::vector<QStringView> b = wordsOf(there);
    if (a.size() < 2 || b.size() < 2)
        return {};
    const auto [numbersA, numbersB] = numbered(a, b);
    std::vector<SequenceAlignment::Place> places;
    if (const auto alignment
        = SequenceAlignment::align(numbersA, numbersB, kAlignedEdits, kAlignmentWork)) {
        places = alignment->places;
    } else {
        // Too far apart to align: the words between those that both lines start and end with.
        int start = 0;
        while (start < int(a.size()) && start < int(b.size())
               && a[std::size_t(start)] == b[std::size_t(start)])
            ++start;
        int end = 0;
        while (end < int(a.size()) - start && end < int(b.size()) - start
               && a[a.size() - 1 - std::size_t(end)] == b[b.size() - 1 - std::size_t(end)])
            ++end;
        if (start < int(a.size()) - end || start < int(b.size()) - end)
            places.push_back({start, int(a.size()) - end, start, int(b.size()) - end});
    }
    if (places.empty())
        return {};
    auto side = [&](const std::vector<QStringView> &words, bool first) {
        constexpr int kShown = 6;
        const QString more = QStringLiteral("\u2026");
        QStringList parts;
        int shown = 0;
        for (const SequenceAlignment::Place &place : places) {
            if (shown == kShown) {
                parts.last() += QLatin1Char(' ') + more;
                break;
            }
            const int from = first ? place.aStart : place.bStart;
            const int to = first ? place.aEnd : place.bEnd;
            QStringList marked;
            if (from == to)
                marked << QStringLiteral("none");
            for (int i = from; i < to; ++i, ++shown) {
                if (shown == kShown) {
                    marked << more;
                    break;
                }
                marked << QLatin1Char('[') + visible(words[std::size_t(i)], 40) + QLatin1Char(']');
            }
            parts << marked.join(QLatin1Char(' '));
            if (marked.last() == more)
                break;
        }
        return parts.join(QLatin1Char(' ') + more + QLatin1Char(' '));
    };
    return QStringLiteral("Differing words: %1 here, %2 there.").arg(side(a, true), side(b, false));
}

// Two lines side by side: their common start and end, set aside at character boundaries, and the
// characters between, aligned where that is cheap enough.
struct Comparison
{
    QStringView here;
    QStringView there;
    qsizetype head = 0;
    qsizetype tail = 0;
    std::vector<QStringView> restHere; // the characters between, whole
    std::vector<QStringView> restThere;
    bool severalCodePoints = false; // some character between is made of several code points
    std::optional<SequenceAlignment::Alignment> alignment;
};

std::vector<QStringView> charactersOf(QStringView text)
{
    std::vector<QStringView> characters;
    Graphemes graphemes(text);
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype next = std::max(graphemes.next(at), at + 1);
        characters.push_back(text.mid(at, next - at));
        at = next;
    }
    return characters;
}

// `maxEdits`: the most edits worth aligning; 0 aligns nothing.
Comparison compare(QStringView here, QStringView there, int maxEdits)
{
    Comparison result;
    result.here = here;
    result.there = there;
    Graphemes hereGraphemes(here);
    Graphemes thereGraphemes(there);

    // The common start, ending where both lines have a character boundary.
    const qsizetype shorter = std::min(here.size(), there.size());
    qsizetype head = 0;
    while (head < shorter && here[head] == there[head])
        ++head;
    for (;;) {
        const qsizetype a = hereGraphemes.atOrBefore(head);
        const qsizetype b = thereGraphemes.atOrBefore(a);
        head = b;
        if (a == b)
            break;
    }
    // The common end, after the start, likewise.
    qsizetype tail = 0;
    while (tail < shorter - head && here[here.size() - 1 - tail] == there[there.size() - 1 - tail])
        ++tail;
    for (;;) {
        const qsizetype a = here.size() - hereGraphemes.atOrAfter(here.size() - tail);
        const qsizetype b = there.size() - thereGraphemes.atOrAfter(there.size() - a);
        tail = b;
        if (a == b)
            break;
    }
    result.head = head;
    result.tail = tail;
    result.restHere = charactersOf(here.mid(head, here.size() - head - tail));
    result.restThere = charactersOf(there.mid(head, there.size() - head - tail));
    auto several = [](const std::vector<QStringView> &characters) {
        return std::any_of(characters.begin(), characters.end(), [](QStringView c) {
            return c.size() > 2 || (c.size() == 2 && !c.front().isHighSurrogate());
        });
    };
    result.severalCodePoints = several(result.restHere) || several(result.restThere);
    if (maxEdits > 0) {
        const auto [a, b] = numbered(result.restHere, result.restThere);
        // Places a character apart read as one: a changed word, not its letters.
        result.alignment = SequenceAlignment::align(a, b, maxEdits, kAlignmentWork, 1);
    }
    return result;
}

// Text of the characters [from, to) of a list of whole characters.
QStringView joined(const std::vector<QStringView> &characters, int from, int to)
{
    if (from >= to)
        return {};
    const QStringView first = characters[std::size_t(from)];
    const QStringView last = characters[std::size_t(to - 1)];
    return QStringView(first.data(), last.data() + last.size() - first.data());
}

// The characters around a place of a long line, for a difference that the quote does not show.
QString around(QStringView text, qsizetype at)
{
    constexpr qsizetype kContext = 30;
    Graphemes graphemes(text);
    const qsizetype from = graphemes.atOrBefore(std::max<qsizetype>(at - kContext, 0));
    const qsizetype to = graphemes.atOrAfter(std::min(at + kContext, text.size()));
    return QLatin1Char('"') + (from > 0 ? QStringLiteral("\u2026") : QString())
        + visible(text.mid(from, to - from), to - from)
        + (to < text.size() ? QStringLiteral("\u2026") : QString()) + QLatin1Char('"');
}

QString describe(const Comparison &c)
{
    const bool atEnd = c.tail == 0;
    // Characters that are not plain ASCII are spelled out, and so is a plain one whose counterpart
    // is not.
    const QStringView firstHere = c.restHere.empty() ? QStringView() : c.restHere.front();
    const QStringView firstThere = c.restThere.empty() ? QStringView() : c.restThere.front();
    // Whether a character had to be spelled out: then the words would only repeat it.
    bool spelledOut = false;
    auto side = [&](const std::vector<QStringView> &rest, QStringView counterpart,
                    const std::vector<QStringView> &other) {
        if (rest.empty())
            return atEnd ? QStringLiteral("end of line") : QStringLiteral("nothing");
        const QStringView all = joined(rest, 0, int(rest.size()));
        if (atEnd && other.empty() && allBlank(all)) {
            spelledOut = true;
            return describeBlanks(all);
        }
        // Added characters with any that the reader could not tell by looking (other than plain
        // spaces between words) are all shown and named: an added emoji is not just its space.
        const bool named = std::any_of(rest.begin(), rest.end(), [](QStringView character) {
            return character != QLatin1String(" ") && needsSpelling(character);
        });
        if (other.empty() && rest.size() > 1 && named) {
            spelledOut = true;
            return describeAdded(rest);
        }
        const QString described
            = describeCharacter(rest.front(), !counterpart.isEmpty() && !isAscii(counterpart));
        spelledOut = spelledOut || !described.startsWith(QLatin1Char('"'));
        return described;
    };
    const QString hereSide = side(c.restHere, firstThere, c.restThere);
    const QString thereSide = side(c.restThere, firstHere, c.restHere);

    QStringList sentences;
    sentences << QStringLiteral("First difference at character %1: %2 here, %3 there.")
                     .arg(Graphemes(c.here).countBefore(c.head) + 1)
                     .arg(hereSide, thereSide);
    // The first place's two sides, or its first characters where nothing was aligned.
    QStringView placeHere = firstHere;
    QStringView placeThere = firstThere;
    if (c.alignment && !c.alignment->places.empty()) {
        const SequenceAlignment::Place &place = c.alignment->places.front();
        placeHere = joined(c.restHere, place.aStart, place.aEnd);
        placeThere = joined(c.restThere, place.bStart, place.bEnd);
    }
    if (lookAlike(placeHere, placeThere))
        sentences << QStringLiteral("The two look alike.");
    if (std::max(c.here.size(), c.there.size()) > kQuoteLimit && c.head > kQuoteLimit / 2)
        sentences << QStringLiteral("Around it: %1 here, %2 there.")
                         .arg(around(c.here, c.head), around(c.there, c.head));
    if (c.here.size() == c.there.size()
        && c.here.toString().toCaseFolded() == c.there.toString().toCaseFolded()) {
        sentences << QStringLiteral("Only the case differs.");
    } else if (!spelledOut) {
        const QString words = describeWords(c.here, c.there);
        if (!words.isEmpty())
            sentences << words;
    }
    return sentences.join(QLatin1Char('\n'));
}

// How much the lines differ: in characters as a reader counts them, in code points too where
// those are more, and in how many places.
QString describeExtent(const ClosestLine::Match &match, const Comparison &c)
{
    if (!match.exact)
        return QStringLiteral("Differs in many places.");
    auto count = [](int n, const char *one, const char *many) {
        return n == 1 ? QString::fromLatin1(one) : QString::fromLatin1(many).arg(n);
    };
    if (!c.alignment && c.severalCodePoints)
        return QStringLiteral("Differs in %1.")
            .arg(count(match.distance, "1 code point", "%1 code points"));
    const int characters = c.alignment ? c.alignment->distance : match.distance;
    QString extent
        = QStringLiteral("Differs in %1").arg(count(characters, "1 character", "%1 characters"));
    if (characters != match.distance)
        extent
            += QStringLiteral(" (%1)").arg(count(match.distance, "1 code point", "%1 code points"));
    if (c.alignment && c.alignment->places.size() > 1)
        extent += QStringLiteral(", in %1 places").arg(c.alignment->places.size());
    return extent + QLatin1Char('.');
}

} // namespace

QString codePointName(char32_t codePoint)
{
    const QString code
        = QStringLiteral("U+%1").arg(uint(codePoint), 4, 16, QLatin1Char('0')).toUpper();
    char name[128];
    UErrorCode status = U_ZERO_ERROR;
    int32_t length
        = u_charName(UChar32(codePoint), U_UNICODE_CHAR_NAME, name, sizeof name, &status);
    if (U_SUCCESS(status) && length > 0)
        return code + QLatin1Char(' ') + QLatin1String(name, length);
    if (const char *control = controlName(codePoint))
        return code + QLatin1Char(' ') + QLatin1String(control);
    // What a nameless one is, from ICU's label for it ("<private use area-E000>").
    status = U_ZERO_ERROR;
    length = u_charName(UChar32(codePoint), U_EXTENDED_CHAR_NAME, name, sizeof name, &status);
    const QLatin1String label(name, U_SUCCESS(status) ? std::max(length, 0) : 0);
    const qsizetype dash = label.lastIndexOf(QLatin1Char('-'));
    if (label.startsWith(QLatin1Char('<')) && dash > 1)
        return code + QStringLiteral(" (") + label.sliced(1, dash - 1) + QLatin1Char(')');
    return code;
}

QString describeDifference(QStringView here, QStringView there)
{
    return describe(compare(here, there, kAlignedEdits));
}

QString explain(QStringView line, int otherDocument, const ClosestLine::Index &other)
{
    if (other.contains(line))
        return {};
    const QString notThere = QStringLiteral("Not in document %1.").arg(otherDocument);
    const ClosestLine::Match match = other.closest(line);
    if (!match.found())
        return notThere + QStringLiteral("\nNo similar line in document %1.").arg(otherDocument);
    const QStringView closest = other.line(match.line);
    QString which = QStringLiteral("Closest line there, line %1").arg(match.line + 1);
    if (match.equallyClose > 1)
        which += QStringLiteral(" (the first of %1 equally close)").arg(match.equallyClose);
    which += QStringLiteral(": ") + quoted(closest);
    // Lines that differ in many places are not aligned: the count would not be read anyway.
    const Comparison comparison
        = compare(line, closest, match.exact ? std::min(match.distance, kAlignedEdits) : 0);
    // One sentence a line: a rule that lets lines count as equal apart from something (letter
    // case, white space) adds a sentence of its own.
    return QStringList {notThere, which, describeExtent(match, comparison), describe(comparison)}
        .join(QLatin1Char('\n'));
}

} // namespace LineExplanation
