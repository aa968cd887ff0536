#include "compare/line_hashes.h"

#include <QTest>

#include <random>

using LineDifferences::tailHash;
using LineDifferences::tailHashes;

class tst_LineHashes : public QObject
{
    Q_OBJECT

private slots:
    void wholeTextAgreesWithTheWalk_data();
    void wholeTextAgreesWithTheWalk();
    void tailsOfOtherTextsDiffer();
};

void tst_LineHashes::wholeTextAgreesWithTheWalk_data()
{
    QTest::addColumn<QString>("text");
    // Every remainder of the length by four, which the whole-text hash treats apart.
    for (const char *text : {"a", "ab", "abc", "abcd", "abcde", "abcdef", "abcdefg", "abcdefgh"})
        QTest::newRow(text) << QString::fromLatin1(text);
    QTest::newRow("the highest code units") << QString(9, QChar(0xffff));
    std::mt19937 random(61);
    QString long_;
    for (int i = 0; i < 1003; ++i)
        long_ += QChar(char16_t(std::uniform_int_distribution<int>(1, 0xffff)(random)));
    QTest::newRow("1,003 random code units") << long_;
}

// The hash of a whole missing line and the hashes of a longer line's tails, walked from its end,
// must agree on equal texts, or the search for missing tails finds nothing.
void tst_LineHashes::wholeTextAgreesWithTheWalk()
{
    QFETCH(QString, text);
    std::vector<std::uint64_t> walked;
    tailHashes(text, int(text.size()), walked);
    for (int tail = 1; tail <= text.size(); ++tail)
        QCOMPARE(tailHash(QStringView(text).last(tail)), walked[std::size_t(tail)]);
}

void tst_LineHashes::tailsOfOtherTextsDiffer()
{
    const QString a = QStringLiteral("xyzab");
    const QString b = QStringLiteral("xyzba");
    std::vector<std::uint64_t> walkedA;
    std::vector<std::uint64_t> walkedB;
    tailHashes(a, 5, walkedA);
    tailHashes(b, 5, walkedB);
    QVERIFY(walkedA[1] != walkedB[1]);
    QVERIFY(walkedA[2] != walkedB[2]);
    QCOMPARE(tailHash(u"ab"), walkedA[2]);
    QVERIFY(tailHash(u"ab") != tailHash(u"ba"));
}

QTEST_APPLESS_MAIN(tst_LineHashes)
#include "tst_line_hashes.moc"
