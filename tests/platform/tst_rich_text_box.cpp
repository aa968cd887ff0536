/*
 * Checks a text pane on its own: the text it gives back after setting or loading, which characters
 * carry colour, its geometry in twips and how its paragraphs wrap. Throughout, a single CR ends a
 * paragraph and counts as one character, so a position means the same in Text, in a selection and
 * in colourAt. Tests with a _data partner run once for each of its rows, and every run builds a
 * fresh pane, so nothing passes from one test to another except files in m_dir.
 */
#include "platform/failure.h"
#include "platform/rich_text_box.h"
#include "testkit/test_files.h"

#include <QAbstractTextDocumentLayout>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

class tst_RichTextBox : public QObject
{
    Q_OBJECT

private slots:
    void textRoundTrip_data();
    void textRoundTrip();
    void selectionColoursExactlyItsRange();
    void colourOfParagraphEnd();
    void newTextTakesNoColour();
    void extendingTextKeepsOldColours();
    void loadFile_data();
    void loadFile();
    void loadFileReplacesEverything();
    void loadFileRefusesBinaryAndFolders();
    void geometryInTwips();
    void wrapping_data();
    void wrapping();

private:
    // Lives as long as the test object and removes its files with it. The rows of loadFile write
    // the same name in turn; the other tests use names of their own.
    QTemporaryDir m_dir;
};

// Only CR ends a paragraph here. An LF is an ordinary character that must survive, so "P\r\nx"
// comes back with its LF at the start of the second paragraph.
void tst_RichTextBox::textRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("one line") << QStringLiteral("abc");
    QTest::newRow("CR lines") << QStringLiteral("a\rb\r");
    QTest::newRow("LF kept") << QStringLiteral("a\nb");
    QTest::newRow("CR LF pairs") << QStringLiteral("P\r\nx\r\nQ\r\n");
    QTest::newRow("runs of CR") << QStringLiteral("\r\r\r");
    QTest::newRow("non-Latin") << QStringLiteral("Ελληνικά\rРусский\r中文 😀");
    QTest::newRow("no-break space kept") << QStringLiteral("a\u00A0b\tc");
    // Qt's text document uses these two code points internally to mark where a frame begins and
    // ends, so a pane that took them for markers would lose or change them.
    QTest::newRow("U+FDD0 and U+FDD1 are characters")
        << QStringLiteral("a\uFDD0b\uFDD1\r\uFDD1c\uFDD0");
}

void tst_RichTextBox::textRoundTrip()
{
    QFETCH(QString, text);
    RichTextBox pane;
    // Gives the second setText something to replace; leftovers would show up in the text, the
    // length or the paragraph count.
    pane.setText(QStringLiteral("old content"));
    pane.setText(text);
    QCOMPARE(pane.Text(), text);
    // "\r\r\r" must give length 3 and four paragraphs, the last one empty.
    QCOMPARE(pane.textLength(), text.size());
    // A paragraph for each line, none more.
    QCOMPARE(pane.document()->blockCount(), text.count(QLatin1Char('\r')) + 1);
}

void tst_RichTextBox::selectionColoursExactlyItsRange()
{
    RichTextBox pane;
    pane.setText(QStringLiteral("ab\rcd\ref"));
    // Setting the start alone leaves an empty selection, so the length has to be set after the
    // start.
    pane.setSelStart(1);
    QCOMPARE(pane.SelLength(), 0);
    // Positions 1 to 4 of "ab\rcd\ref" are b, CR, c and d, so the selection runs across a
    // paragraph end.
    pane.setSelLength(4);
    QCOMPARE(pane.SelStart(), 1);
    QCOMPARE(pane.SelLength(), 4);
    pane.setSelColor(kVbRed);
    for (int i = 0; i < pane.textLength(); ++i)
        QCOMPARE(pane.colourAt(i) == QColor(Qt::red), i >= 1 && i < 5);
    // A selection past the end is cut at the end of the text.
    pane.setSelStart(7);
    // The text has 8 characters, so from position 7 only the final f is left to select.
    pane.setSelLength(100);
    QCOMPARE(pane.SelLength(), 1);
}

void tst_RichTextBox::colourOfParagraphEnd()
{
    RichTextBox pane;
    pane.setText(QStringLiteral("a\r\rb\r"));
    // Each pair is a start and a length. Position 1 is the first of two CRs in a row and position
    // 4 the CR that closes the text, so both an end before an empty paragraph and the last end are
    // coloured.
    pane.colourRanges({{1, 1}, {4, 1}}, Qt::red);
    const QList<bool> expected = {false, true, false, false, true};
    for (int i = 0; i < pane.textLength(); ++i)
        QCOMPARE(pane.colourAt(i) == QColor(Qt::red), expected.at(i));
    // Colouring the first character of a paragraph leaves the paragraph end before it alone.
    pane.setText(QStringLiteral("ab\rcd"));
    // Position 3 is c and position 2 the CR before it.
    pane.colourRanges({{3, 1}}, Qt::red);
    // colourAt gives an invalid colour for a character that was never coloured.
    QVERIFY(!pane.colourAt(2).isValid());
    QCOMPARE(pane.colourAt(3), QColor(Qt::red));
}

void tst_RichTextBox::newTextTakesNoColour()
{
    RichTextBox pane;
    pane.setText(QStringLiteral("red"));
    pane.setSelStart(0);
    // The selection covers the whole text, the case in which its red could most easily pass to the
    // replacement.
    pane.setSelLength(3);
    pane.setSelColor(kVbRed);
    pane.setText(QStringLiteral("fresh"));
    for (int i = 0; i < 5; ++i)
        QVERIFY(!pane.colourAt(i).isValid());
}

void tst_RichTextBox::extendingTextKeepsOldColours()
{
    RichTextBox pane;
    pane.setText(QStringLiteral("ab"));
    pane.colourRanges({{0, 2}}, Qt::red);
    // The new text starts with the whole of the old one, which is what lets the colours stay. In
    // newTextTakesNoColour the text differs from its first character and they go.
    pane.setText(pane.Text() + QLatin1Char('\r'));
    QCOMPARE(pane.Text(), QStringLiteral("ab\r"));
    QCOMPARE(pane.colourAt(1), QColor(Qt::red));
    QVERIFY(!pane.colourAt(2).isValid());
}

// Whatever line ends the file has, the pane shows one CR for each. The encoding is found from the
// bytes: a byte order mark is dropped, and bytes that are not valid UTF-8, such as a lone 0xE9,
// are read as Windows-1252.
void tst_RichTextBox::loadFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringLiteral("a\rb\r");
    QTest::newRow("LF") << QByteArray("a\nb") << QStringLiteral("a\rb");
    QTest::newRow("CR") << QByteArray("a\rb") << QStringLiteral("a\rb");
    // LF, CR, b, CR and CR LF make four line ends, since only CR followed by LF counts as a pair.
    QTest::newRow("mixed, LF CR is two ends")
        << QByteArray("a\n\rb\r\r\n") << QStringLiteral("a\r\rb\r\r");
    QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9 \xe2\x82\xac") << QStringLiteral("café €");
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xef\xbb\xbfhi") << QStringLiteral("hi");
    QTest::newRow("Windows-1252") << QByteArray("caf\xe9 \x80 \x93x\x94")
                                  << QStringLiteral("café € “x”");
    // The length is given because the data holds zero bytes, at which a plain C string would end:
    // 2 bytes of mark and 4 characters of 2 bytes make 10.
    QTest::newRow("UTF-16 with BOM") << QByteArray("\xff\xfe"
                                                   "a\0\r\0\n\0b\0",
                                                   10)
                                     << QStringLiteral("a\rb");
    QTest::newRow("empty") << QByteArray() << QString();
}

void tst_RichTextBox::loadFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const QString path = m_dir.filePath(QStringLiteral("load.txt"));
    TestFiles::write(path, bytes);
    RichTextBox pane;
    pane.LoadFile(path);
    QCOMPARE(pane.Text(), text);
}

void tst_RichTextBox::loadFileReplacesEverything()
{
    const QString path = m_dir.filePath(QStringLiteral("longer.txt"));
    TestFiles::write(path, "old text and more");
    RichTextBox pane;
    // This is the beginning of the file's text, so setText would keep the colours. Loading must
    // drop them even then.
    pane.setText(QStringLiteral("old text"));
    pane.colourRanges({{0, 3}}, Qt::red);
    pane.LoadFile(path);
    QCOMPARE(pane.Text(), QStringLiteral("old text and more"));
    QVERIFY(!pane.colourAt(0).isValid());
}

void tst_RichTextBox::loadFileRefusesBinaryAndFolders()
{
    const QString binary = m_dir.filePath(QStringLiteral("image.bin"));
    TestFiles::write(binary, QByteArray("\x89PNG\r\n\0\0\0\rIHDR", 16));
    RichTextBox pane;
    pane.setText(QStringLiteral("kept"));
    QVERIFY_THROWS_EXCEPTION(Failure, pane.LoadFile(binary));
    QVERIFY_THROWS_EXCEPTION(Failure, pane.LoadFile(m_dir.path()));
    QVERIFY_THROWS_EXCEPTION(Failure, pane.LoadFile(m_dir.filePath(QStringLiteral("missing"))));
    // A refused load leaves the earlier text in place, after all three failures.
    QCOMPARE(pane.Text(), QStringLiteral("kept"));
    // Needs no failure branch for a load that does not throw, as the same call was checked for
    // that above. This part looks only at the wording.
    try {
        pane.LoadFile(binary);
    } catch (const Failure &failure) {
        QVERIFY2(failure.description().contains(QStringLiteral("binary")),
                 qPrintable(failure.description()));
    }
}

void tst_RichTextBox::geometryInTwips()
{
    RichTextBox pane;
    // A pixel is 15 twips here, so 240 twips become x = 16 and 1215 twips a height of 81. The
    // values are multiples of 15 and so come back unrounded.
    pane.setTwipsGeometry(240, 300, 3360, 4485);
    QCOMPARE(pane.Left(), 240);
    QCOMPARE(pane.Height(), 4485);
    pane.setHeight(1215);
    QCOMPARE(pane.Height(), 1215);
    QCOMPARE(pane.Width(), 3360);
    QCOMPARE(pane.geometry().x(), 16);
    QCOMPARE(pane.geometry().height(), 81);
}

void tst_RichTextBox::wrapping_data()
{
    // The pane's texts, set one after the other, and whether the last one's ordinary words stay
    // whole when its paragraphs wrap.
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("wordsKeptWhole");
    // 25 characters repeated 400 times give a paragraph of 10,000, long enough to wrap many times
    // in the test's pane.
    const QString words = QStringLiteral("a line of ordinary words ").repeated(400);
    // One character over the limit, while justShort is exactly at it, so the two rows pin the
    // limit from both sides.
    const QString blob
        = QString(RichTextBox::kLongestWordWrapped + 1, QLatin1Char('x')) + QLatin1Char(' ');
    const QString justShort
        = QString(RichTextBox::kLongestWordWrapped, QLatin1Char('x')) + QLatin1Char(' ');
    QTest::newRow("ordinary words, a long paragraph") << QStringList {words} << true;
    QTest::newRow("a long word among words") << QStringList {blob + words} << false;
    QTest::newRow("a word just short enough") << QStringList {justShort + words} << true;
    // The second text extends the first, so the pane must notice a long word in an added part as
    // well.
    QTest::newRow("a long word appended")
        << QStringList {words, words + QLatin1Char('\r') + blob + words} << false;
    // Wrapping anywhere must not stick: once the long word is gone, blanks decide again.
    QTest::newRow("emptied, then words again")
        << QStringList {blob + words, QString(), words} << true;
    QTest::newRow("replaced by words") << QStringList {blob + words, words} << true;
}

// Every paragraph wraps to the pane's width. Ordinary words wrap at blanks, and a word longer than
// a line wraps anywhere; but a pane holding a word too long to lay out quickly wraps anywhere.
void tst_RichTextBox::wrapping()
{
    QFETCH(QStringList, texts);
    QFETCH(bool, wordsKeptWhole);
    RichTextBox pane;
    pane.resize(300, 200);
    // Shown so that the viewport has its real width before the lines are measured against it.
    pane.show();
    for (const QString &text : texts)
        pane.setText(text);

    bool splitsAnOrdinaryWord = false;
    for (QTextBlock block = pane.document()->firstBlock(); block.isValid(); block = block.next()) {
        pane.document()->documentLayout()->blockBoundingRect(block); // lays the paragraph out
        const QTextLayout *layout = block.layout();
        const QString text = block.text();
        // No line of a pane 300 pixels wide holds 100 characters, so a longer paragraph left on
        // one line has not been wrapped.
        QVERIFY(text.size() < 100 || layout->lineCount() > 1);
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            QVERIFY2(line.naturalTextWidth() <= pane.viewport()->width(),
                     qPrintable(QStringLiteral("line %1 of paragraph %2 is %3 wide")
                                    .arg(i)
                                    .arg(block.blockNumber())
                                    .arg(line.naturalTextWidth())));
            const int start = line.textStart();
            // A line that starts after neither a blank nor an x began inside an ordinary word. The
            // x is left out because a long word is split in either mode, and none of the ordinary
            // words contains one.
            if (start > 0 && !text.at(start - 1).isSpace()
                && text.at(start - 1) != QLatin1Char('x'))
                splitsAnOrdinaryWord = true;
        }
    }
    // Rows that expect false need at least one such split, which thousands of characters of
    // ordinary words supply.
    QCOMPARE(!splitsAnOrdinaryWord, wordsKeptWhole);
}

// Creates the application object before the tests run; Qt widgets such as the pane cannot be built
// without one.
QTEST_MAIN(tst_RichTextBox)
#include "tst_rich_text_box.moc"
