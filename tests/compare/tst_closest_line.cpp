#include "compare/closest_line.h"

#include <QTest>

#include <random>

using namespace ClosestLine;

namespace {

// The textbook distance table, row by row: the oracle for every faster way.
int oracleDistance(QStringView a, QStringView b)
{
    std::vector<int> row(std::size_t(b.size()) + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        row[std::size_t(j)] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int up = row[std::size_t(j)];
            row[std::size_t(j)] = std::min(
                {up + 1, row[std::size_t(j - 1)] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row.back();
}

// Every line looked at, the smallest distance kept, the first line kept on a tie.
Match bruteForce(const QStringList &lines, QStringView query)
{
    Match best;
    for (int i = 0; i < lines.size(); ++i) {
        const int d = oracleDistance(query, lines.at(i));
        if (d > similarityLimit(query.size(), lines.at(i).size()))
            continue;
        if (!best.found() || d < best.distance)
            best = {i, d, true};
    }
    return best;
}

QString randomLine(std::mt19937 &random, const QString &alphabet, int maxLength)
{
    const int length = std::uniform_int_distribution<int>(0, maxLength)(random);
    QString line;
    for (int i = 0; i < length; ++i)
        line
            += alphabet.at(std::uniform_int_distribution<int>(0, int(alphabet.size()) - 1)(random));
    return line;
}

// A line a few edits away from another.
QString mutated(std::mt19937 &random, QString line, const QString &alphabet)
{
    const int edits = std::uniform_int_distribution<int>(1, 3)(random);
    for (int e = 0; e < edits; ++e) {
        const int at = std::uniform_int_distribution<int>(0, int(line.size()))(random);
        const QChar c
            = alphabet.at(std::uniform_int_distribution<int>(0, int(alphabet.size()) - 1)(random));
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
                line[at] = c;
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
}

void tst_ClosestLine::boundedDistanceAgreesWithTheTable()
{
    QFETCH(int, seed);
    QFETCH(int, maxLength);
    QFETCH(QString, alphabet);
    std::mt19937 random {std::uint32_t(seed)};
    for (int round = 0; round < 300; ++round) {
        const QString a = randomLine(random, alphabet, maxLength);
        const QString b
            = round % 2 ? mutated(random, a, alphabet) : randomLine(random, alphabet, maxLength);
        const int expected = oracleDistance(a, b);
        const int bound = std::uniform_int_distribution<int>(0, maxLength)(random);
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
        QVERIFY2(got.line == expected.line && (!got.found() || got.distance == expected.distance),
                 qPrintable(QStringLiteral("query %1: line %2 at %3, expected line %4 at %5")
                                .arg(query)
                                .arg(got.line)
                                .arg(got.distance)
                                .arg(expected.line)
                                .arg(expected.distance)));
        QCOMPARE(index.contains(query), document.contains(query));
    }
}

void tst_ClosestLine::cases_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("distance");

    QTest::newRow("empty document") << ""
                                    << "abc" << -1 << 0;
    QTest::newRow("empty line has no similar line") << "a\rb"
                                                    << "" << -1 << 0;
    QTest::newRow("tie goes to the earliest line") << "abX\rabY\rabc"
                                                   << "abZ" << 0 << 1;
    QTest::newRow("repeated line counts where it first stands") << "zz\rabd\rzz\rabd"
                                                                << "abc" << 1 << 1;
    QTest::newRow("half the longer line still similar") << "abcd"
                                                        << "abxy" << 0 << 2;
    QTest::newRow("more than half is not") << "abcd"
                                           << "axyz" << -1 << 0;
    QTest::newRow("longer line decides the half") << "ab"
                                                  << "abcd" << 0 << 2;
    QTest::newRow("line feed of a CR LF text counts") << "\nfirst\r\nsecond"
                                                      << "first" << 0 << 1;
}

void tst_ClosestLine::cases()
{
    QFETCH(QString, document);
    QFETCH(QString, query);
    QFETCH(int, line);
    QFETCH(int, distance);
    const Match match = Index(document).closest(query);
    QCOMPARE(match.line, line);
    if (match.found()) {
        QCOMPARE(match.distance, distance);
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
}

QTEST_APPLESS_MAIN(tst_ClosestLine)
#include "tst_closest_line.moc"
