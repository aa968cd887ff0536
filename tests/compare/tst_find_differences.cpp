/*
 * Presses PushButton1 on two documents and checks the text and the red characters of the four
 * panes against LiteralOracle, an independent run of the same comparison. RichTextBox1 and
 * RichTextBox2 hold the documents, RichTextBox3 and RichTextBox4 the lists of lines missing from
 * the other one. The pacing set through RTB::setComparePacing makes a run yield often, and its
 * hook lets a test press, switch, load, type, edit or throw in the middle of one. The click
 * returns only when the run has ended, so the panes can be checked right after it. The pacing is
 * not tied to a form, so it is set before and put back after each test.
 */
#include "app/form1.h"
#include "compare/rtb_compare.h"
#include "literal_oracle.h"
#include "loading/rtb_load.h"
#include "platform/failure.h"
#include "platform/rich_text_box.h"
#include "testkit/scripted_dialogs.h"
#include "testkit/test_files.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <random>

namespace {

// Gives one character for each position of the pane, '^' where the colour is exactly red and '.'
// elsewhere, so that it can be compared directly with LiteralOracle::mask and a failure shows
// where the red differs.
QString redMask(const RichTextBox &pane)
{
    QString mask;
    for (int i = 0; i < pane.textLength(); ++i)
        mask += pane.colourAt(i) == QColor(Qt::red) ? QLatin1Char('^') : QLatin1Char('.');
    return mask;
}

// Works on its own copy, so the caller's text stays as it is. Spelling out the line ends makes a
// failed comparison readable: "b\r" prints as b<CR>.
QString show(QString text)
{
    return text.replace(QLatin1Char('\r'), QLatin1String("<CR>"))
        .replace(QLatin1Char('\n'), QLatin1String("<LF>"));
}

// A document of numbered lines, some of them shared with its partner.
QString numberedLines(int count, int modulus, const QString &own)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << (i % modulus == 0 ? own + QString::number(i) : QStringLiteral("line %1").arg(i));
    return lines.join(QLatin1Char('\r')) + QLatin1Char('\r');
}

} // namespace

class tst_FindDifferences : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around every test function and around every row of its data,
    // so no pane text, colour or recorded message carries over from one row to the next.
    void init();
    void cleanup();

    void agreesWithTheLiteralAlgorithm_data();
    void agreesWithTheLiteralAlgorithm();
    void twoEmptyDocuments();
    void secondPressDuringARunDoesNothing();
    void optionsSwitchTheViewWithoutComparing();
    void runningTwiceGivesTheSamePanesAndKeepsOldRed();
    void failureInTheFirstDirectionIsReportedAndTheSecondRuns();
    void loadIntoDocument1DuringARun_data();
    void loadIntoDocument1DuringARun();
    void typingDuringARunColoursTheTailsOfListedLines();
    void editDuringARun_data();
    void editDuringARun();
    void highlight_data();
    void highlight();

private:
    void setDocuments(const QString &doc1, const QString &doc2);
    // Checks all four panes against the literal algorithm run on the two documents.
    void verifyPanes(const QString &doc1, const QString &doc2);

    // Declared before the form, so that it is also destroyed after it if cleanup has not already
    // reset both.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<Form1> m_form;
};

void tst_FindDifferences::init()
{
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_form = std::make_unique<Form1>();
    // Starts in the view that shows the two full documents; Option2 shows the two lists instead.
    m_form->setOptionValue(m_form->Option1, true);
    // Yield at every look at the clock, after every two lines or ranges: many yields in a test.
    RTB::setComparePacing({0, 2, {}});
}

void tst_FindDifferences::cleanup()
{
    // The hooks refer to local variables of the test that set them, so none may stay in place once
    // that test has returned.
    RTB::setComparePacing({});
    // The form goes first, the reverse of the order in init, so the scripted dialogs are there for
    // as long as the form lives.
    m_form.reset();
    m_dialogs.reset();
}

void tst_FindDifferences::setDocuments(const QString &doc1, const QString &doc2)
{
    m_form->RichTextBox1->setText(doc1);
    m_form->RichTextBox2->setText(doc2);
}

// A failed QCOMPARE in here leaves only this function. The test is marked as failed, but the
// calling test goes on with its next statement.
void tst_FindDifferences::verifyPanes(const QString &doc1, const QString &doc2)
{
    const LiteralOracle::Direction one = LiteralOracle::run(doc1, doc2);
    // The second direction is the same algorithm with the documents exchanged: what document 2
    // holds and document 1 lacks.
    const LiteralOracle::Direction two = LiteralOracle::run(doc2, doc1);
    QCOMPARE(show(m_form->RichTextBox1->Text()), show(doc1));
    QCOMPARE(show(m_form->RichTextBox2->Text()), show(doc2));
    QCOMPARE(show(m_form->RichTextBox3->Text()), show(one.differences));
    QCOMPARE(show(m_form->RichTextBox4->Text()), show(two.differences));
    QCOMPARE(redMask(*m_form->RichTextBox1), LiteralOracle::mask(one.red));
    QCOMPARE(redMask(*m_form->RichTextBox2), LiteralOracle::mask(two.red));
    // Red belongs in the full documents only, so the mask of this list has to be dots throughout.
    QCOMPARE(redMask(*m_form->RichTextBox3),
             QString(m_form->RichTextBox3->textLength(), QLatin1Char('.')));
}

void tst_FindDifferences::agreesWithTheLiteralAlgorithm_data()
{
    QTest::addColumn<QString>("doc1");
    QTest::addColumn<QString>("doc2");
    // The number of lines or ranges handled between two looks at the clock. As the time allowed is
    // 0, each look is a yield.
    QTest::addColumn<int>("step");
    QTest::newRow("last line listed, not coloured") << "a\rb\re"
                                                    << "e\ra\rd" << 1;
    QTest::newRow("tail of a longer line") << "ab\rb"
                                           << "ab" << 1;
    // Here the empty lines between the CRs are lines of their own, and the other document has no
    // text at all.
    QTest::newRow("runs of CRs") << "a\r\rb\r\r\r\r"
                                 << "" << 1;
    // Each line after the first begins with the LF left over from the pair before it, since lines
    // are cut at the CR.
    QTest::newRow("CR LF pairs") << "P\r\nx\r\nQ\r\n"
                                 << "P\r\ny\r\nQ\r\n"
                                 << 2;
    QTest::newRow("non-Latin text")
        << QStringLiteral("Ελληνικά\rРусский\r中文 😀\r") << QStringLiteral("Русский\r") << 1;
    // The fixed seed draws the same documents on each run of a build, so a failing row can be
    // repeated by its name. Both calls below take from this one generator, so an added or
    // reordered draw changes all the rows after it.
    std::mt19937 random(1234);
    for (int i = 0; i < 40; ++i) {
        const QString doc1 = LiteralOracle::randomDocument(random, 20);
        const QString doc2 = LiteralOracle::relatedDocument(random, doc1);
        // The steps go 1, 2, 3, 4 and round again, so that yields fall at different places in the
        // documents.
        QTest::addRow("random %d", i) << doc1 << doc2 << 1 + i % 4;
    }
}

void tst_FindDifferences::agreesWithTheLiteralAlgorithm()
{
    QFETCH(QString, doc1);
    QFETCH(QString, doc2);
    QFETCH(int, step);
    // Replaces the step of 2 set by init with the one of this row.
    RTB::setComparePacing({0, step, {}});
    setDocuments(doc1, doc2);
    m_form->PushButton1->click();
    verifyPanes(doc1, doc2);
    QVERIFY(m_dialogs->messages.isEmpty());
}

void tst_FindDifferences::twoEmptyDocuments()
{
    // Old text in the lists shows that a run with nothing to compare still empties them.
    m_form->RichTextBox3->setText(QStringLiteral("old list\r"));
    m_form->RichTextBox4->setText(QStringLiteral("old list\r"));
    m_form->PushButton1->click();
    verifyPanes(QString(), QString());
    QVERIFY(m_dialogs->messages.isEmpty());
    QCOMPARE(m_form->MousePointer(), Form1::Pointer::Default);
    QVERIFY(!m_form->Comparing);
}

void tst_FindDifferences::secondPressDuringARunDoesNothing()
{
    const QString doc1 = numberedLines(40, 3, QStringLiteral("one "));
    const QString doc2 = numberedLines(40, 4, QStringLiteral("two "));
    setDocuments(doc1, doc2);

    // One press lands in the yield before the comparison, another in a yield of the engine.
    bool earlyPressSawRun = false;
    // The timer is queued before the click but fires only when events are next handled, which is
    // inside the run. Were it to fire later, earlyPressSawRun would still be false at the check
    // below.
    QTimer::singleShot(0, m_form.get(), [&] {
        earlyPressSawRun = m_form->Comparing;
        m_form->PushButton1->click();
    });
    bool pressedMidRun = false;
    bool runUndisturbed = true;
    int yields = 0;
    // The hook runs on the stack of the run it interrupts, so the press at the tenth yield enters
    // the click handler again while the first call is still active. The check after it is made at
    // every yield, so an early reset by either extra press shows up. A run with fewer than ten
    // yields fails on pressedMidRun.
    RTB::setComparePacing({0, 2, [&](int) {
                               ++yields;
                               if (yields == 10) {
                                   pressedMidRun = true;
                                   m_form->PushButton1->click();
                               }
                               // A second run would have reset both when it ended.
                               runUndisturbed = runUndisturbed && m_form->Comparing
                                   && m_form->MousePointer() == Form1::Pointer::Hourglass;
                           }});
    m_form->PushButton1->click();

    QVERIFY(earlyPressSawRun);
    QVERIFY(pressedMidRun);
    QVERIFY(runUndisturbed);
    // A second run let through could have listed lines twice or mixed the two lists; the panes
    // must be those of a single run.
    verifyPanes(doc1, doc2);
    QVERIFY(!m_form->Comparing);
    QCOMPARE(m_form->MousePointer(), Form1::Pointer::Default);
    QVERIFY(m_dialogs->messages.isEmpty());
}

void tst_FindDifferences::optionsSwitchTheViewWithoutComparing()
{
    const QString doc1 = numberedLines(30, 3, QStringLiteral("one "));
    const QString doc2 = numberedLines(30, 5, QStringLiteral("two "));
    setDocuments(doc1, doc2);
    // Switching during the run changes only what is shown; the run goes on into the same panes.
    int yields = 0;
    // Odd yields show the lists and even ones the documents, so the run writes to panes both while
    // they are visible and while they are hidden.
    RTB::setComparePacing({0, 2, [&](int) {
                               ++yields;
                               m_form->setOptionValue(
                                   yields % 2 ? m_form->Option2 : m_form->Option1, true);
                           }});
    m_form->setOptionValue(m_form->Option1, true);
    m_form->PushButton1->click();
    verifyPanes(doc1, doc2);
    RTB::setComparePacing({0, 2, {}});

    const QString shown = show(m_form->RichTextBox3->Text());
    // The second round starts from a view that was itself reached by switching back, not from the
    // one the run left.
    for (int round = 0; round < 2; ++round) {
        m_form->setOptionValue(m_form->Option2, true);
        QVERIFY(!m_form->RichTextBox1->Visible());
        QVERIFY(!m_form->RichTextBox2->Visible());
        QVERIFY(m_form->RichTextBox3->Visible());
        QVERIFY(m_form->RichTextBox4->Visible());
        m_form->setOptionValue(m_form->Option1, true);
        QVERIFY(m_form->RichTextBox1->Visible());
        QVERIFY(m_form->RichTextBox2->Visible());
        QVERIFY(!m_form->RichTextBox3->Visible());
        QVERIFY(!m_form->RichTextBox4->Visible());
    }
    QCOMPARE(show(m_form->RichTextBox3->Text()), shown);
    verifyPanes(doc1, doc2);
}

void tst_FindDifferences::runningTwiceGivesTheSamePanesAndKeepsOldRed()
{
    const QString doc1 = numberedLines(25, 3, QStringLiteral("one "));
    const QString doc2 = numberedLines(25, 4, QStringLiteral("two "));
    setDocuments(doc1, doc2);
    // The second run meets lists and red left by the first. The lists must be replaced, not added
    // to, and the red must come out the same.
    m_form->PushButton1->click();
    m_form->PushButton1->click();
    verifyPanes(doc1, doc2);

    // Document 2 now holds every line of document 1: the list empties, the red stays.
    const QString red1 = redMask(*m_form->RichTextBox1);
    // Without some red to begin with, the comparison at the end would hold for a pane that was
    // never coloured.
    QVERIFY(red1.contains(QLatin1Char('^')));
    // Document 2 ends in a CR, which keeps the joined lines apart. Without it "two 24" and "one 0"
    // would run together, and "one 0" would count as missing. Only pane 2 gets new text, so pane 1
    // still has its red when the run starts.
    m_form->RichTextBox2->setText(doc2 + doc1);
    m_form->PushButton1->click();
    QCOMPARE(m_form->RichTextBox3->Text(), QString());
    QCOMPARE(redMask(*m_form->RichTextBox1), red1);
}

void tst_FindDifferences::failureInTheFirstDirectionIsReportedAndTheSecondRuns()
{
    const QString doc1 = numberedLines(30, 2, QStringLiteral("one "));
    const QString doc2 = numberedLines(30, 3, QStringLiteral("two "));
    setDocuments(doc1, doc2);
    int yields = 0;
    // The count goes up only for document 1, because the && stops before the increment in the
    // other direction. The exception leaves the hook through the engine, ends the first direction
    // and must reach the user as exactly one message. If the direction yielded fewer than 25
    // times, there would be no message and the size check would fail.
    RTB::setComparePacing({0, 2, [&](int document) {
                               if (document == 1 && ++yields == 25)
                                   throw Failure(QStringLiteral("Pane out of order"));
                           }});
    m_form->PushButton1->click();

    QCOMPARE(m_dialogs->messages.size(), 1);
    const MessageRequest &report = m_dialogs->messages.first();
    QCOMPARE(report.title, QStringLiteral("Application Error"));
    // Only the beginning is compared; what follows the location in the report is left open.
    QVERIFY2(report.text.startsWith(
                 QStringLiteral("Pane out of order\r\nin "
                                "Brindlewick2021/08/31.Form1.PushButton1_Click at line 108\r\r")),
             qPrintable(report.text));
    // What the first direction did before it failed stays; the second ran to its end.
    const LiteralOracle::Direction one = LiteralOracle::run(doc1, doc2);
    const LiteralOracle::Direction two = LiteralOracle::run(doc2, doc1);
    // Lines are listed in document order, so a list that was cut short has to be the beginning of
    // the full one. How much of it exists depends on the moment of the failure, so no exact text
    // is expected.
    QVERIFY(one.differences.startsWith(m_form->RichTextBox3->Text()));
    QCOMPARE(show(m_form->RichTextBox4->Text()), show(two.differences));
    QCOMPARE(redMask(*m_form->RichTextBox2), LiteralOracle::mask(two.red));
    QCOMPARE(m_form->MousePointer(), Form1::Pointer::Default);
    QVERIFY(!m_form->Comparing);
}

void tst_FindDifferences::loadIntoDocument1DuringARun_data()
{
    // When the load comes: at the first yield where the list of document 1 holds this share of
    // its final length, or at the very last yield of the direction.
    QTest::addColumn<double>("listedShare");
    QTest::addColumn<bool>("lastYield");
    QTest::newRow("at the first yield, nothing listed") << 0.0 << false;
    QTest::newRow("a third of the list written") << 0.33 << false;
    QTest::newRow("two thirds of the list written") << 0.67 << false;
    // The share has no effect in this row: lastYield skips the search for a matching yield.
    QTest::newRow("at the last yield") << 1.0 << true;
}

// A load that lands in a yield of the first direction: the lines taken before it are all listed,
// the lines not yet listed colour the new text exactly as a line-by-line run would at that point,
// and the second direction compares against the new document.
void tst_FindDifferences::loadIntoDocument1DuringARun()
{
    QFETCH(double, listedShare);
    QFETCH(bool, lastYield);
    const QString doc1 = numberedLines(40, 3, QStringLiteral("one "));
    const QString doc2 = numberedLines(40, 4, QStringLiteral("two "));
    const QString loaded = numberedLines(50, 6, QStringLiteral("one "));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new1.txt"));
    TestFiles::write(path, loaded.toUtf8());
    // The numbered lines already end in a CR and the load adds another, so the new document ends
    // in an empty line.
    const QString newDoc1 = loaded + QLatin1Char('\r');

    setDocuments(doc1, doc2);
    QList<qsizetype> listed; // the length of the list at each yield of the first direction
    // This first run is a rehearsal. With a time of 0 the yields depend on the documents and not
    // on the speed of the machine, so yield n of the second run comes at the same point as yield n
    // here.
    RTB::setComparePacing({0, 2, [&](int document) {
                               if (document == 1)
                                   listed << m_form->RichTextBox3->textLength();
                           }});
    m_form->PushButton1->click();
    const qsizetype finalLength = m_form->RichTextBox3->textLength();
    QVERIFY(finalLength > 0);
    // Starts at the last yield, which also stands if the loop does not run or finds nothing.
    int loadAt = int(listed.size());
    for (int i = 0; i < listed.size() && !lastYield; ++i) {
        // Takes the first yield where the list is long enough. With a final length of 300 and a
        // share of 0.33 that is the first one with at least 99 characters. A share of 0 accepts
        // the very first. Yields are counted from 1 and the list from 0, hence the + 1.
        if (listed.at(i) >= listedShare * finalLength) {
            loadAt = i + 1;
            break;
        }
    }

    setDocuments(doc1, doc2);
    int yields = 0;
    QString listedAtLoad;
    // Acts once, at the chosen yield of the first direction. The list is read before the load,
    // because its text then is the only record of how far the run had come.
    RTB::setComparePacing({0, 2, [&](int document) {
                               if (document != 1 || ++yields != loadAt)
                                   return;
                               listedAtLoad = m_form->RichTextBox3->Text();
                               // What "Load HTML #1" does: the file, then the closing CR.
                               RTB::LoadRTB1(*m_form, path);
                               m_form->RichTextBox1->setText(m_form->RichTextBox1->Text()
                                                             + QLatin1Char('\r'));
                           }});
    m_form->PushButton1->click();
    // Makes sure that the load really took place; otherwise the checks below would judge a run
    // without one.
    QVERIFY(yields >= loadAt);

    QCOMPARE(show(m_form->RichTextBox1->Text()), show(newDoc1));
    // The list still follows the old document 1, whose lines were taken before the load.
    QCOMPARE(show(m_form->RichTextBox3->Text()), show(LiteralOracle::run(doc1, doc2).differences));
    const QString red1 = redMask(*m_form->RichTextBox1);
    // The list at the time of the load tells how far the run had come.
    bool matches = false;
    const int lines = int(LiteralOracle::cut(doc1).size());
    // Tries each line as the one from which the new text is coloured; `lines` itself means that
    // all were listed before the load. Lines found in both documents add nothing to the list, so
    // several values of `from` can give the same list. The red therefore has to fit for the same
    // value.
    for (int from = 0; from <= lines && !matches; ++from) {
        const LiteralOracle::Direction one = LiteralOracle::run(doc1, doc2, newDoc1, from);
        matches = one.listedBeforeFrom == listedAtLoad && red1 == LiteralOracle::mask(one.red);
    }
    QVERIFY2(matches, qPrintable(show(listedAtLoad) + QLatin1Char(' ') + red1));
    // The second direction starts after the load, so it sees the new document 1.
    const LiteralOracle::Direction two = LiteralOracle::run(doc2, newDoc1);
    QCOMPARE(show(m_form->RichTextBox4->Text()), show(two.differences));
    QCOMPARE(redMask(*m_form->RichTextBox2), LiteralOracle::mask(two.red));
    QVERIFY(m_dialogs->messages.isEmpty());
}

// Typing into document 1 once its first missing line is listed: that line's red further on, as
// the tail of a longer line, is still set, in the edited text.
void tst_FindDifferences::typingDuringARunColoursTheTailsOfListedLines()
{
    // "b" is missing from document 2, and "b\r" also occurs at the end of "ab\r". A step of 1
    // gives a yield between listing the line and colouring that second place.
    setDocuments(QStringLiteral("b\rab\r"), QStringLiteral("ab\r"));
    bool typed = false;
    RTB::setComparePacing({0, 1, [&](int document) {
                               // Waits for the yield where exactly the first missing line is
                               // listed. The flag keeps later yields, which see the same list,
                               // from typing again.
                               if (document != 1 || typed
                                   || m_form->RichTextBox3->Text() != QLatin1String("b\r"))
                                   return;
                               typed = true;
                               m_form->RichTextBox1->setSelStart(0);
                               QTest::keyClicks(m_form->RichTextBox1, QStringLiteral("x"));
                           }});
    m_form->PushButton1->click();
    QVERIFY(typed);
    QCOMPARE(show(m_form->RichTextBox1->Text()), show(QStringLiteral("xb\rab\r")));
    QCOMPARE(show(m_form->RichTextBox3->Text()), show(QStringLiteral("b\r")));
    // In "xb\rab\r" the hits of "b\r" are at 1 and 4, each two characters long. The typed "x" and
    // the "a" stay uncoloured.
    QCOMPARE(redMask(*m_form->RichTextBox1), QStringLiteral(".^^.^^"));
}

void tst_FindDifferences::editDuringARun_data()
{
    // The edit comes at the first yield of document 1's direction where its list holds at least
    // `listedLines` lines: `removed` characters at `position` give way to `inserted`.
    QTest::addColumn<QString>("doc1");
    QTest::addColumn<QString>("doc2");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("listedLines");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("inserted");
    QTest::newRow("tail of a listed line") << "b\rab\r"
                                           << "ab\r" << 1 << 1 << 0 << 0 << "x";
    // Position 4 is the end of this text, so the "x" goes after the "d". The listed empty line is
    // searched for as a lone CR, which also closes the line "c".
    QTest::newRow("CR closing a later line, for a listed empty line")
        << "\rc\rd"
        << "c\rd" << 1 << 1 << 4 << 0 << "x";
    // Appending gives "b\rc\rb\r": the second "b\r" did not exist when "b" was listed but must be
    // red too.
    QTest::newRow("new hit typed") << "b\rc\r"
                                   << "c" << 1 << 1 << 4 << 0 << "b\r";
    std::mt19937 random(4321);
    // Both bounds can be drawn.
    auto draw
        = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    static const QString alphabet = QStringLiteral("ab\r\n ");
    for (int i = 0; i < 60; ++i) {
        const QString doc1 = LiteralOracle::randomDocument(random, 20);
        const QString doc2 = LiteralOracle::relatedDocument(random, doc1);
        const int size = int(doc1.size());
        // A position equal to the size appends. The removal is at most three characters and does
        // not reach past the end.
        const int position = draw(0, size);
        int removed = draw(0, std::min(3, size - position));
        // Removing the whole text would be a replacement, not an edit within it.
        if (position == 0 && removed == size && size > 0)
            --removed;
        QString inserted;
        // If nothing is removed, at least one character is inserted, so the edit always does
        // something. This has to come after the correction above, which can bring `removed` down
        // to 0.
        for (int c = draw(removed ? 0 : 1, 3); c > 0; --c)
            inserted += alphabet.at(draw(0, int(alphabet.size()) - 1));
        // Each listed line ends in a CR, so counting them gives the number of missing lines. It is
        // the upper limit for `listedLines`: a larger number would not be reached, and the edit
        // would not happen.
        const int missing
            = int(LiteralOracle::run(doc1, doc2).differences.count(QLatin1Char('\r')));
        QTest::addRow("random %d", i)
            << doc1 << doc2 << 1 + i % 3 << draw(0, missing) << position << removed << inserted;
    }
}

// An edit of document 1 during its direction keeps the colours around it, and every missing line
// colours the edited text: the red is at least the literal colouring of the edited text by all
// missing lines, and at most that and the red of the text before the edit, moved with the edit.
void tst_FindDifferences::editDuringARun()
{
    QFETCH(QString, doc1);
    QFETCH(QString, doc2);
    QFETCH(int, step);
    QFETCH(int, listedLines);
    QFETCH(int, position);
    QFETCH(int, removed);
    QFETCH(QString, inserted);
    // replace changes the string it is called on, so it works on a copy; the original is needed
    // for the oracle.
    const QString edited = QString(doc1).replace(position, removed, inserted);

    setDocuments(doc1, doc2);
    bool done = false;
    // With `listedLines` at 0 the edit comes at the first yield of the direction; otherwise it
    // waits until the list has that many closing CRs.
    RTB::setComparePacing({0, step, [&](int document) {
                               if (document != 1 || done
                                   || m_form->RichTextBox3->Text().count(QLatin1Char('\r'))
                                       < listedLines)
                                   return;
                               done = true;
                               // The edit goes through a cursor on the document instead of
                               // setText, which would replace the whole text and not leave the
                               // surrounding colours to be checked. insertText takes the place of
                               // the selected characters.
                               QTextCursor cursor(m_form->RichTextBox1->document());
                               cursor.setPosition(position);
                               cursor.setPosition(position + removed, QTextCursor::KeepAnchor);
                               cursor.insertText(RichTextBox::toDocumentText(inserted));
                           }});
    m_form->PushButton1->click();
    QVERIFY(done);
    QCOMPARE(show(m_form->RichTextBox1->Text()), show(edited));

    const LiteralOracle::Direction before = LiteralOracle::run(doc1, doc2);
    const LiteralOracle::Direction after = LiteralOracle::run(doc1, doc2, edited);
    // The list is that of the unedited document: the edit affects where red is put, not which
    // lines count as missing.
    QCOMPARE(show(m_form->RichTextBox3->Text()), show(before.differences));
    // Builds the upper limit: the red due in the edited text, then the old red at its moved
    // places, then the inserted characters.
    std::vector<bool> atMost = after.red;
    for (int i = 0; i < int(doc1.size()); ++i) {
        // Text before the edit keeps its place, removed text has none, and text after it shifts by
        // the difference in length. With position 2, one character removed and two inserted, 1
        // stays 1, 2 becomes -1 and 3 becomes 4.
        const int moved = i < position ? i
            : i >= position + removed  ? i - removed + int(inserted.size())
                                       : -1;
        if (moved >= 0 && before.red[std::size_t(i)])
            atMost[std::size_t(moved)] = true;
    }
    for (int i = position; i < position + int(inserted.size()); ++i)
        atMost[std::size_t(i)] = true; // typed text takes the colour where it is typed
    const QString red = redMask(*m_form->RichTextBox1);
    const QString least = LiteralOracle::mask(after.red);
    const QString most = LiteralOracle::mask(atMost);
    // Every index is valid in all three masks because the pane's text was compared with `edited`
    // above. The first check asks for the red that must be there, the second refuses red that
    // nothing accounts for.
    for (int i = 0; i < int(edited.size()); ++i) {
        QVERIFY2(
            least.at(i) != QLatin1Char('^') || red.at(i) == QLatin1Char('^'),
            qPrintable(QStringLiteral("%1: %2 lacks red of %3").arg(show(edited), red, least)));
        QVERIFY2(
            most.at(i) == QLatin1Char('^') || red.at(i) != QLatin1Char('^'),
            qPrintable(QStringLiteral("%1: %2 has red beyond %3").arg(show(edited), red, most)));
    }
    // The edit came during the first direction, so the second compares document 2 with the edited
    // text throughout.
    const LiteralOracle::Direction two = LiteralOracle::run(doc2, edited);
    QCOMPARE(show(m_form->RichTextBox4->Text()), show(two.differences));
    QCOMPARE(redMask(*m_form->RichTextBox2), LiteralOracle::mask(two.red));
}

void tst_FindDifferences::highlight_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("searchText");
    QTest::addColumn<int>("selStart");
    // The CRs are at 1, 2, 3 and 5. The hits are at 1, 3 and 5, the one at 2 is passed over, and
    // the selection ends at the start of the last hit.
    QTest::newRow("every other CR of a run") << "a\r\r\rb\r"
                                             << "\r" << 5;
    // The hits are at 0 and 2, which colours the first four characters. The fifth has no partner
    // left and stays uncoloured.
    QTest::newRow("overlapping hits, two apart") << "aaaaa"
                                                 << "aa" << 2;
    // "ab\r" is found at 1, inside the line "xab", and at 4. The "b" at the end has no CR and is
    // not a hit.
    QTest::newRow("tails of lines") << "xab\rab\rb"
                                    << "ab\r" << 4;
    QTest::newRow("no hit leaves the selection") << "abc"
                                                 << "x\r" << 1;
    QTest::newRow("empty search text colours nothing") << "abc"
                                                       << "" << 1;
}

void tst_FindDifferences::highlight()
{
    QFETCH(QString, text);
    QFETCH(QString, searchText);
    QFETCH(int, selStart);
    RTB::setComparePacing({0, 1, {}});
    m_form->RichTextBox1->setText(text);
    // A selection that starts away from 0 lets the rows without a hit tell one left alone from one
    // reset to the beginning.
    m_form->RichTextBox1->setSelStart(1);
    RTB::HighlightRTB1(*m_form, searchText);
    std::vector<bool> red(std::size_t(text.size()), false);
    // For an empty search text the oracle is not asked, and the expected mask stays without red.
    if (!searchText.isEmpty())
        LiteralOracle::highlight(text, searchText, red);
    QCOMPARE(redMask(*m_form->RichTextBox1), LiteralOracle::mask(red));
    QCOMPARE(m_form->RichTextBox1->SelStart(), selStart);
    QCOMPARE(m_form->RichTextBox1->Text(), text);
    // Highlighting in document 1 must not spill over into the other pane.
    QVERIFY(!redMask(*m_form->RichTextBox2).contains(QLatin1Char('^')));
}

QTEST_MAIN(tst_FindDifferences)
#include "tst_find_differences.moc"
