#include "compare/line_explanation.h"

#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace LineExplanation {

namespace {

// The invisible and look-alike characters that a reader cannot tell apart on screen, by name.
struct NamedCharacter
{
    char32_t codePoint;
    const char *name;
};

constexpr NamedCharacter kNames[] = {
    {0x0009, "CHARACTER TABULATION"},
    {0x000A, "LINE FEED"},
    {0x000B, "LINE TABULATION"},
    {0x000C, "FORM FEED"},
    {0x0020, "SPACE"},
    {0x0022, "QUOTATION MARK"},
    {0x0027, "APOSTROPHE"},
    {0x002D, "HYPHEN-MINUS"},
    {0x0060, "GRAVE ACCENT"},
    {0x0085, "NEXT LINE"},
    {0x00A0, "NO-BREAK SPACE"},
    {0x00AD, "SOFT HYPHEN"},
    {0x00B4, "ACUTE ACCENT"},
    {0x0300, "COMBINING GRAVE ACCENT"},
    {0x0301, "COMBINING ACUTE ACCENT"},
    {0x0302, "COMBINING CIRCUMFLEX ACCENT"},
    {0x0303, "COMBINING TILDE"},
    {0x0304, "COMBINING MACRON"},
    {0x0305, "COMBINING OVERLINE"},
    {0x0306, "COMBINING BREVE"},
    {0x0307, "COMBINING DOT ABOVE"},
    {0x0308, "COMBINING DIAERESIS"},
    {0x0309, "COMBINING HOOK ABOVE"},
    {0x030A, "COMBINING RING ABOVE"},
    {0x030B, "COMBINING DOUBLE ACUTE ACCENT"},
    {0x030C, "COMBINING CARON"},
    {0x030D, "COMBINING VERTICAL LINE ABOVE"},
    {0x030E, "COMBINING DOUBLE VERTICAL LINE ABOVE"},
    {0x030F, "COMBINING DOUBLE GRAVE ACCENT"},
    {0x0323, "COMBINING DOT BELOW"},
    {0x0327, "COMBINING CEDILLA"},
    {0x0328, "COMBINING OGONEK"},
    {0x0331, "COMBINING MACRON BELOW"},
    {0x034F, "COMBINING GRAPHEME JOINER"},
    {0x061C, "ARABIC LETTER MARK"},
    {0x1680, "OGHAM SPACE MARK"},
    {0x180E, "MONGOLIAN VOWEL SEPARATOR"},
    {0x2000, "EN QUAD"},
    {0x2001, "EM QUAD"},
    {0x2002, "EN SPACE"},
    {0x2003, "EM SPACE"},
    {0x2004, "THREE-PER-EM SPACE"},
    {0x2005, "FOUR-PER-EM SPACE"},
    {0x2006, "SIX-PER-EM SPACE"},
    {0x2007, "FIGURE SPACE"},
    {0x2008, "PUNCTUATION SPACE"},
    {0x2009, "THIN SPACE"},
    {0x200A, "HAIR SPACE"},
    {0x200B, "ZERO WIDTH SPACE"},
    {0x200C, "ZERO WIDTH NON-JOINER"},
    {0x200D, "ZERO WIDTH JOINER"},
    {0x200E, "LEFT-TO-RIGHT MARK"},
    {0x200F, "RIGHT-TO-LEFT MARK"},
    {0x2010, "HYPHEN"},
    {0x2011, "NON-BREAKING HYPHEN"},
    {0x2012, "FIGURE DASH"},
    {0x2013, "EN DASH"},
    {0x2014, "EM DASH"},
    {0x2015, "HORIZONTAL BAR"},
    {0x2018, "LEFT SINGLE QUOTATION MARK"},
    {0x2019, "RIGHT SINGLE QUOTATION MARK"},
    {0x201A, "SINGLE LOW-9 QUOTATION MARK"},
    {0x201B, "SINGLE HIGH-REVERSED-9 QUOTATION MARK"},
    {0x201C, "LEFT DOUBLE QUOTATION MARK"},
    {0x201D, "RIGHT DOUBLE QUOTATION MARK"},
    {0x201E, "DOUBLE LOW-9 QUOTATION MARK"},
    {0x201F, "DOUBLE HIGH-REVERSED-9 QUOTATION MARK"},
    {0x2026, "HORIZONTAL ELLIPSIS"},
    {0x2028, "LINE SEPARATOR"},
    {0x2029, "PARAGRAPH SEPARATOR"},
    {0x202A, "LEFT-TO-RIGHT EMBEDDING"},
    {0x202B, "RIGHT-TO-LEFT EMBEDDING"},
    {0x202C, "POP DIRECTIONAL FORMATTING"},
    {0x202D, "LEFT-TO-RIGHT OVERRIDE"},
    {0x202E, "RIGHT-TO-LEFT OVERRIDE"},
    {0x202F, "NARROW NO-BREAK SPACE"},
    {0x2032, "PRIME"},
    {0x2033, "DOUBLE PRIME"},
    {0x2035, "REVERSED PRIME"},
    {0x2039, "SINGLE LEFT-POINTING ANGLE QUOTATION MARK"},
    {0x203A, "SINGLE RIGHT-POINTING ANGLE QUOTATION MARK"},
    {0x205F, "MEDIUM MATHEMATICAL SPACE"},
    {0x2060, "WORD JOINER"},
    {0x2061, "FUNCTION APPLICATION"},
    {0x2062, "INVISIBLE TIMES"},
    {0x2063, "INVISIBLE SEPARATOR"},
    {0x2064, "INVISIBLE PLUS"},
    {0x2066, "LEFT-TO-RIGHT ISOLATE"},
    {0x2067, "RIGHT-TO-LEFT ISOLATE"},
    {0x2068, "FIRST STRONG ISOLATE"},
    {0x2069, "POP DIRECTIONAL ISOLATE"},
    {0x2212, "MINUS SIGN"},
    {0x2E3A, "TWO-EM DASH"},
    {0x2E3B, "THREE-EM DASH"},
    {0x3000, "IDEOGRAPHIC SPACE"},
    {0xFE0E, "VARIATION SELECTOR-15"},
    {0xFE0F, "VARIATION SELECTOR-16"},
    {0xFEFF, "ZERO WIDTH NO-BREAK SPACE"},
    {0xFF02, "FULLWIDTH QUOTATION MARK"},
    {0xFF07, "FULLWIDTH APOSTROPHE"},
    {0xFF0D, "FULLWIDTH HYPHEN-MINUS"},
};

const char *nameOf(char32_t codePoint)
{
    const auto *end = std::end(kNames);
    const auto *found = std::lower_bound(
        std::begin(kNames), end, codePoint,
        [](const NamedCharacter &named, char32_t value) { return named.codePoint < value; });
    return found != end && found->codePoint == codePoint ? found->name : nullptr;
}

// Characters that must be named rather than shown: those of the list above, and every one that
// shows nothing or nothing of its own (blanks, controls, formatting, marks).
bool mustBeNamed(char32_t codePoint)
{
    if (nameOf(codePoint))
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

QString quoted(QStringView text)
{
    constexpr qsizetype kLimit = 120;
    QString result = QLatin1Char('"') + visible(text, kLimit) + QLatin1Char('"');
    if (text.size() > kLimit)
        result += QStringLiteral(" (%1 characters)").arg(text.size());
    return result;
}

// One whole character: shown in quotes when it looks like itself, otherwise spelled out by code
// points ("e + U+0301 COMBINING ACUTE ACCENT"). `spellOut` spells out even plain letters, for
// characters that only look like the other side's.
QString describeCharacter(QStringView character, bool spellOut)
{
    const QList<uint> codePoints = character.toUcs4();
    const bool plain = codePoints.size() == 1 && !mustBeNamed(codePoints.front()) && !spellOut;
    if (plain)
        return quoted(character);
    QStringList parts;
    for (qsizetype i = 0; i < codePoints.size(); ++i) {
        const char32_t codePoint = codePoints.at(i);
        const bool bare = codePoints.size() > 1 && i == 0 && !mustBeNamed(codePoint);
        parts << (bare ? QString::fromUcs4(&codePoint, 1) : codePointName(codePoint));
    }
    return parts.join(QStringLiteral(" + "));
}

// The blanks that end a line, named once each.
QString describeBlanks(QStringView blanks)
{
    QStringList names;
    for (const uint codePoint : blanks.toUcs4()) {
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

// The words between the words that both lines start and end with, at most a few of them.
QString markWords(const std::vector<QStringView> &words, std::size_t from, std::size_t to)
{
    constexpr std::size_t kShown = 6;
    if (from >= to)
        return QStringLiteral("none");
    QStringList marked;
    for (std::size_t i = from; i < to && i < from + kShown; ++i)
        marked << QLatin1Char('[') + visible(words[i], 40) + QLatin1Char(']');
    if (to - from > kShown)
        marked << QStringLiteral("\u2026");
    return marked.join(QLatin1Char(' '));
}

QString describeWords(QStringView here, QStringView there)
{
    const std::vector<QStringView> a = wordsOf(here);
    const std::vector<QStringView> b = wordsOf(there);
    if (a.size() < 2 || b.size() < 2)
        return {};
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head])
        ++head;
    std::size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head
           && a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    if (head == a.size() && head == b.size())
        return {};
    return QStringLiteral("Differing words: %1 here, %2 there.")
        .arg(markWords(a, head, a.size() - tail), markWords(b, head, b.size() - tail));
}

} // namespace

QString codePointName(char32_t codePoint)
{
    const QString code
        = QStringLiteral("U+%1").arg(uint(codePoint), 4, 16, QLatin1Char('0')).toUpper();
    const char *name = nameOf(codePoint);
    return name ? code + QLatin1Char(' ') + QLatin1String(name) : code;
}

QString describeDifference(QStringView here, QStringView there)
{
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
    const QStringView restHere = here.mid(head, here.size() - head - tail);
    const QStringView restThere = there.mid(head, there.size() - head - tail);

    // Characters that differ only in how they are encoded, or that only look alike, are spelled
    // out on both sides.
    const bool lookAlike = restHere.toString().normalized(QString::NormalizationForm_KC)
        == restThere.toString().normalized(QString::NormalizationForm_KC);
    // Whether a character had to be spelled out: then the words would only repeat it.
    bool spelledOut = lookAlike;
    auto side = [&](QStringView rest, QStringView other, Graphemes &graphemes) {
        if (rest.isEmpty())
            return tail == 0 ? QStringLiteral("end of line") : QStringLiteral("nothing");
        if (tail == 0 && other.isEmpty() && allBlank(rest)) {
            spelledOut = true;
            return describeBlanks(rest);
        }
        const qsizetype end = std::min(graphemes.next(head), head + rest.size());
        const QString described = describeCharacter(rest.left(end - head), lookAlike);
        spelledOut = spelledOut || !described.startsWith(QLatin1Char('"'));
        return described;
    };
    const QString hereSide = side(restHere, restThere, hereGraphemes);
    const QString thereSide = side(restThere, restHere, thereGraphemes);

    QStringList sentences;
    sentences << QStringLiteral("First difference at character %1: %2 here, %3 there.")
                     .arg(hereGraphemes.countBefore(head) + 1)
                     .arg(hereSide, thereSide);
    if (here.size() == there.size()
        && here.toString().toCaseFolded() == there.toString().toCaseFolded()) {
        sentences << QStringLiteral("Only the case differs.");
    } else if (!spelledOut) {
        const QString words = describeWords(here, there);
        if (!words.isEmpty())
            sentences << words;
    }
    return sentences.join(QLatin1Char('\n'));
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
    const QString extent = !match.exact ? QStringLiteral("Differs in many places.")
        : match.distance == 1           ? QStringLiteral("Differs in 1 character.")
                              : QStringLiteral("Differs in %1 characters.").arg(match.distance);
    return QStringList {
        notThere,
        QStringLiteral("Closest line there, line %1: %2").arg(match.line + 1).arg(quoted(closest)),
        extent, describeDifference(line, closest)}
        .join(QLatin1Char('\n'));
}

} // namespace LineExplanation
