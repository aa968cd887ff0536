/*
 * Builds two RichTextBox panes of one size in one window, sets each to a different storage, drives
 * both with the same steps and compares them after the steps. The table-driven tests send rows of
 * operations or keys to both panes, flatten each pane into text with stateOf and let difference
 * pick the first line that parts. Other tests compare scroll bars, rectangles, pixels, clipboard
 * formats, menus and accessibility answers directly. The last tests look at when a pane left to
 * choose for itself changes storage, and at how large files load or stop. init has to run before
 * each test, since the panes belong to a window that cleanup destroys.
 */
#include "platform/failure.h"
#include "platform/long_operation.h"
#include "platform/rich_text_box.h"
#include "testkit/pane_marks.h"
#include "testkit/test_files.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <random>

// A pane that keeps its text in Qt's document and a pane that keeps it in a store of its own,
// given the same operations, must show the same: text, positions, selection, colours, places on
// screen, clipboard contents, edit menu and accessible text.

namespace {

// Everything that the two panes must agree on, in one readable text.
QString stateOf(const RichTextBox &pane)
{
    // The order of these parts is also the order in which a failure is reported, since difference
    // stops at the first line that differs: counts and caret come first, then the text, the colour
    // signs, the lines and the runs.
    QString state = QStringLiteral("length %1, selection %2+%3, caret %4\n")
                        .arg(pane.textLength())
                        .arg(pane.SelStart())
                        .arg(pane.SelLength())
                        .arg(pane.caretPosition())
        + PaneMarks::show(pane.Text()) + QLatin1Char('\n');
    // One sign for each position: ^ for opaque red, * for another colour, . for none. Line ends
    // get a sign too, because their colour decides what text inserted after them looks like. "abc"
    // with b red gives ".^.".
    for (int i = 0; i < pane.textLength(); ++i) {
        const QColor colour = pane.colourAt(i);
        state += colour.isValid()
            ? (colour == QColor(Qt::red) ? QLatin1Char('^') : QLatin1Char('*'))
            : QLatin1Char('.');
    }
    // The count stands beside the list, and each line carries its bounds as well as its text, so a
    // line that breaks at the wrong place shows even where the text as a whole is equal.
    state += QStringLiteral("\nlines %1:").arg(pane.lineCount());
    for (int line = 0; line < pane.lineCount(); ++line)
        state += QStringLiteral(" [%1,%2 %3]")
                     .arg(pane.lineStart(line))
                     .arg(pane.lineEnd(line))
                     .arg(PaneMarks::show(pane.lineText(line)));
    // Runs are compared besides the single positions because two panes can colour each character
    // alike and still cut the runs differently. name() writes #rrggbb without the alpha, so the
    // grey of "dim" reads #808080 here.
    state += QStringLiteral("\nruns:");
    for (const TextStore::ColourRun &run : pane.colourRuns(0, pane.textLength()))
        state += QStringLiteral(" %1-%2 %3").arg(run.start).arg(run.end).arg(run.colour.name());
    return state;
}

// Where two states part, for a failure's message.
QString difference(const QString &store, const QString &document)
{
    // PaneMarks::show is applied to the text before it gets here, and the states are cut at plain
    // line feeds only. value() gives an empty string past the end of a list, so a state with fewer
    // lines is compared as if padded with empty ones instead of being read out of range.
    const QStringList ours = store.split(QLatin1Char('\n'));
    const QStringList theirs = document.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < std::max(ours.size(), theirs.size()); ++i) {
        // Each side is cut to 300 characters, which keeps the message readable for the long
        // wrapped texts. A difference further along the line still makes the test fail, but lies
        // outside the quoted part.
        if (ours.value(i) != theirs.value(i))
            return QStringLiteral("store:    %1\ndocument: %2")
                .arg(ours.value(i).left(300), theirs.value(i).left(300));
    }
    // Reached when the two states are equal line for line.
    return {};
}

QFont windowFont()
{
    // A named font and size instead of the desktop's default: line breaks, scroll ranges and
    // pixels are compared, and all of them follow from the font.
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(9);
    font.setBold(true);
    return font;
}

// One operation on a pane, as a row of a table gives it: "set TEXT", "append TEXT", "select S L",
// "red" (the selection), "colour S L" (red), "dim S L" (grey), "colours S L S L ..." and "dims S L
// S L ..." (several ranges in one call, in any order), "replace P R TEXT", "load TEXT"
// (a plain text file of that content) and "setSelColor" with no selection before "type TEXT".
void apply(RichTextBox &pane, const QString &operation, const QString &folder)
{
    // Only the first space separates the verb. The rest keeps its own spaces, leading and trailing
    // ones included, so "set  a" sets " a" and "append " appends nothing.
    const QString verb = operation.section(QLatin1Char(' '), 0, 0);
    const QString rest = operation.section(QLatin1Char(' '), 1);
    // Numbers are the space-separated fields of the rest, counted from 0. A field that is absent
    // or no number reads as 0.
    auto number = [&](int i) { return rest.section(QLatin1Char(' '), i, i).toInt(); };
    if (verb == QLatin1String("set"))
        pane.setText(rest);
    else if (verb == QLatin1String("append"))
        pane.appendText(rest);
    else if (verb == QLatin1String("select")) {
        // The start goes first because the length is counted from it. Both setters are used, not
        // one call, so the state between them is part of what the panes must handle alike.
        pane.setSelStart(number(0));
        pane.setSelLength(number(1));
    } else if (verb == QLatin1String("red"))
        pane.setSelColor(kVbRed);
    else if (verb == QLatin1String("colour"))
        pane.colourRanges({{number(0), number(1)}}, Qt::red);
    else if (verb == QLatin1String("dim"))
        pane.colourRanges({{number(0), number(1)}}, QColor(128, 128, 128, 160));
    else if (verb == QLatin1String("colours") || verb == QLatin1String("dims")) {
        // All ranges go to the pane in a single colourRanges call, which is a different path from
        // several calls with one range each.
        std::vector<TextRange> ranges;
        // The number of fields is the number of spaces plus one, and the loop takes them in pairs.
        // "1 2 5 3" has three spaces, so i runs over 0 and 2 and gives the ranges 1+2 and 5+3.
        for (int i = 0; i + 1 < int(rest.count(QLatin1Char(' '))) + 1; i += 2)
            ranges.push_back({number(i), number(i + 1)});
        // The grey has an alpha of 160, so "dims" also exercises a colour that is not opaque.
        pane.colourRanges(ranges,
                          verb == QLatin1String("colours") ? QColor(Qt::red)
                                                           : QColor(128, 128, 128, 160));
    } else if (verb == QLatin1String("replace"))
        pane.replaceText(number(0), number(1), rest.section(QLatin1Char(' '), 2));
    else if (verb == QLatin1String("type"))
        QTest::keyClicks(&pane, rest);
    else if (verb == QLatin1String("load")) {
        // Both panes load from the same path, one after the other. The file is written anew before
        // each load, so what an earlier row left there does not matter.
        const QString path = folder + QStringLiteral("/load.txt");
        TestFiles::write(path, rest.toUtf8());
        pane.LoadFile(path);
    } else
        QFAIL(qPrintable(QStringLiteral("unknown operation ") + operation));
}

} // namespace

// Holds the window and the two panes that the tests share. Qt Test calls the private slots by name
// through the meta-object, so a slot's name is part of how it works: renaming one half of a test
// and its _data partner leaves the test without its rows.
class tst_PaneStorage : public QObject
{
    Q_OBJECT

private slots:
    // Called by Qt Test before each test function and, for tests with a table, before each row. No
    // colour, selection or scroll offset therefore carries over from one row to the next.
    void init();
    void cleanup();

    void operationsGiveTheSamePane_data();
    void operationsGiveTheSamePane();
    void keysGiveTheSamePane_data();
    void keysGiveTheSamePane();
    void placesOnScreenAgree_data();
    void placesOnScreenAgree();
    void clipboardGetsTheSame_data();
    void clipboardGetsTheSame();
    void editMenusAgree();
    void accessibleTextAgrees();
    void richTextFilesStayFormatted();
    void largeTextsGoToTheStore();
    void growingTextKeepsColoursAndCaret();
    void largeFileLoadsWhileTheEventLoopTurns();
    void stoppedFileLoadLeavesThePane();

private:
    void compareStates();

    // Lives as long as the test object, not as long as one test, so files written by one row are
    // still there for the next. The tests write their files again before reading them.
    QTemporaryDir m_folder;
    std::unique_ptr<QWidget> m_window;
    // Both panes are children of m_window, which deletes them. After cleanup these pointers dangle
    // until init sets them again, so nothing may use them in between.
    RichTextBox *m_document = nullptr;
    RichTextBox *m_store = nullptr;
};

// Makes a new window with both panes and shows it. A failed check here keeps Qt Test from running
// the test itself.
void tst_PaneStorage::init()
{
    m_window = std::make_unique<QWidget>();
    m_window->setFont(windowFont());
    m_window->resize(540, 340);
    m_document = new RichTextBox(m_window.get());
    m_store = new RichTextBox(m_window.get());
    // The storage is fixed by hand on both panes. Left to choose for themselves, the two would
    // pick alike for the same text, and the comparison would say nothing.
    m_document->setStorage(RichTextBox::Storage::Document);
    m_store->setStorage(RichTextBox::Storage::Store);
    // The full-text panes' size in the window.
    m_document->setTwipsGeometry(240, 300, 3360, 4485);
    // Width and height must equal those above, or lines would wrap at different words and the
    // scroll bars would differ. Only the left edge is another: the first pane ends at 240 + 3360 =
    // 3600 twips, which leaves 480 between them.
    m_store->setTwipsGeometry(4080, 300, 3360, 4485);
    m_window->show();
    // Layout, focus and grabbed pictures depend on a window that is really on screen, so the tests
    // start only once it is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Guards the meaning of the other tests: with the same storage in both panes they would pass
    // whatever the store did.
    QVERIFY(m_store->holdsStore());
    QVERIFY(!m_document->holdsStore());
}

// Deletes the window and, through it, both panes.
void tst_PaneStorage::cleanup() { m_window.reset(); }

void tst_PaneStorage::compareStates() { QCOMPARE(stateOf(*m_store), stateOf(*m_document)); }

void tst_PaneStorage::operationsGiveTheSamePane_data()
{
    QTest::addColumn<QStringList>("operations");
    QTest::newRow("text read back") << QStringList {QStringLiteral("set a\rb\nc\r\nd\r\r")};
    QTest::newRow("the document's own separators and marks")
        << QStringList {QStringLiteral("set a\u2029b\u2028c\uFDD0d\uFDD1e\uFDEEf\uFDEFg")};
    QTest::newRow("non-Latin and surrogates")
        << QStringList {QStringLiteral("set Ελληνικά\rРусский\r中文 😀😀\r")};
    // The text has 8 characters. "select 1 4" covers b, the line end, c and d, so the red crosses
    // a line; "select 7 100" starts at the last character and asks for far more than is left.
    QTest::newRow("selection colours its range, clipped at the end")
        << QStringList {QStringLiteral("set ab\rcd\ref"), QStringLiteral("select 1 4"),
                        QStringLiteral("red"), QStringLiteral("select 7 100")};
    // Positions are a 0, line ends 1 and 2, b 3, line end 4. Both colour operations hit a line end
    // and no letter, once before an empty line and once at the very end of the text.
    QTest::newRow("paragraph ends take colour") << QStringList {
        QStringLiteral("set a\r\rb\r"), QStringLiteral("colour 1 1"), QStringLiteral("colour 4 1")};
    QTest::newRow("new text takes no colour") << QStringList {
        QStringLiteral("set red"), QStringLiteral("colour 0 3"), QStringLiteral("set fresh")};
    QTest::newRow("extending keeps the old colours") << QStringList {
        QStringLiteral("set ab"), QStringLiteral("colour 0 2"), QStringLiteral("set ab\rmore")};
    QTest::newRow("appending keeps them too")
        << QStringList {QStringLiteral("set ab"), QStringLiteral("colour 1 1"),
                        QStringLiteral("append c\rd\u2029e")};
    // Red covers 2 to 11. The first grey, 5 to 7, lies inside it and splits it in two; the second,
    // 12 to 17, begins right where the red stops, so two runs of different colours touch.
    QTest::newRow("two colours, one over the other")
        << QStringList {QStringLiteral("set one two three four"), QStringLiteral("colour 2 10"),
                        QStringLiteral("dim 5 3"), QStringLiteral("dim 12 6")};
    // "red line" stands at 6 to 13 and its line end at 14, so "colour 6 9" includes that line end.
    // The edit swaps the space and the l at 9 and 10, with red on both sides.
    QTest::newRow("edit inside a red run takes red")
        << QStringList {QStringLiteral("set plain\rred line\rplain"), QStringLiteral("colour 6 9"),
                        QStringLiteral("replace 9 2 XY")};
    // Nothing is removed: Z goes in at 6, between an uncoloured line end and the first red letter.
    // Which neighbour gives the colour is the question here.
    QTest::newRow("edit at the start of a red line takes red")
        << QStringList {QStringLiteral("set plain\rred line\rplain"), QStringLiteral("colour 6 9"),
                        QStringLiteral("replace 6 0 Z")};
    // The red covers 6 to 9, the last being the line end after "red". Z goes into the empty line
    // at 10, whose own line end has no colour, so the red can only come from the line end before
    // it.
    QTest::newRow("edit after a red line's end takes the end's colour")
        << QStringList {QStringLiteral("set plain\rred\r\rplain"), QStringLiteral("colour 6 4"),
                        QStringLiteral("replace 10 0 Z")};
    // The operation ends in a space, so its third field is empty and the call removes the line end
    // at 7 without putting anything in.
    QTest::newRow("removing a line end joins the lines")
        << QStringList {QStringLiteral("set one\rtwo\rthree"), QStringLiteral("colour 4 4"),
                        QStringLiteral("replace 7 1 ")};
    QTest::newRow("edit with line ends of every kind")
        << QStringList {QStringLiteral("set abc"), QStringLiteral("replace 1 1 x\ry\nz\u2029w")};
    // Two characters go and three come, so what lies behind the edit moves by one and the
    // selection 4+2 belongs at 5+2.
    QTest::newRow("caret follows an edit before it")
        << QStringList {QStringLiteral("set abcdef"), QStringLiteral("select 4 2"),
                        QStringLiteral("replace 0 2 XYZ")};
    QTest::newRow("typing after setSelColor without a selection")
        << QStringList {QStringLiteral("set abc"), QStringLiteral("select 1 0"),
                        QStringLiteral("red"), QStringLiteral("type xy")};
    // The selection is b and c, of which only c is red. Its start and its end would therefore give
    // Q different colours.
    QTest::newRow("typing over a selection takes the colour at its end")
        << QStringList {QStringLiteral("set abcdef"), QStringLiteral("colour 2 2"),
                        QStringLiteral("select 1 2"), QStringLiteral("type Q")};
    QTest::newRow("a load replaces everything")
        << QStringList {QStringLiteral("set old text"), QStringLiteral("colour 0 3"),
                        QStringLiteral("load old text and more\r\nlines\n")};
    // The seed is fixed, so a row such as "random 7" holds the same operations on each run with
    // the same standard library, and a failure can be repeated by the row's name. Adding or
    // removing a draw changes all the rows after it.
    std::mt19937 random(20241215);
    // Both bounds are included, and from must not exceed to. The callers keep to that by drawing a
    // span from what is left after the start.
    auto draw = [&](int from, int to) { return std::uniform_int_distribution(from, to)(random); };
    // Two of the six characters are line ends, so about a third of each text is breaks, and empty
    // lines and \r\n pairs turn up often.
    const QString alphabet = QStringLiteral("ab \r\n\u00e9");
    auto text = [&](int longest) {
        QString made;
        for (int n = draw(0, longest); n > 0; --n)
            made += alphabet.at(draw(0, int(alphabet.size()) - 1));
        return made;
    };
    for (int row = 0; row < 30; ++row) {
        QStringList operations {QStringLiteral("set ") + text(30)};
        // The four characters of "set " are not part of the text. From here on, length follows the
        // text through the operations, so that the positions drawn stay within it; an operation
        // that changes the text has to update it.
        int length = int(operations.first().size()) - 4;
        for (int i = 0; i < 6; ++i) {
            // A start equal to the length is allowed and leaves a span of 0, which covers
            // operations at the very end and on nothing.
            const int start = draw(0, length);
            const int span = draw(0, length - start);
            switch (draw(0, 4)) {
            case 0:
                operations << QStringLiteral("colour %1 %2").arg(start).arg(span);
                break;
            case 1:
                operations << QStringLiteral("dim %1 %2").arg(start).arg(span);
                break;
            case 2: {
                const QString inserted = text(4);
                operations << QStringLiteral("replace %1 %2 %3").arg(start).arg(span).arg(inserted);
                // With 10 characters, replacing 3 by 1 gives 10 + 1 - 3 = 8.
                length += int(inserted.size()) - span;
                break;
            }
            case 3: {
                const QString added = text(6);
                operations << QStringLiteral("append ") + added;
                length += int(added.size());
                break;
            }
            default:
                operations << QStringLiteral("select %1 %2").arg(start).arg(span);
            }
        }
        QTest::addRow("random %d", row) << operations;
    }
    // Batches of ranges over runs that are there already, before, after and among them.
    for (int row = 0; row < 30; ++row) {
        QStringList operations {QStringLiteral("set ") + text(40)};
        int length = int(operations.first().size()) - 4;
        for (int i = 0; i < 6; ++i) {
            // One step in four appends instead, so later batches meet text that came after the
            // existing runs.
            if (draw(0, 3) == 0) {
                const QString added = text(6);
                operations << QStringLiteral("append ") + added;
                length += int(added.size());
                continue;
            }
            QString batch = draw(0, 1) ? QStringLiteral("colours") : QStringLiteral("dims");
            // One to five ranges of at most four characters each, drawn independently: they may be
            // out of order, overlap, repeat or be empty.
            for (int n = draw(1, 5); n > 0; --n) {
                const int start = draw(0, length);
                batch += QStringLiteral(" %1 %2").arg(start).arg(
                    draw(0, std::min(4, length - start)));
            }
            operations << batch;
        }
        QTest::addRow("random batches %d", row) << operations;
    }
}

// Compares after each operation, not just at the end, so a failure names the first operation that
// makes the panes part and a later one cannot hide it.
void tst_PaneStorage::operationsGiveTheSamePane()
{
    QFETCH(QStringList, operations);
    for (const QString &operation : operations) {
        apply(*m_document, operation, m_folder.path());
        apply(*m_store, operation, m_folder.path());
        QVERIFY2(stateOf(*m_store) == stateOf(*m_document),
                 qPrintable(QStringLiteral("after %1:\n%2")
                                .arg(PaneMarks::show(operation),
                                     difference(stateOf(*m_store), stateOf(*m_document)))));
    }
    // Checked again at the end because a pane can change its storage while it works, as it does
    // for a rich text file.
    QVERIFY(m_store->holdsStore());
}

void tst_PaneStorage::keysGiveTheSamePane_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    // Keys: letters type themselves; <R> <L> <U> <D> arrows, <H> <E> Home and End, <B>
    // Backspace, <X> Delete, <N> Enter, <S> Shift+Enter, <W> <w> Ctrl+Right and Ctrl+Left, <A>
    // Ctrl+A, <P> <p> Page Down and Page Up, <T> <t> Ctrl+End and Ctrl+Home, a capital after ^
    // with Shift (^R selects one to the right), <K> Ctrl+Backspace, <Z> Ctrl+Delete.
    QTest::addColumn<QString>("keys");
    // 48 characters, far too wide for the pane, so a few repeats make a paragraph of several
    // screen lines. longText then adds a short line, another wrapped paragraph and an empty line,
    // for keys that move across all of these.
    const QString words = QStringLiteral("a line of ordinary words that wraps in the pane ");
    const QString longText = words.repeated(6) + QLatin1Char('\r') + QStringLiteral("short\r")
        + words.repeated(3) + QStringLiteral("\r\rend");
    QTest::newRow("arrows and typing")
        << QStringLiteral("abc\rdef\rghi") << 0 << QStringLiteral("<R><R>x<D><D>y<L><U>z");
    QTest::newRow("home and end on wrapped lines") << longText << 10 << "<E>X<H>Y<D><E>Z<D><D><H>Q";
    QTest::newRow("up and down keep the column") << longText << 30 << "<D><D><D><D><U>X<D><D>Y";
    // The caret starts before c. The first Backspace joins the first two lines to "abcd" and the
    // second takes b; the three Deletes then take c, d and a line end, which leaves "a", a line
    // end and "ef".
    QTest::newRow("backspace and delete across line ends")
        << QStringLiteral("ab\rcd\r\ref") << 3 << "<B><B><X><X><X>";
    QTest::newRow("enter and shift+enter") << QStringLiteral("abcdef") << 2 << "<N>x<S>y<N><N>";
    // Four steps select "ne t", the first z replaces it and the second follows: "ozzwo three". Two
    // steps back select both z, and Backspace leaves "owo three".
    QTest::newRow("selecting with shift, then typing over it")
        << QStringLiteral("one two three") << 1 << "^R^R^R^Rzz^L^L<B>";
    QTest::newRow("words") << QStringLiteral("one, two.three  four\rfive") << 0
                           << "<W><W><W>x<W><W><w><w>y<K><Z>";
    QTest::newRow("select all and type") << QStringLiteral("abc\rdef") << 1 << "<A>new";
    QTest::newRow("pages") << longText.repeated(4) << 0 << "<P>a<P>b<p>c<T>d<t>e^P<B>";
    // The emoji takes two positions, and so does e with its combining accent. Stepping by whole
    // characters, the caret goes 0, 1, 3, 4; Backspace takes b, two more steps reach the end, and
    // Delete finds nothing there.
    QTest::newRow("surrogates and accents")
        << QStringLiteral("a😀b\u0065\u0301c") << 0 << "<R><R><R><B><R><R><X>";
}

void tst_PaneStorage::keysGiveTheSamePane()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(QString, keys);
    for (RichTextBox *pane : {m_document, m_store}) {
        pane->setText(text);
        // The middle third is red so that typed characters can pick up a colour. For
        // "abc\rdef\rghi", 11 characters, that is 3+3: the line end, d and e.
        pane->colourRanges({{int(text.size()) / 3, int(text.size()) / 3}}, Qt::red);
        // Both editors lay out a paragraph when they first need it, and count its lines from
        // then on: a text seen whole once pages alike in both.
        for (int position = 0; position <= int(text.size()); position += 20)
            pane->moveCaret(position);
        // Set after the walk through the text, which would otherwise leave the caret near the end.
        pane->setSelStart(start);
    }
    // Upper and lower case are different keys: W and w are Ctrl+Right and Ctrl+Left. A letter that
    // is not listed gives a default pair with no real key, so a new letter in a script needs an
    // entry here.
    static const QHash<QChar, std::pair<Qt::Key, Qt::KeyboardModifiers>> named = {
        {QLatin1Char('R'), {Qt::Key_Right, Qt::NoModifier}},
        {QLatin1Char('L'), {Qt::Key_Left, Qt::NoModifier}},
        {QLatin1Char('U'), {Qt::Key_Up, Qt::NoModifier}},
        {QLatin1Char('D'), {Qt::Key_Down, Qt::NoModifier}},
        {QLatin1Char('H'), {Qt::Key_Home, Qt::NoModifier}},
        {QLatin1Char('E'), {Qt::Key_End, Qt::NoModifier}},
        {QLatin1Char('B'), {Qt::Key_Backspace, Qt::NoModifier}},
        {QLatin1Char('X'), {Qt::Key_Delete, Qt::NoModifier}},
        {QLatin1Char('N'), {Qt::Key_Return, Qt::NoModifier}},
        {QLatin1Char('S'), {Qt::Key_Return, Qt::ShiftModifier}},
        {QLatin1Char('W'), {Qt::Key_Right, Qt::ControlModifier}},
        {QLatin1Char('w'), {Qt::Key_Left, Qt::ControlModifier}},
        {QLatin1Char('A'), {Qt::Key_A, Qt::ControlModifier}},
        {QLatin1Char('P'), {Qt::Key_PageDown, Qt::NoModifier}},
        {QLatin1Char('p'), {Qt::Key_PageUp, Qt::NoModifier}},
        {QLatin1Char('T'), {Qt::Key_End, Qt::ControlModifier}},
        {QLatin1Char('t'), {Qt::Key_Home, Qt::ControlModifier}},
        {QLatin1Char('K'), {Qt::Key_Backspace, Qt::ControlModifier}},
        {QLatin1Char('Z'), {Qt::Key_Delete, Qt::ControlModifier}},
    };
    // Reads the script one key at a time. "<R>" takes three characters and "^R" two, so the
    // branches move i to the key's last character and the loop's own step goes on from there. A <
    // or ^ needs a letter after it.
    for (qsizetype i = 0; i < keys.size(); ++i) {
        std::function<void(RichTextBox *)> press;
        QString done;
        if (keys.at(i) == QLatin1Char('<')) {
            const auto [key, modifiers] = named.value(keys.at(i + 1));
            press = [key, modifiers](RichTextBox *pane) { QTest::keyClick(pane, key, modifiers); };
            done = keys.mid(i, 3);
            i += 2;
        } else if (keys.at(i) == QLatin1Char('^')) {
            // Shift is added to whatever the table gives, so the same entry serves for moving and
            // for selecting.
            const auto [key, modifiers] = named.value(keys.at(i + 1));
            press = [key, modifiers](RichTextBox *pane) {
                QTest::keyClick(pane, key, modifiers | Qt::ShiftModifier);
            };
            done = keys.mid(i, 2);
            i += 1;
        } else {
            const QChar c = keys.at(i);
            press = [c](RichTextBox *pane) { QTest::keyClicks(pane, QString(c)); };
            done = c;
        }
        press(m_document);
        press(m_store);
        // With PANE_DEBUG set, carets and scroll positions are printed after each key. stateOf
        // leaves out the scroll bars, so this shows a scroll difference before it turns into a
        // caret difference at the next page key.
        if (qEnvironmentVariableIsSet("PANE_DEBUG"))
            qDebug() << done << "doc" << m_document->caretPosition()
                     << m_document->verticalScrollBar()->value()
                     << m_document->verticalScrollBar()->maximum() << "store"
                     << m_store->caretPosition() << m_store->verticalScrollBar()->value()
                     << m_store->verticalScrollBar()->maximum();
        // i already stands on the key's last character, so left(i + 1) quotes the script up to and
        // including the key just pressed.
        QVERIFY2(stateOf(*m_store) == stateOf(*m_document),
                 qPrintable(QStringLiteral("after %1 (key %2):\n%3")
                                .arg(keys.left(i + 1), done,
                                     difference(stateOf(*m_store), stateOf(*m_document)))));
    }
}

void tst_PaneStorage::placesOnScreenAgree_data()
{
    QTest::addColumn<QString>("text");
    // A caret position to scroll to, with -1 for the end of the text.
    QTest::addColumn<int>("scrollTo");
    const QString words = QStringLiteral("some words that wrap at the edge of the pane ");
    QTest::newRow("short lines") << QStringLiteral("one\rtwo\r\rthree\r") << 0;
    QTest::newRow("wrapped paragraphs, tabs and line feeds")
        << words.repeated(5) + QStringLiteral("\rtab\there\nfeed\r") + words.repeated(2) << 0;
    QTest::newRow("scrolled to the end of many lines")
        << QStringLiteral("line\r").repeated(200) + words.repeated(8) << -1;
    // A paragraph is 45 characters and its line end, 46 in all, so position 3000 falls in the 66th
    // of the 120: 65 × 46 = 2990.
    QTest::newRow("scrolled to the middle") << (words + QLatin1Char('\r')).repeated(120) << 3000;
    QTest::newRow("a long word wraps anywhere")
        << QString(RichTextBox::kLongestWordWrapped + 10, QLatin1Char('x')) + QLatin1Char(' ')
            + words.repeated(3)
        << 0;
}

void tst_PaneStorage::placesOnScreenAgree()
{
    QFETCH(QString, text);
    QFETCH(int, scrollTo);
    for (RichTextBox *pane : {m_document, m_store})
        pane->setText(text);
    // The scroll bars come or go once the event loop turns, which narrows the viewports.
    QCoreApplication::processEvents();
    for (RichTextBox *pane : {m_document, m_store}) {
        // Seen whole once, as in keysGiveTheSamePane, so that both count every line alike.
        for (int position = 0; position <= int(text.size()); position += 20)
            pane->moveCaret(position);
        // Scrolling happens through the caret, as moving it brings its place into view. It comes
        // after the walk, which has itself scrolled the pane to the end.
        pane->moveCaret(scrollTo < 0 ? pane->textLength() : scrollTo);
    }
    QCoreApplication::processEvents();
    // Checked before any rectangle: a different scroll offset would shift all the places below,
    // and the message would then name a position instead of the cause.
    QCOMPARE(m_store->verticalScrollBar()->maximum(), m_document->verticalScrollBar()->maximum());
    QCOMPARE(m_store->verticalScrollBar()->value(), m_document->verticalScrollBar()->value());
    QCOMPARE(m_store->verticalScrollBar()->pageStep(), m_document->verticalScrollBar()->pageStep());
    // Only places on the screen, and a line around it, are compared: Qt's editor places what is
    // further off only roughly.
    const QRect screen = m_document->viewport()->rect().adjusted(0, -20, 0, 20);
    int compared = 0;
    // Runs up to and including the text's length, since the place after the last character is also
    // one where the caret can stand.
    for (int position = 0; position <= text.size(); ++position) {
        const QRect rect = m_document->positionRect(position);
        if (!screen.contains(rect.center()))
            continue;
        ++compared;
        QVERIFY2(m_store->positionRect(position) == rect,
                 qPrintable(QStringLiteral("position %1").arg(position)));
    }
    // Keeps the loop from passing by skipping everything. The shortest text has 15 characters and
    // so 16 places.
    QVERIFY(compared > 10);
    // A grid of points that starts 5 pixels outside the viewport and ends about as far beyond it.
    // Points beside, above and below the text must also give the same position, as when a drag
    // leaves the pane.
    for (int y = -5; y < m_document->viewport()->height() + 5; y += 3) {
        for (int x = -5; x < m_document->viewport()->width() + 5; x += 7) {
            const QPoint point(x, y);
            QVERIFY2(m_store->positionAt(point) == m_document->positionAt(point),
                     qPrintable(QStringLiteral("point %1,%2").arg(x).arg(y)));
        }
    }
    // The same pixels on screen, the caret shown in each.
    auto picture = [](RichTextBox *pane) {
        // One widget at a time has the focus, so each pane takes it just before its own picture.
        // Giving it once for both would leave one of them without a caret.
        pane->setFocus();
        return pane->viewport()->grab().toImage();
    };
    QCOMPARE(picture(m_store), picture(m_document));
}

void tst_PaneStorage::clipboardGetsTheSame_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // The end is exclusive, and -1 stands for the end of the text.
    QTest::newRow("everything") << 0 << -1;
    QTest::newRow("within a line") << 1 << 5;
    QTest::newRow("across lines, from inside a red run") << 9 << 26;
    // The line end is at 7, so the selection closes with it and takes nothing of the next line.
    QTest::newRow("ending after a line end") << 0 << 8;
    QTest::newRow("a line feed and an empty line") << 14 << 33;
}

void tst_PaneStorage::clipboardGetsTheSame()
{
    QFETCH(int, from);
    QFETCH(int, to);
    // Holds what is easily lost on the way to HTML: characters that need escaping, a no-break
    // space, two spaces in a row, a tab, a line feed inside a paragraph and an empty line.
    const QString text = QStringLiteral("one two\rred <b>&\"x\r\u00a0 a  b\tc\nd\r\r\uFDD0 e\r");
    QString copied[2][2];
    for (RichTextBox *pane : {m_document, m_store}) {
        pane->setText(text);
        // The first red range covers "d <b", which crosses into the escaped characters, and the
        // second a space, a and a space. The blue below has an alpha and starts on the line feed
        // at 27.
        pane->colourRanges({{10, 4}, {20, 3}}, Qt::red);
        pane->colourRanges({{27, 2}}, QColor(0, 0, 255, 128));
        pane->setSelStart(from);
        pane->setSelLength((to < 0 ? pane->textLength() : to) - from);
        pane->copySelection();
        // Both panes write to the one system clipboard, so text and HTML are taken out before the
        // other pane copies over them.
        const QMimeData *data = QApplication::clipboard()->mimeData();
        QVERIFY(data);
        QVERIFY(data->hasHtml());
        // The first index is 0 for the document pane and 1 for the store pane; the second is 0 for
        // the text and 1 for the HTML.
        copied[pane == m_store][0] = data->text();
        copied[pane == m_store][1] = data->html();
    }
    // The text is compared through PaneMarks::show, which makes a failure readable; the HTML is
    // compared as it is.
    QCOMPARE(PaneMarks::show(copied[1][0]), PaneMarks::show(copied[0][0]));
    QCOMPARE(copied[1][1], copied[0][1]);
}

void tst_PaneStorage::editMenusAgree()
{
    auto entries = [](RichTextBox *pane) {
        // The menu is taken over and deleted when the lambda returns, so the entries are copied
        // into strings first.
        std::unique_ptr<QMenu> menu(pane->createEditMenu());
        QStringList found;
        for (QAction *action : menu->actions())
            found << (action->isSeparator()
                          ? QStringLiteral("--")
                          : QStringLiteral("%1 %2 %3")
                                .arg(action->text(), action->objectName(),
                                     action->isEnabled() ? QStringLiteral("on")
                                                         : QStringLiteral("off")));
        return found;
    };
    // Gives four situations: an empty and a filled pane, each before and after selecting. In the
    // empty pane the selection has nothing to cover, and in the other it is "some", so entries
    // that depend on text or selection are seen in different states.
    for (const QString &text : {QString(), QStringLiteral("some text")}) {
        for (RichTextBox *pane : {m_document, m_store})
            pane->setText(text);
        QCOMPARE(entries(m_store), entries(m_document));
        for (RichTextBox *pane : {m_document, m_store}) {
            pane->setSelStart(0);
            pane->setSelLength(4);
        }
        QCOMPARE(entries(m_store), entries(m_document));
    }
}

void tst_PaneStorage::accessibleTextAgrees()
{
    const QString text = QStringLiteral("alpha beta\rred line\rlast");
    for (RichTextBox *pane : {m_document, m_store}) {
        pane->setText(text);
        // Covers "red line" at 11 to 18 and its line end at 19, so the loop below passes a change
        // of colour at both ends.
        pane->colourRanges({{11, 9}}, colourFromVb(kVbRed));
        pane->setSelStart(3);
        pane->setSelLength(4);
    }
    QAccessibleInterface *document = QAccessible::queryAccessibleInterface(m_document);
    QAccessibleInterface *store = QAccessible::queryAccessibleInterface(m_store);
    // Two different interfaces are required, since one compared with itself would agree on
    // everything.
    QVERIFY(document && store && document != store);
    QCOMPARE(store->role(), document->role());
    QCOMPARE(store->state().editable, document->state().editable);
    QCOMPARE(store->state().multiLine, document->state().multiLine);
    QAccessibleTextInterface *documentText = document->textInterface();
    QAccessibleTextInterface *storeText = store->textInterface();
    QVERIFY(documentText && storeText);
    QCOMPARE(storeText->characterCount(), documentText->characterCount());
    QCOMPARE(storeText->cursorPosition(), documentText->cursorPosition());
    // Index 0 is the document's answer and 1 the store's. The loop below reuses both arrays for
    // the bounds of attribute runs.
    int start[2] = {};
    int end[2] = {};
    documentText->selection(0, &start[0], &end[0]);
    storeText->selection(0, &start[1], &end[1]);
    QCOMPARE(start[1], start[0]);
    QCOMPARE(end[1], end[0]);
    // The last two offsets ask for text beyond the 24 characters, so the panes must also agree on
    // how such a request is cut.
    for (int offset = 0; offset < int(text.size()); ++offset) {
        QCOMPARE(storeText->text(offset, offset + 3), documentText->text(offset, offset + 3));
        // Red where the document's attributes say red.
        const bool documentRed = documentText->attributes(offset, &start[0], &end[0])
                                     .contains(QLatin1String("color:rgb(255,0,0)"));
        const bool storeRed = storeText->attributes(offset, &start[1], &end[1])
                                  .contains(QLatin1String("color:rgb(255,0,0)"));
        QVERIFY2(storeRed == documentRed, qPrintable(QString::number(offset)));
        // The store's run has to contain the offset asked about, with its end exclusive. Its
        // bounds are not compared with the document's.
        QVERIFY(start[1] <= offset && offset < end[1]);
    }
    // The other direction: a caret set through the accessible interface has to arrive in the pane
    // itself.
    storeText->setCursorPosition(13);
    QCOMPARE(m_store->caretPosition(), 13);
}

void tst_PaneStorage::richTextFilesStayFormatted()
{
    // The macro has to be a string literal, because it is joined with the rest of the path at
    // compile time.
    const QString path = QStringLiteral(VANTOREL_TEST_DATA "/rtf/libreoffice.rtf");
    m_document->LoadFile(path);
    m_store->LoadFile(path);
    // A rich text file is shown formatted by Qt's editor whatever the storage.
    QVERIFY(!m_store->holdsStore());
    QCOMPARE(m_store->Text(), m_document->Text());
    QCOMPARE(m_store->document()->toHtml(), m_document->document()->toHtml());
    // A plain text takes the store again.
    m_store->setText(QStringLiteral("plain"));
    QVERIFY(m_store->holdsStore());
}

// Checks the limits for a pane that chooses its own storage. One pane takes all the cases in turn,
// so it also has to move to the store and back again with its text intact.
void tst_PaneStorage::largeTextsGoToTheStore()
{
    RichTextBox pane;
    struct Case
    {
        QString text;
        bool large;
    };
    // Each limit is tried at its last value and one past it. 64 × 4096 = 262144 characters stay in
    // the document, and one more goes to the store. A text with n line ends has n + 1 lines, so
    // kDocumentLines - 1 of them make exactly the permitted number. For a single line the length
    // itself is the limit. The last case is small and has to bring the document back.
    const QList<Case> cases = {
        {QString(63, QLatin1Char('x')).append(QLatin1Char('\r')).repeated(4096), false},
        {QString(63, QLatin1Char('x')).append(QLatin1Char('\r')).repeated(4096) + QLatin1Char('x'),
         true},
        {QStringLiteral("\r").repeated(RichTextBox::kDocumentLines - 1), false},
        {QStringLiteral("\r").repeated(RichTextBox::kDocumentLines), true},
        {QStringLiteral("y").repeated(RichTextBox::kDocumentLineLength) + QStringLiteral("\rz"),
         false},
        {QStringLiteral("y").repeated(RichTextBox::kDocumentLineLength + 1) + QStringLiteral("\rz"),
         true},
        {QStringLiteral("small again"), false},
    };
    for (const Case &item : cases) {
        pane.setText(item.text);
        QCOMPARE(pane.holdsStore(), item.large);
        QCOMPARE(pane.Text(), item.text);
    }
}

void tst_PaneStorage::growingTextKeepsColoursAndCaret()
{
    // A list that grows past the document's size in appends, as a difference pane does.
    RichTextBox pane;
    const QString line = QStringLiteral("a listed line\r");
    QString all;
    QList<std::tuple<int, int, int>> reported;
    // Collects position, removed and added for each change, so that a move to the store, reported
    // as a removal and a new insertion, would show as a wrong or extra entry.
    connect(&pane, &RichTextBox::contentsChange, this, [&](int position, int removed, int added) {
        reported << std::tuple {position, removed, added};
    });
    pane.appendText(line);
    // Colour and selection are set while the text is one line long, so they have to survive the
    // later change of storage.
    pane.colourRanges({{2, 4}}, Qt::red);
    pane.setSelStart(3);
    pane.setSelLength(2);
    all += line;
    // A line has 14 characters, so a batch adds 14000. By the size limit in
    // largeTextsGoToTheStore, the 19th batch is the latest that can end the loop: 14 + 19 × 14000
    // = 266014, which is over 262144.
    while (!pane.holdsStore()) {
        const QString batch = line.repeated(1000);
        // Emptied before each append, so the count below belongs to that one call.
        reported.clear();
        pane.appendText(batch);
        // Each append reports the characters added at the end, also when the text moves.
        QCOMPARE(reported.size(), 1);
        QCOMPARE(reported.first(), (std::tuple {int(all.size()), 0, int(batch.size())}));
        all += batch;
    }
    QCOMPARE(pane.Text(), all);
    // The red covers 2 to 5, so 6 is the first position that must have no colour.
    QCOMPARE(pane.colourAt(2), QColor(Qt::red));
    QVERIFY(!pane.colourAt(6).isValid());
    QCOMPARE(pane.SelStart(), 3);
    QCOMPARE(pane.SelLength(), 2);
}

void tst_PaneStorage::largeFileLoadsWhileTheEventLoopTurns()
{
    // Over the size that is read at once: read and decoded on a thread of its own.
    QByteArray bytes;
    // Adds numbered lines until there are at least 3 MiB. The é is given as its two UTF-8 bytes,
    // so decoding shortens the text and a character cut in two by reading in pieces would show.
    // The numbers make lost or swapped pieces visible.
    for (int i = 0; bytes.size() < (3 << 20); ++i)
        bytes += "line " + QByteArray::number(i) + " caf\xc3\xa9\r\n";
    const QString path = m_folder.filePath(QStringLiteral("large.txt"));
    TestFiles::write(path, bytes);
    int turns = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] { ++turns; });
    // An interval of 0 fires whenever the event loop turns. The test itself does not turn it
    // between here and stop(), so a count above 0 shows that LoadFile did.
    ticker.start(0);
    // Leaves the choice to the pane, so the store found below is there because of the text's size
    // and not because init asked for it.
    m_store->setStorage(RichTextBox::Storage::Automatic);
    m_store->LoadFile(path);
    ticker.stop();
    QVERIFY(turns > 0);
    QVERIFY(m_store->holdsStore());
    // The text is complete as soon as LoadFile returns, and equals what TextOfFile makes of the
    // same bytes in one go.
    QCOMPARE(m_store->Text(), RichTextBox::TextOfFile(bytes, path));
}

void tst_PaneStorage::stoppedFileLoadLeavesThePane()
{
    // 8 MiB, large enough for the load to wait in the event loop, which is where the stop arrives.
    QByteArray bytes(8 << 20, 'x');
    const QString path = m_folder.filePath(QStringLiteral("large.txt"));
    TestFiles::write(path, bytes);
    m_store->setText(QStringLiteral("kept"));
    LongOperation operation(1, QStringLiteral("loading"));
    // Runs at the next turn of the event loop, and the first one comes inside LoadFile, so the
    // stop falls in the middle of the load. The lambda refers to operation, which therefore has to
    // outlive the load.
    QTimer::singleShot(0, this, [&] { operation.stop(); });
    // The stop reaches the caller as an exception. A load that ended normally, or threw something
    // else, would fail here.
    QVERIFY_THROWS_EXCEPTION(OperationStopped, m_store->LoadFile(path));
    // The old text is still whole, so a load must not touch the pane before it has everything it
    // needs.
    QCOMPARE(m_store->Text(), QStringLiteral("kept"));
}

// Supplies main with a QApplication, which widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in a source file and has to be complete at that point.
QTEST_MAIN(tst_PaneStorage)
#include "tst_pane_storage.moc"
