/*
 * Pins the exact wording that explains why a line has no equal in another document, and the
 * printed names of code points. The data functions fill tables of inputs and expected texts, and
 * the function of the same name runs once per row. An explanation is looked up in an index built
 * from the other text and compared whole, so one changed word in the wording fails many rows. The
 * long rows draw from one generator with a fixed seed, so their texts depend on the order of the
 * draws.
 */
#include "compare/line_explanation.h"

#include <QTest>

#include <random>

namespace {

// The word of a line of words that holds a position.
QString wordAt(const QString &line, qsizetype at)
{
    // Without a blank before `at`, lastIndexOf() gives -1 and the word starts at 0. `at` must be
    // on a letter of the word: on a blank, the length would be -1, for which mid() returns the
    // rest of the line.
    const qsizetype start = line.lastIndexOf(QLatin1Char(' '), at) + 1;
    const qsizetype end = line.indexOf(QLatin1Char(' '), at);
    return line.mid(start, (end < 0 ? line.size() : end) - start);
}

} // namespace

class tst_LineExplanation : public QObject
{
    Q_OBJECT

private slots:
    void explain_data();
    void explain();
    void codePointName_data();
    void codePointName();
};

void tst_LineExplanation::explain_data()
{
    QTest::addColumn<QString>("here");
    QTest::addColumn<QString>("there");
    QTest::addColumn<QString>("expected");

    const QString header = QStringLiteral("Not in document 2.\nClosest line there, line 1: ");
    // `extent`: how much the lines differ, "1 character", "3 characters, in 2 places", ...
    auto row = [&](const char *name, const QString &here, const QString &there,
                   const QString &extent, const QString &difference) {
        // `there` is quoted as it stands, so a row made here needs a short single line: long lines
        // are cut after 120 characters, and a line feed is shown by its picture, in the rows
        // further down.
        QTest::newRow(name) << here << there
                            << header + QLatin1Char('"') + there + QLatin1String("\"\n")
                + QStringLiteral("Differs in %1.\n").arg(extent) + difference;
    };
    const QString one = QStringLiteral("1 character");
    const QString two = QStringLiteral("2 characters");

    row("no-break space", QStringLiteral("Price:\u00a010 EUR"), QStringLiteral("Price: 10 EUR"),
        one,
        QStringLiteral("First difference at character 7: U+00A0 NO-BREAK SPACE here, U+0020 "
                       "SPACE there.\nThe two look alike."));
    row("narrow no-break space", QStringLiteral("10\u202fkm"), QStringLiteral("10 km"), one,
        QStringLiteral("First difference at character 3: U+202F NARROW NO-BREAK SPACE here, "
                       "U+0020 SPACE there.\nThe two look alike."));
    // A tab against a space is expected without the remark that the two look alike, unlike the
    // no-break spaces above.
    row("tab", QStringLiteral("Name\tValue"), QStringLiteral("Name Value"), one,
        QStringLiteral("First difference at character 5: U+0009 CHARACTER TABULATION here, "
                       "U+0020 SPACE there."));
    // An inserted character with more text after it is set against "nothing there"; "end of line
    // there" is for a line that stops at that point, as in the trailing blank rows.
    row("zero width space", QStringLiteral("Hello\u200bworld"), QStringLiteral("Helloworld"), one,
        QStringLiteral("First difference at character 6: U+200B ZERO WIDTH SPACE here, nothing "
                       "there."));
    row("word joiner", QStringLiteral("Hello\u2060world"), QStringLiteral("Helloworld"), one,
        QStringLiteral("First difference at character 6: U+2060 WORD JOINER here, nothing "
                       "there."));
    row("byte-order mark at the start", QStringLiteral("\ufeffHeading"), QStringLiteral("Heading"),
        one,
        QStringLiteral("First difference at character 1: U+FEFF ZERO WIDTH NO-BREAK SPACE here, "
                       "nothing there."));
    row("soft hyphen", QStringLiteral("hyphen\u00adation"), QStringLiteral("hyphenation"), one,
        QStringLiteral("First difference at character 7: U+00AD SOFT HYPHEN here, nothing "
                       "there."));
    // A joiner belongs to the letter before it: the two are shown together, never split, and the
    // plain letter on the other side is named too.
    row("zero width joiner", QStringLiteral("a\u200db"), QStringLiteral("ab"), one,
        QStringLiteral("First difference at character 1: U+0061 LATIN SMALL LETTER A + U+200D ZERO "
                       "WIDTH JOINER here, U+0061 LATIN SMALL LETTER A there."));
    row("zero width non-joiner", QStringLiteral("x\u200cy"), QStringLiteral("xy"), one,
        QStringLiteral("First difference at character 1: U+0078 LATIN SMALL LETTER X + U+200C ZERO "
                       "WIDTH NON-JOINER here, U+0078 LATIN SMALL LETTER X there."));
    row("en dash", QStringLiteral("1990\u20132000"), QStringLiteral("1990-2000"), one,
        QStringLiteral("First difference at character 5: U+2013 EN DASH here, U+002D "
                       "HYPHEN-MINUS there.\nThe two look alike."));
    row("em dash", QStringLiteral("wait\u2014what"), QStringLiteral("wait\u2013what"), one,
        QStringLiteral("First difference at character 5: U+2014 EM DASH here, U+2013 EN DASH "
                       "there."));
    row("curly apostrophe", QStringLiteral("It\u2019s here"), QStringLiteral("It's here"), one,
        QStringLiteral("First difference at character 3: U+2019 RIGHT SINGLE QUOTATION MARK "
                       "here, U+0027 APOSTROPHE there.\nThe two look alike."));
    row("curly quotes", QStringLiteral("\u201cyes\u201d"), QStringLiteral("\"yes\""),
        QStringLiteral("2 characters, in 2 places"),
        QStringLiteral("First difference at character 1: U+201C LEFT DOUBLE QUOTATION MARK here, "
                       "U+0022 QUOTATION MARK there.\nThe two look alike."));
    // T at 1 and C at 7 change with equal letters between them, hence 2 places. Plain letters are
    // quoted, not named by code point, and the remark on case stands where other rows list the
    // differing words.
    row("case", QStringLiteral("Title Case"), QStringLiteral("title case"),
        QStringLiteral("2 characters, in 2 places"),
        QStringLiteral("First difference at character 1: \"T\" here, \"t\" there.\n"
                       "Only the case differs."));
    row("trailing blank", QStringLiteral("The end "), QStringLiteral("The end"), one,
        QStringLiteral("First difference at character 8: trailing blank (U+0020 SPACE) here, end "
                       "of line there."));
    // The three blanks are a space, a no-break space and a space. The count takes in all three,
    // while the parentheses name each kind once, in order of appearance.
    row("trailing blanks of two kinds", QStringLiteral("The end \u00a0 "),
        QStringLiteral("The end"), QStringLiteral("3 characters"),
        QStringLiteral("First difference at character 8: trailing blanks (U+0020 SPACE, U+00A0 "
                       "NO-BREAK SPACE) here, end of line there."));
    // A letter with its accent is one character of two code points.
    row("decomposed accent", QStringLiteral("Cafe\u0301"), QStringLiteral("Caf\u00e9"),
        QStringLiteral("1 character (2 code points)"),
        QStringLiteral("First difference at character 4: U+0065 LATIN SMALL LETTER E + U+0301 "
                       "COMBINING ACUTE ACCENT here, U+00E9 LATIN SMALL LETTER E WITH ACUTE "
                       "there.\nThe two look alike."));
    row("accent missing", QStringLiteral("Cafe\u0301 noir"), QStringLiteral("Cafe noir"), one,
        QStringLiteral("First difference at character 4: U+0065 LATIN SMALL LETTER E + U+0301 "
                       "COMBINING ACUTE ACCENT here, U+0065 LATIN SMALL LETTER E there."));
    // The extent is the edit distance, not the width of the changed stretch: brown to red drops b,
    // keeps r, turns o into e and w into d, and drops n, which makes 4. The shared r does not
    // split the word into two places.
    row("one changed word", QStringLiteral("the quick brown fox jumps"),
        QStringLiteral("the quick red fox jumps"), QStringLiteral("4 characters"),
        QStringLiteral("First difference at character 11: \"b\" here, \"r\" there.\n"
                       "Differing words: [brown] here, [red] there."));
    // The insertion is "very" with its blank, hence 5 characters, while the word list leaves the
    // blank out and says "none" for the side without a word.
    row("one word more", QStringLiteral("a very small step"), QStringLiteral("a small step"),
        QStringLiteral("5 characters"),
        QStringLiteral("First difference at character 3: \"v\" here, nothing there.\n"
                       "Differing words: [very] here, none there."));
    // A surrogate pair is one character: the common start stops before its first half.
    row("surrogate pair", QStringLiteral("smile \U0001F600!"), QStringLiteral("smile \U0001F603!"),
        one,
        QStringLiteral("First difference at character 7: U+1F600 GRINNING FACE here, U+1F603 "
                       "SMILING FACE WITH OPEN MOUTH there."));
    // Letters that look like others of another script or form are named, and said to look alike.
    row("Cyrillic letter", QStringLiteral("\u0430pple"), QStringLiteral("apple"), one,
        QStringLiteral("First difference at character 1: U+0430 CYRILLIC SMALL LETTER A here, "
                       "U+0061 LATIN SMALL LETTER A there.\nThe two look alike."));
    row("Greek small letter", QStringLiteral("hell\u03bf"), QStringLiteral("hello"), one,
        QStringLiteral("First difference at character 5: U+03BF GREEK SMALL LETTER OMICRON here, "
                       "U+006F LATIN SMALL LETTER O there.\nThe two look alike."));
    row("Greek capital letter", QStringLiteral("\u0391lpha team"), QStringLiteral("Alpha team"),
        one,
        QStringLiteral("First difference at character 1: U+0391 GREEK CAPITAL LETTER ALPHA here, "
                       "U+0041 LATIN CAPITAL LETTER A there.\nThe two look alike."));
    row("full-width letter", QStringLiteral("\uff21BC"), QStringLiteral("ABC"), one,
        QStringLiteral("First difference at character 1: U+FF21 FULLWIDTH LATIN CAPITAL LETTER A "
                       "here, U+0041 LATIN CAPITAL LETTER A there.\nThe two look alike."));
    // One character here stands against two there: turning the ligature into f and adding i costs
    // 2 edits, so the count is 2.
    row("ligature", QStringLiteral("pro\ufb01le"), QStringLiteral("profile"), two,
        QStringLiteral("First difference at character 4: U+FB01 LATIN SMALL LIGATURE FI here, "
                       "U+0066 LATIN SMALL LETTER F there.\nThe two look alike."));
    row("precomposed letter", QStringLiteral("caf\u00e9"), QStringLiteral("cafe"), one,
        QStringLiteral("First difference at character 4: U+00E9 LATIN SMALL LETTER E WITH ACUTE "
                       "here, U+0065 LATIN SMALL LETTER E there."));
    // Counted as a reader counts: one letter each, however many units it takes.
    row("mathematical letter", QStringLiteral("\U0001D400lpha team leads"),
        QStringLiteral("Alpha team leads"), one,
        QStringLiteral("First difference at character 1: U+1D400 MATHEMATICAL BOLD CAPITAL A here, "
                       "U+0041 LATIN CAPITAL LETTER A there.\nThe two look alike."));
    // The emoji is a surrogate pair and the selector one more unit: 3 units, 2 code points, 1
    // character.
    row("emoji with its variation selector", QStringLiteral("Thanks\U0001F44D\ufe0f"),
        QStringLiteral("Thanks"), QStringLiteral("1 character (2 code points)"),
        QStringLiteral("First difference at character 7: U+1F44D THUMBS UP SIGN + U+FE0F "
                       "VARIATION SELECTOR-16 here, end of line there."));
    // An added emoji is named, not only the space before it.
    row("emoji added after a space", QStringLiteral("Thanks \U0001F44D\ufe0f"),
        QStringLiteral("Thanks"), QStringLiteral("2 characters (3 code points)"),
        QStringLiteral("First difference at character 7: \" \U0001F44D\ufe0f\" (U+0020 SPACE, "
                       "U+1F44D THUMBS UP SIGN + U+FE0F VARIATION SELECTOR-16) here, end of line "
                       "there."));
    // Only the words that differ, place by place.
    row("words far apart", QStringLiteral("The colour of the grass is green"),
        QStringLiteral("The color of the grass is grey"),
        QStringLiteral("3 characters, in 2 places"),
        QStringLiteral("First difference at character 9: \"u\" here, \"r\" there.\n"
                       "Differing words: [colour] \u2026 [green] here, [color] \u2026 [grey] "
                       "there."));
    // The 9 characters are 4 for "big" with its blank and 5 for whole to entire, which share their
    // last e. The word lists keep an entry for each place, so "none" holds the spot of the word
    // that is missing there.
    row("a word more and a word changed", QStringLiteral("one big step for the whole team"),
        QStringLiteral("one step for the entire team"), QStringLiteral("9 characters, in 2 places"),
        QStringLiteral("First difference at character 5: \"b\" here, \"s\" there.\n"
                       "Differing words: [big] \u2026 [whole] here, none \u2026 [entire] "
                       "there."));
    // A line of a CR LF text starts with its line feed, shown by its picture.
    QTest::newRow("line feed shown by its picture")
        << QStringLiteral("\nfoo bar") << QStringLiteral("\nfoo baz")
        << header
            + QStringLiteral("\"\u240afoo baz\"\nDiffers in 1 character.\nFirst difference at "
                             "character 8: \"r\" here, \"z\" there.\nDiffering words: [bar] here, "
                             "[baz] there.");

    QTest::newRow("nothing similar")
        << QStringLiteral("completely different") << QStringLiteral("xyz 123")
        << QStringLiteral("Not in document 2.\nNo similar line in document 2.");
    // Similar means that fewer than half of the characters differ.
    QTest::newRow("half differs: nothing similar")
        << QStringLiteral("abcdwxyz") << QStringLiteral("abcdefgh")
        << QStringLiteral("Not in document 2.\nNo similar line in document 2.");
    // A carriage return parts the lines of `there`. abX and abY each differ from abZ in 1 of 3
    // characters, which is under half, so they tie and the first is described; xyz differs in 3
    // and is not counted.
    QTest::newRow("equally close lines")
        << QStringLiteral("abZ") << QStringLiteral("abX\rabY\rxyz")
        << QStringLiteral("Not in document 2.\nClosest line there, line 1 (the first of 2 equally "
                          "close): \"abX\"\nDiffers in 1 character.\nFirst difference at "
                          "character 3: \"Z\" here, \"X\" there.");
    // The plain letter that a mathematical one looks like is the closest line, not a line that
    // shares the mathematical letter but ends sooner.
    QTest::newRow("astral letter, closest line")
        << QStringLiteral("\U0001D400lpha team leads")
        << QStringLiteral("\U0001D400lpha team lea\rAlpha team leads")
        << QStringLiteral("Not in document 2.\nClosest line there, line 2: \"Alpha team leads\"\n"
                          "Differs in 1 character.\nFirst difference at character 1: U+1D400 "
                          "MATHEMATICAL BOLD CAPITAL A here, U+0041 LATIN CAPITAL LETTER A "
                          "there.\nThe two look alike.");

    // A long line with one change, among long lines that have nothing to do with it: exact.
    std::mt19937 random(3);
    const QString base64
        = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    QStringList lines;
    for (int i = 0; i < 4; ++i) {
        QString line;
        for (int c = 0; c < 30000; ++c)
            line += base64.at(std::uniform_int_distribution<int>(0, 63)(random));
        lines << line;
    }
    QString changed = lines.last();
    // The new character has to differ from the old one, or the line would be in the document and
    // leave nothing to explain. The alphabet has no equals sign, so that is what goes in.
    changed[20000] = changed.at(20000) == QLatin1Char('=') ? QLatin1Char('-') : QLatin1Char('=');
    QTest::newRow("long line, one change")
        << changed << lines.join(QLatin1Char('\r'))
        << QStringLiteral("Not in document 2.\nClosest line there, line 4: \"%1\u2026\" (30000 "
                          "characters)\nDiffers in 1 character.\nFirst difference at character "
                          "20001: \"%2\" here, \"%3\" there.\nAround it: \"\u2026%4\u2026\" here, "
                          "\"\u2026%5\u2026\" there.")
               .arg(lines.last().left(120), changed.mid(20000, 1), lines.last().mid(20000, 1),
                    changed.mid(19970, 60), lines.last().mid(19970, 60));

    // A long line of words with two changes far into it: shown where they are, and counted.
    QString words;
    // The loop stops at the first length of 12000 or more. A word with its blank has at most 6
    // characters, so the length ends up between 12000 and 12005, and the expected text has to take
    // it from words.size().
    while (words.size() < 12000)
        words += QStringLiteral("w%1 ").arg(std::uniform_int_distribution<int>(0, 9999)(random));
    QString edited = words;
    // One character for one keeps the length, so an offset means the same place in `edited` and
    // `words`. Offsets 10002 and 11000 must fall inside words, not on blanks, for the expected
    // text to hold. The seed and the earlier draws decide that, so a new row above that draws from
    // `random` can upset it.
    edited.replace(10002, 1, QStringLiteral("#"));
    edited.replace(11000, 1, QStringLiteral("#"));
    // These bounds come from `edited` but also cut the word out of `words`, which works because
    // the edit moved no blank.
    const qsizetype wordStart = edited.lastIndexOf(QLatin1Char(' '), 10002) + 1;
    const qsizetype wordEnd = edited.indexOf(QLatin1Char(' '), 10002);
    // The size is a number and needs an arg() of its own; the last arg() then fills %3 to %9 in
    // one pass. `words` has no percent sign, so the text put in first cannot be taken for a
    // placeholder.
    QTest::newRow("long line, changes far in")
        << edited << words
        << QStringLiteral(
               "Not in document 2.\nClosest line there, line 1: \"%1\u2026\" (%2 "
               "characters)\nDiffers in 2 characters, in 2 places.\nFirst difference at "
               "character 10003: \"#\" here, \"%3\" there.\nAround it: \"\u2026%4\u2026\" "
               "here, \"\u2026%5\u2026\" there.\nDiffering words: [%6] \u2026 [%7] here, "
               "[%8] \u2026 [%9] there.")
               .arg(words.left(120))
               .arg(words.size())
               .arg(words.mid(10002, 1), edited.mid(9972, 60), words.mid(9972, 60),
                    edited.mid(wordStart, wordEnd - wordStart), wordAt(edited, 11000),
                    words.mid(wordStart, wordEnd - wordStart), wordAt(words, 11000));
    // A line that the other document holds gets an empty answer, without even the "Not in
    // document" line.
    QTest::newRow("equal line: nothing to explain")
        << QStringLiteral("same") << QStringLiteral("same") << QString();

    // Lines too long to compare within a query's budget are still answered, at once.
    QString longHere;
    QString longThere;
    for (int i = 0; i < 10000; ++i) {
        longHere += QStringLiteral("abcdefghij");
        longThere += QStringLiteral("jihgfedcba");
    }
    // Past the budget the extent has no number, and neither excerpts nor words follow. The line is
    // still called the closest, although the two have no letter in common at the same offset: a
    // meets j, b meets i, and so on.
    QTest::newRow("differs in many places") << longHere << longThere
                                            << header + QLatin1Char('"') + longThere.left(120)
            + QStringLiteral("\u2026\" (100000 characters)\nDiffers in many places.\nFirst "
                             "difference at character 1: \"a\" here, \"j\" there.");
}

// The 2 passed on is the document number that the answer prints in "Not in document 2". The index
// is built from the whole of `there`, which may hold several lines.
void tst_LineExplanation::explain()
{
    QFETCH(QString, here);
    QFETCH(QString, there);
    QFETCH(QString, expected);
    const ClosestLine::Index other(there);
    QCOMPARE(LineExplanation::explain(here, 2, other), expected);
}

void tst_LineExplanation::codePointName_data()
{
    // The column is a uint, so the literals below need their u suffix: QTest refuses a value of
    // another type.
    QTest::addColumn<uint>("codePoint");
    QTest::addColumn<QString>("expected");

    QTest::newRow("tab: a control named by its alias") << 0x0009u << "U+0009 CHARACTER TABULATION";
    QTest::newRow("next line") << 0x0085u << "U+0085 NEXT LINE";
    // Unicode gives control characters no proper name, so the two rows above expect an alias. Here
    // the kind stands in parentheses instead, as it does for the private use, unassigned and
    // surrogate rows below.
    QTest::newRow("control without an alias") << 0x0080u << "U+0080 (control)";
    QTest::newRow("precomposed letter") << 0x00E9u << "U+00E9 LATIN SMALL LETTER E WITH ACUTE";
    QTest::newRow("ligature") << 0xFB01u << "U+FB01 LATIN SMALL LIGATURE FI";
    QTest::newRow("full-width letter") << 0xFF21u << "U+FF21 FULLWIDTH LATIN CAPITAL LETTER A";
    QTest::newRow("mathematical letter") << 0x1D400u << "U+1D400 MATHEMATICAL BOLD CAPITAL A";
    QTest::newRow("ideograph") << 0x4E2Du << "U+4E2D CJK UNIFIED IDEOGRAPH-4E2D";
    QTest::newRow("Hangul syllable") << 0xAC00u << "U+AC00 HANGUL SYLLABLE GA";
    QTest::newRow("private use") << 0xE000u << "U+E000 (private use area)";
    QTest::newRow("unassigned") << 0x0378u << "U+0378 (unassigned)";
    QTest::newRow("lone surrogate") << 0xD800u << "U+D800 (lead surrogate)";
}

void tst_LineExplanation::codePointName()
{
    QFETCH(uint, codePoint);
    QFETCH(QString, expected);
    QCOMPARE(LineExplanation::codePointName(codePoint), expected);
}

// Creates no application object, so what is tested here must not need one.
QTEST_APPLESS_MAIN(tst_LineExplanation)
#include "tst_line_explanation.moc"
