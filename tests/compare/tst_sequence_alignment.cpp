/*
 * Checks align() in two ways: against a plain edit distance table on random sequences, and against
 * places written out by hand. In the random test the table decides whether align() must answer at
 * all and with what distance, and checkPlaces() then walks the places to see that they really turn
 * one sequence into the other. The generator is seeded from the row, so a failing round can be
 * repeated.
 */
#include "compare/sequence_alignment.h"

#include <QTest>

#include <random>

using namespace SequenceAlignment;

namespace {

// Makes one symbol of each byte up to the closing zero, so places count letters only for ASCII
// text, which the rows keep to.
std::vector<int> symbols(const char *text)
{
    std::vector<int> result;
    for (; *text; ++text)
        result.push_back(*text);
    return result;
}

// The textbook edit distance table: the oracle.
int tableDistance(const std::vector<int> &a, const std::vector<int> &b)
{
    // One row is enough: after step i, row[j] is the distance between the first i symbols of a and
    // the first j of b. Before the first step that is j insertions.
    std::vector<int> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = int(j);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // The old value has to be read before it is overwritten, since it is the diagonal of
            // the next column. For "ab" against "b" the last column goes 1, 1, 1: the b matches
            // and the dropped a costs 1.
            const int up = row[j];
            row[j] = std::min({up + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row.back();
}

// What the places claim: in order, apart, equal between them, and a replaced by b within them,
// at a cost no lower than the distance.
QString checkPlaces(const std::vector<int> &a, const std::vector<int> &b, const Alignment &got,
                    int joinGap)
{
    int aAt = 0;
    int bAt = 0;
    int cost = 0;
    for (const Place &place : got.places) {
        // One side of a place may be empty, which is an insertion or a removal, but not both.
        if (place.aStart < aAt || place.bStart < bAt || place.aEnd < place.aStart
            || place.bEnd < place.bStart
            || (place.aStart == place.aEnd && place.bStart == place.bEnd))
            return QStringLiteral("places out of order or empty");
        if (place.aStart - aAt != place.bStart - bAt)
            return QStringLiteral("unequal stretches between places");
        // While aAt is 0 there is no earlier stretch of a to be close to. With a gap of 0 this
        // still refuses places that touch.
        if (aAt > 0 && place.aStart - aAt <= joinGap)
            return QStringLiteral("places closer than the join gap");
        for (int i = 0; i < place.aStart - aAt; ++i) {
            if (a[std::size_t(aAt + i)] != b[std::size_t(bAt + i)])
                return QStringLiteral("a stretch between places differs");
        }
        cost += std::max(place.aEnd - place.aStart, place.bEnd - place.bStart);
        aAt = place.aEnd;
        bAt = place.bEnd;
    }
    if (int(a.size()) - aAt != int(b.size()) - bAt)
        return QStringLiteral("unequal ends");
    for (int i = 0; i < int(a.size()) - aAt; ++i) {
        if (a[std::size_t(aAt + i)] != b[std::size_t(bAt + i)])
            return QStringLiteral("the end differs");
    }
    // A joined place can take in equal symbols and cost more than the distance: brown to red as
    // one place costs 5, while the distance is 4. So the sums must agree only when nothing is
    // joined.
    if (joinGap == 0 && cost != got.distance)
        return QStringLiteral("places cost %1, distance %2").arg(cost).arg(got.distance);
    return {};
}

} // namespace

class tst_SequenceAlignment : public QObject
{
    Q_OBJECT

private slots:
    void agreesWithTheTable_data();
    void agreesWithTheTable();
    void places_data();
    void places();
};

void tst_SequenceAlignment::agreesWithTheTable_data()
{
    QTest::addColumn<int>("seed");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<int>("letters");
    QTest::addColumn<int>("joinGap");

    QTest::newRow("short, two letters") << 1 << 10 << 2 << 0;
    QTest::newRow("longer, four letters") << 2 << 60 << 4 << 0;
    QTest::newRow("places a letter apart joined") << 3 << 40 << 3 << 1;
}

void tst_SequenceAlignment::agreesWithTheTable()
{
    QFETCH(int, seed);
    QFETCH(int, maxLength);
    QFETCH(int, letters);
    QFETCH(int, joinGap);
    std::mt19937 random {std::uint32_t(seed)};
    auto line = [&] {
        std::vector<int> result(
            std::size_t(std::uniform_int_distribution<int>(0, maxLength)(random)));
        for (int &symbol : result)
            symbol = std::uniform_int_distribution<int>(0, letters - 1)(random);
        return result;
    };
    for (int round = 0; round < 400; ++round) {
        const std::vector<int> a = line();
        std::vector<int> b = round % 2 ? line() : a;
        // Drawn symbols run from 0 to letters - 1, so this one is not in `a` and the distance is
        // 1. An empty line is left out, as its size cannot divide the round.
        if (round % 2 == 0 && !b.empty())
            b[std::size_t(round) % b.size()] = letters; // one edit, or a few with the next ones
        const int expected = tableDistance(a, b);
        // Drawn from 0 up, so that the limit falls on both sides of the distance; a distance equal
        // to the limit must still be answered.
        const int maxEdits = std::uniform_int_distribution<int>(0, maxLength)(random);
        const std::optional<Alignment> got = align(a, b, maxEdits, 1 << 20, joinGap);
        if (expected > maxEdits) {
            QVERIFY(!got);
            continue;
        }
        QVERIFY(got);
        QCOMPARE(got->distance, expected);
        const QString fault = checkPlaces(a, b, *got, joinGap);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
}

void tst_SequenceAlignment::places_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("joinGap");
    QTest::addColumn<QString>("expected"); // each place as aStart-aEnd:bStart-bEnd

    QTest::newRow("equal") << "same"
                           << "same" << 0 << "";
    QTest::newRow("empty against a word") << ""
                                          << "abc" << 0 << "0-0:0-3";
    // Five equal symbols lie between the places, more than the gap of 1, so they stay apart.
    QTest::newRow("two places far apart") << "Title Case"
                                          << "title case" << 1 << "0-1:0-1 6-7:6-7";
    // A changed word is one place, whatever letter it shares with the other.
    QTest::newRow("a changed word, one place") << "brown"
                                               << "red" << 1 << "0-5:0-3";
    QTest::newRow("an added letter") << "colour"
                                     << "color" << 0 << "4-5:4-4";
}

void tst_SequenceAlignment::places()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, joinGap);
    QFETCH(QString, expected);
    // The limit of 100 edits is far above the distance in these rows, so an answer is due for
    // each.
    const std::optional<Alignment> got
        = align(symbols(qPrintable(a)), symbols(qPrintable(b)), 100, 1 << 20, joinGap);
    QVERIFY(got);
    QStringList places;
    for (const Place &place : got->places)
        places << QStringLiteral("%1-%2:%3-%4")
                      .arg(place.aStart)
                      .arg(place.aEnd)
                      .arg(place.bStart)
                      .arg(place.bEnd);
    QCOMPARE(places.join(QLatin1Char(' ')), expected);
}

QTEST_APPLESS_MAIN(tst_SequenceAlignment)
#include "tst_sequence_alignment.moc"
