/*
 * Checks the line comparison by running it beside LiteralOracle, a second computation whose
 * differences and red mask must come out the same, and against tables of worked cases. Most tests
 * go through compare, which takes a source text and another text and returns the lines the other
 * lacks together with the ranges to colour. Two tests walk the steps themselves: cutLines on both
 * texts, findMissing with a LineSet of the other, MissingLines from a starting index, then
 * planColours on the text to be coloured. Ranges are turned into one flag per character before
 * they are compared, so how the red is divided into ranges matters only to the test of their
 * order. The random tests use fixed seeds and put the round and the texts into the failure
 * message.
 */
#include "compare/line_differences.h"
#include "literal_oracle.h"

#include <QProcess>
#include <QTest>

#include <cstdio>
#include <random>

using namespace LineDifferences;

namespace {

// Paints the ranges onto one flag per character. A range with start 2 and length 2 over 5
// characters gives the mask "..^^.". Ranges must lie within size, since the index is not checked.
// Overlapping or unordered ranges give the same flags as tidy ones, which is why
// rangesAreOrderedAndApart looks at the ranges directly.
std::vector<bool> redOf(const std::vector<TextRange> &ranges, qsizetype size)
{
    std::vector<bool> red(std::size_t(size), false);
    for (const TextRange &range : ranges) {
        for (int i = range.start; i < range.start + range.length; ++i)
            red[std::size_t(i)] = true;
    }
    return red;
}

// Makes CR and LF visible in failure messages, where a bare CR could make the terminal overwrite
// the line. The text is taken by value because replace edits it in place.
QString show(QString text)
{
    return text.replace(QLatin1Char('\r'), QLatin1String("<CR>"))
        .replace(QLatin1Char('\n'), QLatin1String("<LF>"));
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the rows for the slot
// of the same name, which then runs once per row. The two must be renamed together.
class tst_LineDifferences : public QObject
{
    Q_OBJECT

private slots:
    void cutLines_data();
    void cutLines();
    void cases_data();
    void cases();
    void randomDocumentsAgreeWithTheLiteralAlgorithm();
    void newTextColouredByTheLinesNotYetListed();
    void missingLinesThatAreTailsOfOthers();
    void longTailsAgreeWithTheLiteralAlgorithm();
    void rangesAreOrderedAndApart();
    void hashSeedDrawnPerProcessEvenWithQtSeedFixed();
};

void tst_LineDifferences::cutLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    // Empty text is the exception to the count of lines: otherwise there is one line more than
    // there are CRs, so "a" gives one line and "a\r" gives two, the second empty.
    QTest::newRow("empty text, no lines") << QString() << QStringList();
    QTest::newRow("one line") << QStringLiteral("a") << QStringList {"a"};
    QTest::newRow("closing CR, empty last line") << QStringLiteral("a\r") << QStringList {"a", ""};
    QTest::newRow("lone CR, two empty lines") << QStringLiteral("\r") << QStringList {"", ""};
    // Only CR cuts, so the LF of a CR LF pair opens the following line. Two CRs here give three
    // lines, and the last holds just the LF.
    QTest::newRow("LF is a character")
        << QStringLiteral("P\r\nx\r\n") << QStringList {"P", "\nx", "\n"};
}

void tst_LineDifferences::cutLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QStringList cut;
    // The qualifier is needed: inside this class the plain name cutLines finds the test slot, not
    // the function under test.
    for (const LineSpan &span : LineDifferences::cutLines(text))
        cut += text.mid(span.start, span.length);
    QCOMPARE(cut, lines);
}

// Red masks: '^' under each red character of the document.
void tst_LineDifferences::cases_data()
{
    QTest::addColumn<QString>("doc1");
    QTest::addColumn<QString>("doc2");
    QTest::addColumn<QString>("differences1");
    QTest::addColumn<QString>("red1");
    QTest::addColumn<QString>("differences2");
    QTest::addColumn<QString>("red2");

    // The red for b takes in its closing CR, characters 2 and 3. In the second document d is
    // missing too and is listed with a CR added, but no CR follows it in the text, so nothing
    // there turns red.
    QTest::newRow("last line listed, not coloured") << "a\rb\re"
                                                    << "e\ra\rd"
                                                    << "b\r"
                                                    << "..^^."
                                                    << "d\r"
                                                    << ".....";
    QTest::newRow("order ignored") << "a\rb"
                                   << "b\ra"
                                   << ""
                                   << "..."
                                   << ""
                                   << "...";
    QTest::newRow("count ignored") << "a\ra"
                                   << "a"
                                   << ""
                                   << "..."
                                   << ""
                                   << ".";
    QTest::newRow("two empty documents") << ""
                                         << ""
                                         << ""
                                         << ""
                                         << ""
                                         << "";
    QTest::newRow("case differs") << "Title\r"
                                  << "title\r"
                                  << "Title\r"
                                  << "^^^^^^"
                                  << "title\r"
                                  << "^^^^^^";
    QTest::newRow("trailing blank differs") << "x \r"
                                            << "x\r"
                                            << "x \r"
                                            << "^^^"
                                            << "x\r"
                                            << "^^";
    QTest::newRow("repeated missing line listed and coloured each time") << "a\ra\rb"
                                                                         << "b"
                                                                         << "a\ra\r"
                                                                         << "^^^^."
                                                                         << ""
                                                                         << ".";
    // The lines x, empty and y are listed as "x\r", "\r" and "y\r". In the mask x and its CR are
    // red, the second CR is passed over as in the runs of CRs below, and y has no closing CR to
    // match.
    QTest::newRow("empty document 1: every line of 2 listed, empty ones too") << ""
                                                                              << "x\r\ry"
                                                                              << ""
                                                                              << ""
                                                                              << "x\r\ry\r"
                                                                              << "^^..";
    // Colouring goes by text, not by whole lines: the missing b followed by a CR is also found at
    // the end of ab, although ab itself is present. The b that really is missing stays clear
    // because it ends the document without a CR.
    QTest::newRow("tail of a longer line coloured") << "ab\rb"
                                                    << "ab"
                                                    << "b\r"
                                                    << ".^^."
                                                    << ""
                                                    << "..";
    // An empty missing line matches a lone CR, and the search then resumes one character beyond
    // that CR. It matches at 1, skips the CR at 2, resumes at 3 and matches at 4; characters 0 and
    // 3 are red through a and b.
    QTest::newRow("empty missing line: every other CR of a run") << "a\r\rb\r"
                                                                 << ""
                                                                 << "a\r\rb\r\r"
                                                                 << "^^.^^"
                                                                 << ""
                                                                 << "";
    // Five CRs cut into six empty lines, so six CRs are listed. The matches fall at 0, 2 and 4.
    QTest::newRow("long run of CRs") << "\r\r\r\r\r"
                                     << "x"
                                     << "\r\r\r\r\r\r"
                                     << "^.^.^"
                                     << "x\r"
                                     << ".";
    // The line that differs is LF followed by x, so the red starts at the LF at 2 and ends with
    // the CR at 4. The LF at 5 already belongs to the Q line and stays clear.
    QTest::newRow("CR LF pairs") << "P\r\nx\r\nQ\r\n"
                                 << "P\r\ny\r\nQ\r\n"
                                 << "\nx\r"
                                 << "..^^^...."
                                 << "\ny\r"
                                 << "..^^^....";
    // The same word is a different line with and without a leading LF, so both lines of both
    // documents are missing. The second line of each is listed but stays clear, having no closing
    // CR.
    QTest::newRow("first line has no leading LF") << "first\r\nsecond"
                                                  << "second\r\nfirst"
                                                  << "first\r\nsecond\r"
                                                  << "^^^^^^......."
                                                  << "second\r\nfirst\r"
                                                  << "^^^^^^^......";
    // The missing lines are c, bc and the empty one after the last CR. In abc the match for bc
    // covers 6 to 8, leaving only the a at 5 clear.
    QTest::newRow("every line a tail of the next") << "c\rbc\rabc\r"
                                                   << "abc"
                                                   << "c\rbc\r\r"
                                                   << "^^^^^.^^^"
                                                   << ""
                                                   << "...";
    // Both ab and b are missing and both end the first xab. The red must start at 1, where ab
    // begins, and not at 2, where b does.
    QTest::newRow("longest missing tail wins") << "xab\rab\rb\rxab"
                                               << "xab"
                                               << "ab\rb\r"
                                               << ".^^^^^^^^..."
                                               << ""
                                               << "...";
}

void tst_LineDifferences::cases()
{
    QFETCH(QString, doc1);
    QFETCH(QString, doc2);
    QFETCH(QString, differences1);
    QFETCH(QString, red1);
    QFETCH(QString, differences2);
    QFETCH(QString, red2);

    // The table is checked against the literal algorithm too, so that both agree with the rules.
    const LiteralOracle::Direction literal1 = LiteralOracle::run(doc1, doc2);
    const LiteralOracle::Direction literal2 = LiteralOracle::run(doc2, doc1);
    // These four checks come first because QCOMPARE leaves the function when it fails: a failure
    // here means the table and the oracle disagree, before compare has been called at all.
    QCOMPARE(show(literal1.differences), show(differences1));
    QCOMPARE(LiteralOracle::mask(literal1.red), red1);
    QCOMPARE(show(literal2.differences), show(differences2));
    QCOMPARE(LiteralOracle::mask(literal2.red), red2);

    const Result result1 = LineDifferences::compare(doc1, doc2);
    const Result result2 = LineDifferences::compare(doc2, doc1);
    QCOMPARE(show(result1.differences), show(differences1));
    QCOMPARE(LiteralOracle::mask(redOf(result1.red, doc1.size())), red1);
    QCOMPARE(show(result2.differences), show(differences2));
    QCOMPARE(LiteralOracle::mask(redOf(result2.red, doc2.size())), red2);
}

void tst_LineDifferences::randomDocumentsAgreeWithTheLiteralAlgorithm()
{
    // The fixed seed repeats the same rounds on every run. The way uniform_int_distribution maps
    // the engine's numbers is left to the standard library, so a round number may stand for other
    // texts on another platform.
    std::mt19937 random(20210831);
    for (int round = 0; round < 4000; ++round) {
        const QString doc1 = LiteralOracle::randomDocument(random);
        // One round in four draws the second document independently; the other three pass doc1 to
        // the generator.
        const QString doc2 = round % 4 == 0 ? LiteralOracle::randomDocument(random)
                                            : LiteralOracle::relatedDocument(random, doc1);
        for (const auto &[source, other] : {std::pair {doc1, doc2}, std::pair {doc2, doc1}}) {
            const LiteralOracle::Direction literal = LiteralOracle::run(source, other);
            const Result result = LineDifferences::compare(source, other);
            // Kept in a named variable because constData points into it when QVERIFY2 reads the
            // message. Both texts go into a single arg call, so a percent sign in the first cannot
            // be taken for a placeholder of the second.
            const QByteArray where = QStringLiteral("round %1: %2 against %3")
                                         .arg(round)
                                         .arg(show(source), show(other))
                                         .toUtf8();
            QVERIFY2(result.differences == literal.differences, where.constData());
            QVERIFY2(redOf(result.red, source.size()) == literal.red, where.constData());
        }
    }
}

// When the pane holds other text than the lines were cut from, the lines not yet listed (from an
// index on) colour that text: every one of them at every place, whole lines included.
void tst_LineDifferences::newTextColouredByTheLinesNotYetListed()
{
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        const QString source = LiteralOracle::randomDocument(random);
        const QString other = LiteralOracle::relatedDocument(random, source);
        const QString text = round % 2 ? LiteralOracle::relatedDocument(random, source)
                                       : LiteralOracle::randomDocument(random);
        const std::vector<LineSpan> lines = LineDifferences::cutLines(source);
        const std::vector<std::uint8_t> missing
            = findMissing(source, lines, LineSet(other, LineDifferences::cutLines(other)));
        // The upper bound is included, so from may equal the number of lines. That leaves no line
        // to colour with, and the plan must then be empty of red.
        const int from = std::uniform_int_distribution<int>(0, int(lines.size()))(random);
        // The flags in missing come from the whole source; from only limits which of those lines
        // still take part. The oracle is given the same index below.
        MissingLines rest(source, lines, missing, from);
        const std::vector<TextRange> plan = planColours(text, rest);
        const QByteArray where = QStringLiteral("round %1: from %2 of %3 into %4")
                                     .arg(round)
                                     .arg(from)
                                     .arg(show(source), show(text))
                                     .toUtf8();
        QVERIFY2(redOf(plan, text.size()) == LiteralOracle::run(source, other, text, from).red,
                 where.constData());
    }
}

// Thousands of distinct missing lines that are the tails of lines that are present: each present
// line is coloured from where its longest missing tail starts.
void tst_LineDifferences::missingLinesThatAreTailsOfOthers()
{
    QStringList doc1;
    QStringList doc2;
    for (int i = 0; i < 600; ++i) {
        // 7919 and 1000 share no factor, so the 600 numbers are all different. For i = 1 the word
        // is w919: xw919 is in both documents, while w919 and yxw919 are missing, so xw919 turns
        // red from its w on.
        const QString word = QStringLiteral("w%1").arg(i * 7919 % 1000);
        doc1 << QStringLiteral("x") + word << word << QStringLiteral("yx") + word;
        doc2 << QStringLiteral("x") + word;
        // Every third word also adds its last two characters as a line, 57 for w757 at i = 3. That
        // gives xw757 a second, shorter missing tail, which must not win over w757.
        if (i % 3 == 0)
            doc1 << word.right(2);
    }
    // The closing CR lets the last line be coloured. It also adds an empty line, which is missing
    // too because the other document has none.
    const QString source = doc1.join(QLatin1Char('\r')) + QLatin1Char('\r');
    const QString other = doc2.join(QLatin1Char('\r'));
    const LiteralOracle::Direction literal = LiteralOracle::run(source, other);
    const Result result = LineDifferences::compare(source, other);
    QCOMPARE(result.differences, literal.differences);
    QVERIFY(redOf(result.red, source.size()) == literal.red);
}

// Lines of up to 150 characters cut from the ends of a few long texts, so that lines are tails of
// each other at every length: across the widths at which the suffix search files a missing line's
// tail (7, 8, 15, 16, 31, 32, 63, 64 and beyond), in a pane of the source text and of another.
void tst_LineDifferences::longTailsAgreeWithTheLiteralAlgorithm()
{
    std::mt19937 random(1009);
    auto pick
        = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    QStringList bases;
    for (int i = 0; i < 3; ++i) {
        QString base;
        // A blank at every ninth character and a random a or b elsewhere. With so few different
        // characters, tails of different bases often agree for a short stretch before they part.
        for (int c = 0; c < 150; ++c)
            base += QLatin1Char(c % 9 == 0 ? ' ' : "ab"[pick(0, 1)]);
        bases << base;
    }
    auto document = [&] {
        QStringList lines;
        for (int i = pick(0, 30); i > 0; --i) {
            const QString &base = bases.at(pick(0, 2));
            // Three lines in four take any length from 0 to 150. The fourth takes a width of 8,
            // 16, 32 or 64 shifted by -4 to +5, so 16 yields lengths 12 to 21 and both sides of
            // each width are met often.
            lines << base.right(pick(0, 3) ? pick(0, 150)
                                           : pick(0, 9) + QList {8, 16, 32, 64}.at(pick(0, 3)) - 4);
        }
        // Zero lines are possible, which gives either an empty document or a lone CR. Without the
        // closing CR the last line can be missing and still not coloured.
        return lines.join(QLatin1Char('\r')) + (pick(0, 1) ? QStringLiteral("\r") : QString());
    };
    for (int round = 0; round < 1500; ++round) {
        const QString source = document();
        // In even rounds the other text is empty and has no lines, so every line of the source is
        // missing.
        const QString other = round % 2 ? document() : QString();
        const QString text = round % 3 ? source : document();
        const LiteralOracle::Direction literal = LiteralOracle::run(source, other, text);
        const std::vector<LineSpan> lines = LineDifferences::cutLines(source);
        const std::vector<std::uint8_t> missing
            = findMissing(source, lines, LineSet(other, LineDifferences::cutLines(other)));
        MissingLines all(source, lines, missing, 0);
        const SourceLines known {lines, missing};
        const std::vector<TextRange> plan
            = planColours(text, all, text == source ? &known : nullptr);
        const QByteArray where = QStringLiteral("round %1: %2 against %3 into %4")
                                     .arg(round)
                                     .arg(show(source), show(other), show(text))
                                     .toUtf8();
        QVERIFY2(redOf(plan, text.size()) == literal.red, where.constData());
    }
}

void tst_LineDifferences::rangesAreOrderedAndApart()
{
    // Seven lines, of which only ba is present in the other document. The count of 6 below
    // therefore includes repeats: a twice and the empty line four times.
    const QString source = QStringLiteral("a\r\r\rba\ra\r\r");
    const Result result = LineDifferences::compare(source, QStringLiteral("ba"));
    QVERIFY(!result.red.empty());
    // Each range may touch the next but not overlap it, and starts must ascend. The masks used by
    // the other tests cannot show either.
    for (std::size_t i = 1; i < result.red.size(); ++i)
        QVERIFY(result.red[i - 1].start + result.red[i - 1].length <= result.red[i].start);
    QCOMPARE(result.missingLines, 6);
}

// QT_HASH_SEED=0 fixes Qt's own seed; the tables' hash must still differ from one process to the
// next, or crafted documents could make them slow. Two runs of this test function in child
// processes print the hash of one text.
void tst_LineDifferences::hashSeedDrawnPerProcessEvenWithQtSeedFixed()
{
    // The child branch must come before anything is started, or each child would start children of
    // its own.
    if (qEnvironmentVariableIsSet("VANTOREL_PRINT_LINE_HASH")) {
        std::printf("line hash %zu\n", SeededHash {}(u"the same line"));
        return;
    }
    QStringList hashes;
    for (int run = 0; run < 2; ++run) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_HASH_SEED"), QStringLiteral("0"));
        environment.insert(QStringLiteral("VANTOREL_PRINT_LINE_HASH"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        // The child is this same executable, told to run just this function. The name is a plain
        // string, so renaming the slot means changing it here too; otherwise the child prints no
        // hash and the search for the marker fails.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("hashSeedDrawnPerProcessEvenWithQtSeedFixed")});
        // Waits up to a minute; the result is also false if the child could not be started.
        QVERIFY(child.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
        // Qt Test writes its own report to the same output, so the hash is found by its marker and
        // cut at the end of that line. Comparing whole outputs would let differing timings pass
        // for differing hashes.
        const qsizetype at = output.indexOf(QLatin1String("line hash "));
        QVERIFY2(at >= 0, qPrintable(output));
        hashes << output.mid(at).section(QLatin1Char('\n'), 0, 0);
    }
    QVERIFY2(hashes.at(0) != hashes.at(1), qPrintable(hashes.join(QLatin1String(", "))));
}

// Creates a QCoreApplication without a display, which applicationFilePath needs above. The moc
// include has to follow the class, because Q_OBJECT is used in a source file and the generated
// code needs the full definition.
QTEST_GUILESS_MAIN(tst_LineDifferences)
#include "tst_line_differences.moc"
