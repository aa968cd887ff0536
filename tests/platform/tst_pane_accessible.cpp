#include "platform/rich_text_box.h"

#include <QAccessible>
#include <QApplication>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextDocument>

#include <memory>

// What assistive technology reads of a pane: character places that are the characters' places on
// screen, and the text, boundaries, caret and selection that Qt's editor tells of its document,
// whichever storage holds the pane's text; and one accessible object for the pane for its whole
// life.

namespace {

QFont windowFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(9);
    font.setBold(true);
    return font;
}

// Rows of a few words; row 5 is long enough to wrap in a pane.
QString rowsOfText(int rows)
{
    QStringList lines;
    for (int row = 0; row < rows; ++row) {
        QString line = QStringLiteral("row %1 alpha beta").arg(row);
        if (row == 5)
            line += QStringLiteral(" gamma delta epsilon zeta").repeated(8);
        lines << line;
    }
    return lines.join(QLatin1Char('\r'));
}

// More rows than Qt's document holds for a pane: such a text goes to the pane's own store.
const int kLargeRows = RichTextBox::kDocumentLines + 800;

int offsetOf(const QString &text, int row, int column)
{
    int offset = 0;
    for (int i = 0; i < row; ++i)
        offset = int(text.indexOf(QLatin1Char('\r'), offset)) + 1;
    return offset + column;
}

} // namespace

class tst_PaneAccessible : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void charactersAreWhereTheyAreShown_data();
    void charactersAreWhereTheyAreShown();
    void textIsWhatQtsEditorTells_data();
    void textIsWhatQtsEditorTells();
    void oneObjectServesBothStorages_data();
    void oneObjectServesBothStorages();

private:
    // Puts the text in the pane under test in the storage named, and in the reference pane, whose
    // places on screen are those of Qt's own editor.
    void fill(const QString &storage, const QString &text);

    std::unique_ptr<QWidget> m_window;
    RichTextBox *m_pane = nullptr;
    RichTextBox *m_reference = nullptr;
};

void tst_PaneAccessible::init()
{
    m_window = std::make_unique<QWidget>();
    m_window->setFont(windowFont());
    m_window->resize(540, 340);
    m_pane = new RichTextBox(m_window.get());
    m_reference = new RichTextBox(m_window.get());
    m_reference->setStorage(RichTextBox::Storage::Document);
    // The full-text panes' size in the window, side by side.
    m_pane->setTwipsGeometry(240, 300, 3360, 4485);
    m_reference->setTwipsGeometry(4080, 300, 3360, 4485);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void tst_PaneAccessible::cleanup() { m_window.reset(); }

void tst_PaneAccessible::fill(const QString &storage, const QString &text)
{
    // A large text reaches the store on its own; the automatic pane must have put it there.
    if (storage == QLatin1String("document"))
        m_pane->setStorage(RichTextBox::Storage::Document);
    m_pane->setText(text);
    m_reference->setText(text);
    QCOMPARE(m_pane->holdsStore(), storage == QLatin1String("store"));
    QVERIFY(!m_reference->holdsStore());
}

void tst_PaneAccessible::charactersAreWhereTheyAreShown_data()
{
    QTest::addColumn<QString>("storage");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    // The row whose line is put at the caret first, scrolling the pane; -1 leaves it at the top.
    QTest::addColumn<int>("shownRow");
    for (const QString &storage : {QStringLiteral("document"), QStringLiteral("store")}) {
        const QByteArray name = storage.toLatin1();
        QTest::newRow(name + ": first character") << storage << 0 << 0 << -1;
        QTest::newRow(name + ": row 1") << storage << 1 << 4 << -1;
        QTest::newRow(name + ": row 3") << storage << 3 << 2 << -1;
        QTest::newRow(name + ": row 3's end") << storage << 3 << 16 << -1;
        QTest::newRow(name + ": a wrapped row's second line") << storage << 5 << 60 << -1;
        QTest::newRow(name + ": a wrapped row's last word") << storage << 5 << 208 << -1;
        QTest::newRow(name + ": below a wrapped row") << storage << 7 << 6 << -1;
        QTest::newRow(name + ": far down, scrolled to") << storage << 6000 << 5 << 6000;
        QTest::newRow(name + ": the row before it") << storage << 5999 << 11 << 6000;
        QTest::newRow(name + ": the last row") << storage << kLargeRows - 1 << 3 << kLargeRows - 1;
    }
}

void tst_PaneAccessible::charactersAreWhereTheyAreShown()
{
    QFETCH(QString, storage);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, shownRow);
    const QString text = rowsOfText(kLargeRows);
    fill(storage, text);
    if (shownRow >= 0) {
        m_pane->moveCaret(offsetOf(text, shownRow, 0));
        m_reference->moveCaret(offsetOf(text, shownRow, 0));
    }
    const int offset = offsetOf(text, row, column);
    QAccessibleTextInterface *accessible
        = QAccessible::queryAccessibleInterface(m_pane)->textInterface();
    QVERIFY(accessible);

    // Where Qt's editor puts the caret before the character, in the pane under test.
    const QRect caret = m_reference->cursorRect([&] {
        QTextCursor cursor(m_reference->document());
        cursor.setPosition(offset);
        return cursor;
    }());
    QVERIFY(m_reference->viewport()->rect().intersects(caret));
    const QPoint expected = m_pane->viewport()->mapToGlobal(caret.topLeft());
    const QRect rect = accessible->characterRect(offset);
    QCOMPARE(rect.topLeft(), expected);
    QCOMPARE(rect.height(), caret.height());
    // As wide as the character: the caret after it stands at its right edge on the same row.
    const QRect after = m_reference->cursorRect([&] {
        QTextCursor cursor(m_reference->document());
        cursor.setPosition(offset + 1);
        return cursor;
    }());
    if (after.top() == caret.top() && offset != offsetOf(text, row + 1, 0) - 1)
        QVERIFY2(qAbs(rect.right() + 1 - m_pane->viewport()->mapToGlobal(after.topLeft()).x()) <= 1,
                 qPrintable(QStringLiteral("%1 wide").arg(rect.width())));
    else
        QVERIFY(rect.width() > 0);

    // A point within the character's box names it, on both its halves.
    QCOMPARE(accessible->offsetAtPoint(rect.center()), offset);
    QCOMPARE(accessible->offsetAtPoint(rect.topLeft() + QPoint(1, 1)), offset);
    QCOMPARE(accessible->offsetAtPoint(rect.bottomRight() - QPoint(1, 1)), offset);
    // Outside the pane no character is.
    QCOMPARE(accessible->offsetAtPoint(m_pane->viewport()->mapToGlobal(QPoint(-5, -5))), -1);
}

void tst_PaneAccessible::textIsWhatQtsEditorTells_data()
{
    QTest::addColumn<QString>("storage");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    for (const QString &storage : {QStringLiteral("document"), QStringLiteral("store")}) {
        const QByteArray name = storage.toLatin1();
        QTest::newRow(name + ": start") << storage << 0 << 0;
        QTest::newRow(name + ": inside a word of row 3") << storage << 3 << 7;
        QTest::newRow(name + ": between words") << storage << 3 << 5;
        QTest::newRow(name + ": a paragraph's end") << storage << 2 << 16;
        QTest::newRow(name + ": a wrapped row") << storage << 5 << 100;
        QTest::newRow(name + ": far down") << storage << 7000 << 9;
    }
}

void tst_PaneAccessible::textIsWhatQtsEditorTells()
{
    QFETCH(QString, storage);
    QFETCH(int, row);
    QFETCH(int, column);
    const QString text = rowsOfText(kLargeRows);
    fill(storage, text);
    const int offset = offsetOf(text, row, column);
    m_pane->colourRanges({{offsetOf(text, 3, 0), 18}}, colourFromVb(kVbRed));
    m_reference->colourRanges({{offsetOf(text, 3, 0), 18}}, colourFromVb(kVbRed));
    m_pane->setSelStart(offset);
    m_pane->setSelLength(7);

    // Qt's own plain text editor, with the same document, tells what a pane must tell.
    QPlainTextEdit qtEditor;
    QTextDocument *copy = m_reference->document()->clone(&qtEditor);
    copy->setDocumentLayout(new QPlainTextDocumentLayout(copy));
    qtEditor.setDocument(copy);
    QTextCursor cursor(copy);
    cursor.setPosition(offset);
    cursor.setPosition(offset + 7, QTextCursor::KeepAnchor);
    qtEditor.setTextCursor(cursor);
    QAccessibleTextInterface *qt
        = QAccessible::queryAccessibleInterface(&qtEditor)->textInterface();
    QAccessibleTextInterface *ours = QAccessible::queryAccessibleInterface(m_pane)->textInterface();
    QVERIFY(qt && ours);

    QCOMPARE(ours->characterCount(), qt->characterCount());
    QCOMPARE(ours->cursorPosition(), qt->cursorPosition());
    QCOMPARE(ours->selectionCount(), qt->selectionCount());
    int start[2] = {};
    int end[2] = {};
    ours->selection(0, &start[0], &end[0]);
    qt->selection(0, &start[1], &end[1]);
    QCOMPARE(start[0], start[1]);
    QCOMPARE(end[0], end[1]);
    QCOMPARE(ours->text(qMax(0, offset - 20), offset + 20),
             qt->text(qMax(0, offset - 20), offset + 20));
    for (const QAccessible::TextBoundaryType boundary :
         {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::ParagraphBoundary}) {
        const QString at = ours->textAtOffset(offset, boundary, &start[0], &end[0]);
        QCOMPARE(at, qt->textAtOffset(offset, boundary, &start[1], &end[1]));
        QCOMPARE(start[0], start[1]);
        QCOMPARE(end[0], end[1]);
    }
    // Red where Qt's editor tells red, over the same run of characters.
    for (const int at : {offset, offsetOf(text, 3, 4)}) {
        const QString theirs = qt->attributes(at, &start[1], &end[1]);
        const QString mine = ours->attributes(at, &start[0], &end[0]);
        QCOMPARE(mine.contains(QLatin1String("color:rgb(255,0,0)")),
                 theirs.contains(QLatin1String("color:rgb(255,0,0)")));
        QCOMPARE(start[0], start[1]);
        QCOMPARE(end[0], end[1]);
    }

    // The caret set through the interface is the pane's caret.
    ours->setCursorPosition(offsetOf(text, 4, 2));
    QCOMPARE(m_pane->caretPosition(), offsetOf(text, 4, 2));
    ours->setSelection(0, offsetOf(text, 2, 3), offsetOf(text, 2, 1));
    QCOMPARE(m_pane->SelStart(), offsetOf(text, 2, 1));
    QCOMPARE(m_pane->SelLength(), 2);
}

void tst_PaneAccessible::oneObjectServesBothStorages_data()
{
    // How the text reaches the store and leaves it: replaced whole, or grown at its end.
    QTest::addColumn<bool>("grows");
    QTest::newRow("replaced whole") << false;
    QTest::newRow("grown at its end") << true;
}

void tst_PaneAccessible::oneObjectServesBothStorages()
{
    QFETCH(bool, grows);
    const QString small = QStringLiteral("small\rtext");
    const QString large = rowsOfText(kLargeRows);
    m_pane->setText(small);
    // Assistive technology meets the pane while it is small, and keeps the object it was given.
    QAccessibleInterface *held = QAccessible::queryAccessibleInterface(m_pane);
    QVERIFY(held && held->textInterface());
    const QAccessible::Id id = QAccessible::uniqueId(held);
    QCOMPARE(held->textInterface()->characterCount(), int(small.size()));

    const QStringList steps = {small + large, small, small + large, QString()};
    for (const QString &step : steps) {
        if (grows && step.startsWith(m_pane->Text()) && step != m_pane->Text())
            m_pane->appendText(step.mid(m_pane->textLength()));
        else
            m_pane->setText(step);
        QCOMPARE(m_pane->holdsStore(), step.size() > small.size());
        // The object held is still the pane's, and it reads the pane's text.
        QCOMPARE(QAccessible::accessibleInterface(id), held);
        QCOMPARE(QAccessible::queryAccessibleInterface(m_pane), held);
        QAccessibleTextInterface *text = held->textInterface();
        QVERIFY(text);
        QCOMPARE(text->characterCount(), int(step.size()));
        const int head = qMin(12, int(step.size()));
        QCOMPARE(text->text(0, head),
                 QString(step.left(head)).replace(QLatin1Char('\r'), QLatin1Char('\n')));
        const int tail = qMax(0, int(step.size()) - 9);
        QCOMPARE(text->text(tail, int(step.size())),
                 QString(step.mid(tail)).replace(QLatin1Char('\r'), QLatin1Char('\n')));
        QCOMPARE(text->characterRect(0).isEmpty(), step.isEmpty());
    }
}

QTEST_MAIN(tst_PaneAccessible)
#include "tst_pane_accessible.moc"
