#include "compare/closest_line.h"

#include <QTest>

#include <random>

using namespace ClosestLine;

namespace {

// The code points of a text: a surrogate pair is one, a lone surrogate stands for itself.
std::vector<char32_t> codePoints(QStringView text)
{
    std::vector<char32_t> result;
    qsizetype i = 0;
    while (i < text.size()) {
        const bool pair = i + 1 < text.size() && QChar::isHighSurrogate(text[i].unicode())
            && QChar::isLowSurrogate(text[i + 1].unicode());
        result.push_back(pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode());
        i += pair ? 2 : 1;
    }
    return result;
}

// The textbook distance table over code points, row by row: the oracle for every faster way.
int oracleDistance(QStringView left, QStringView right)
{
    const std::vector<char32_t> a = codePoints(left);
    const std::vector<char32_t> b = codePoints(right);
    std::vector<int> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = int(j);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const int up = row[std::size_t(j)];
            row[std::size_t(j)] = std::min(
                {up + 1, row[std::size_t(j - 1)] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row.back();
}

// Every line looked at, the smallest distance kept, the first line kept on a tie, and the distinct
// lines as close counted.
Match bruteForce(const QStringList &lines, QStringView query)
{
    Match best;
    QStringList closest;
    for (int i = 0; i < lines.size(); ++i) {
        const int d = oracleDistance(query, lines.at(i));
        if (d > similarityLimit(codePoints(query).size(), codePoints(lines.at(i)).size()))
            continue;
        if (!best.found() || d < best.distance) {
            best = {i, d, true, 1};
            closest = QStringList {lines.at(i)};
        } else if (d == best.distance && !closest.contains(lines.at(i))) {
            closest << lines.at(i);
            best.equallyClose = int(closest.size());
        }
    }
    return best;
}

// One of the alphabet's code points, lone surrogates included.
QString randomLetter(std::mt19937 &random, const QString &alphabet)
{
    const std::vector<char32_t> letters = codePoints(alphabet);
    const char32_t c
        = letters[std::uniform_int_distribution<std::size_t>(0, letters.size() - 1)(random)];
    return c >= 0x10000 ? QString::fromUcs4(&c, 1) : QString(QChar(char16_t(c)));
}

QString randomLine(std::mt19937 &random, const QString &alphabet, int maxLength)
{
    const int length = std::uniform_int_distribution<int>(0, maxLength)(random);
    QString line;
    for (int i = 0; i < length; ++i)
        line += randomLetter(random, alphabet);
    return line;
}

// A line a few edits away from another.
QString mutated(std::mt19937 &random, QString line, const QString &alphabet)
{
    const int edits = std::uniform_int_distribution<int>(1, 3)(random);
    for (int e = 0; e < edits; ++e) {
        const int at = std::uniform_int_distribution<int>(0, int(line.size()))(random);
        // At any unit: a pair may be split, as a broken text has them.
        const QString c = randomLetter(random, alphabet);
        switch (std::uniform_int_distribution<int>(0, 2)(random)) {
        case 0:
            line.insert(at, c);
            break;
        case 1:
            if (at < line.size())
                line.remove(at, 1);
            break;
        default:
            if (at < line.size())
                line.replace(at, 1, c);
            break;
        }
    }
    return line;
}

} // namespace

class tst_ClosestLine : public QObject
{
    Q_OBJECT

private slots:
    void boundedDistanceAgreesWithTheTable_data();
    void boundedDistanceAgreesWithTheTable();
    void closestAgreesWithBruteForce_data();
    void closestAgreesWithBruteForce();
    void cases_data();
    void cases();
    void longLinesWithOneChangeAreExact_data();
    void longLinesWithOneChangeAreExact();
    void longLinesStayWithinTheBudget();
};

void tst_ClosestLine::boundedDistanceAgreesWithTheTable_data()
{
    QTest::addColumn<int>("seed");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("alphabet");

    // Lengths past 64 and 128 take the computation over several words.
    QTest::newRow("short, two letters") << 1 << 12 << "ab";
    QTest::newRow("one word") << 2 << 64 << "abcd";
    QTest::newRow("several words") << 3 << 300 << "abc";
    QTest::newRow("several words, wide alphabet")
        << 4 << 200 << "abcdefghijklmnop \u00e9\u0301\u4e2d";
    // Letters beyond the 16-bit range count once; a lone surrogate counts as a letter of its own.
    QTest::newRow("astral letters") << 5 << 150 << "a\U0001D400\U0001D401b\U0001F600\u4e2d";
    QTest::newRow("lone surrogates")
        << 6 << 100 << QStringLiteral("ab") + QChar(0xD83D) + QStringLiteral("c") + QChar(0xDE00);
    // Long lines a few edits apart, with every bound: the few diagonals that a small bound leaves.
    QTest::newRow("long lines, few edits") << 7 << 2000 << "abc";
}

void tst_ClosestLine::boundedDistanceAgreesWithTheTable()
{
    QFETCH(int, seed);
    QFETCH(int, maxLength);
    QFETCH(QString, alphabet);
    std::mt19937 random {std::uint32_t(seed)};
    for (int round = 0; round < (maxLength > 1000 ? 40 : 300); ++round) {
        const QString a = randomLine(random, alphabet, maxLength);
        const QString b
            = round % 2 ? mutated(random, a, alphabet) : randomLine(random, alphabet, maxLength);
        const int expected = oracleDistance(a, b);
        const int bound = std::uniform_int_distribution<int>(0, maxLength)(random)
            >> std::uniform_int_distribution<int>(0, 8)(random);
        std::int64_t budget = kDefaultBudget;
        const int got = boundedDistance(a, b, bound, budget);
        QVERIFY2(got == (expected <= bound ? expected : bound + 1),
                 qPrintable(QStringLiteral("%1 / %2, bound %3: %4, expected %5")
                                .arg(a, b)
                                .arg(bound)
                                .arg(got)
                                .arg(expected)));
    }
}

void tst_ClosestLine::closestAgreesWithBruteForce_data()
{
    QTest::addColumn<int>("seed");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("alphabet");

    QTest::newRow("short lines, many ties") << 11 << 300 << 6 << "ab";
    QTest::newRow("sentence-like lines") << 12 << 400 << 40 << "abcde fgh";
    QTest::newRow("long lines over several words") << 13 << 120 << 180 << "abcdefg ";
    QTest::newRow("surrogates and marks") << 14 << 200 << 20 << "ab \u00e9e\u0301\U0001F600";
    QTest::newRow("astral letters") << 15 << 200 << 12 << "Aa\U0001D400\U0001F44D\ufe0f ";
}

void tst_ClosestLine::closestAgreesWithBruteForce()
{
    QFETCH(int, seed);
    QFETCH(int, lines);
    QFETCH(int, maxLength);
    QFETCH(QString, alphabet);
    std::mt19937 random {std::uint32_t(seed)};
    QStringList document;
    for (int i = 0; i < lines; ++i) {
        // Repeated lines and near copies, as real pages have.
        if (i > 0 && i % 7 == 0)
            document << document.at(std::uniform_int_distribution<int>(0, i - 1)(random));
        else if (i > 0 && i % 3 == 0)
            document << mutated(random,
                                document.at(std::uniform_int_distribution<int>(0, i - 1)(random)),
                                alphabet);
        else
            document << randomLine(random, alphabet, maxLength);
    }
    const Index index(document.join(QLatin1Char('\r')));
    QCOMPARE(index.lineCount(), lines);
    for (int q = 0; q < 300; ++q) {
        const QString query = q % 2
            ? mutated(random, document.at(std::uniform_int_distribution<int>(0, lines - 1)(random)),
                      alphabet)
            : randomLine(random, alphabet, maxLength);
        const Match expected = bruteForce(document, query);
        const Match got = index.closest(query);
        QVERIFY(got.exact);
        QVERIFY2(got.line == expected.line
                     && (!got.found()
                         || (got.distance == expected.distance
                             && got.equallyClose == expected.equallyClose)),
                 qPrintable(QStringLiteral("query %1: line %2 at %3 (%4 as close), expected line "
                                           "%5 at %6 (%7)")
                                .arg(query)
                                .arg(got.line)
                                .arg(got.distance)
                                .arg(got.equallyClose)
                                .arg(expected.line)
                                .arg(expected.distance)
                                .arg(expected.equallyClose)));
        QCOMPARE(index.contains(query), document.contains(query));
    }
}

void tst_ClosestLine::cases_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("distance");
    QTest::addColumn<int>("equallyClose");

    QTest::newRow("empty document") << ""
                                    << "abc" << -1 << 0 << 0;
    QTest::newRow("empty line has no similar line") << "a\rb"
                                                    << "" << -1 << 0 << 0;
    QTest::newRow("tie goes to the earliest line") << "abX\rabY\rabc"
                                                   << "abZ" << 0 << 1 << 3;
    QTest::newRow("repeated line counts where it first stands, and once") << "zz\rabd\rzz\rabd"
                                                                          << "abc" << 1 << 1 << 1;
    QTest::newRow("a closer line ends the tie") << "abX\rabY\rabZ"
                                                << "abZ?" << 2 << 1 << 1;
    // Similar means that fewer than half of the longer line's characters differ.
    QTest::newRow("half the longer line is not similar") << "abcdefgh"
                                                         << "abcdwxyz" << -1 << 0 << 0;
    QTest::newRow("fewer than half is similar") << "abcdefgh"
                                                << "abcdewxy" << 0 << 3 << 1;
    QTest::newRow("more than half is not") << "abcd"
                                           << "axyz" << -1 << 0 << 0;
    QTest::newRow("longer line decides the half") << "abc"
                                                  << "abcde" << 0 << 2 << 1;
    QTest::newRow("line feed of a CR LF text counts") << "\nfirst\r\nsecond"
                                                      << "first" << 0 << 1 << 1;
    // A letter beyond the 16-bit range is one character, not two.
    QTest::newRow("astral letter counts once")
        << QStringLiteral("\U0001D400lpha team lea\rAlpha team leads")
        << QStringLiteral("\U0001D400lpha team leads") << 1 << 1 << 1;
    QTest::newRow("emoji with its variation selector counts twice")
        << QStringLiteral("Thanks") << QStringLiteral("Thanks\U0001F44D\ufe0f") << 0 << 2 << 1;
}

void tst_ClosestLine::cases()
{
    QFETCH(QString, document);
    QFETCH(QString, query);
    QFETCH(int, line);
    QFETCH(int, distance);
    QFETCH(int, equallyClose);
    const Match match = Index(document).closest(query);
    QCOMPARE(match.line, line);
    if (match.found()) {
        QCOMPARE(match.distance, distance);
        QCOMPARE(match.equallyClose, equallyClose);
        QVERIFY(match.exact);
    }
}

void tst_ClosestLine::longLinesWithOneChangeAreExact_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("alphabet");

    const QString base64
        = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    QTest::newRow("30,000 base64 characters") << 30000 << 12 << base64;
    QTest::newRow("40 lines of 100,000 characters") << 100000 << 40 << "abcdefghij ";
    QTest::newRow("1,000,000 characters") << 1000000 << 3 << base64;
}

void tst_ClosestLine::longLinesWithOneChangeAreExact()
{
    QFETCH(int, length);
    QFETCH(int, lines);
    QFETCH(QString, alphabet);
    // Lines of one length, unrelated but for one that the query is a copy of, one character
    // changed: every other line costs more than a query may spend at the similarity bound, but
    // nothing once the copy has set the bound to 1.
    std::mt19937 random(length);
    QStringList document;
    for (int i = 0; i < lines; ++i) {
        QString line;
        line.reserve(length);
        while (line.size() < length)
            line += randomLetter(random, alphabet);
        document << line;
    }
    for (const int copy : {0, lines / 2, lines - 1}) {
        QString query = document.at(copy);
        const int at = std::uniform_int_distribution<int>(0, length - 1)(random);
        query[at] = query.at(at) == QLatin1Char('=') ? QLatin1Char('-') : QLatin1Char('=');
        const Match match = Index(document.join(QLatin1Char('\r'))).closest(query);
        QCOMPARE(match.line, copy);
        QCOMPARE(match.distance, 1);
        QCOMPARE(match.equallyClose, 1);
        QVERIFY(match.exact);
    }
}

void tst_ClosestLine::longLinesStayWithinTheBudget()
{
    // A line of 100,000 characters with one changed in its middle: its common start and end are
    // set aside, so the distance is exact however long the line.
    std::mt19937 random(7);
    QString line = randomLine(random, QStringLiteral("abcdefghij "), 0);
    while (line.size() < 100000)
        line += randomLine(random, QStringLiteral("abcdefghij "), 64);
    QString changed = line;
    changed[50000] = QChar(0x00A0);
    const Match near = Index(line).closest(changed);
    QCOMPARE(near.line, 0);
    QCOMPARE(near.distance, 1);
    QVERIFY(near.exact);

    // Two unrelated lines of that length cost more than a query may spend: the answer says it is
    // not exact, with a lower bound of the distance, instead of computing for seconds.
    QString other;
    while (other.size() < 100000)
        other += randomLine(random, QStringLiteral("abcdefghij "), 64);
    const Match far = Index(other + QStringLiteral("\rshort")).closest(line);
    QCOMPARE(far.line, 0);
    QVERIFY(!far.exact);
    QVERIFY(far.distance <= similarityLimit(line.size(), other.size()));
    QCOMPARE(far.equallyClose, 1);
}

QTEST_APPLESS_MAIN(tst_ClosestLine)
#include "tst_closest_line.moc"
