#include "app/form1.h"
#include "compare/rtb_compare.h"
#include "literal_oracle.h"
#include "platform/rich_text_box.h"
#include "testkit/pane_marks.h"
#include "testkit/scripted_dialogs.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <random>

// "Find Differences" on panes that keep their texts in stores gives what it gives on panes that
// keep them in Qt's document: the lists, the red, and the same answers to edits during a run.

namespace {

// The four panes as one text, for a comparison of two windows.
QString panesOf(const Form1 &form)
{
    QString all;
    for (RichTextBox *pane :
         {form.RichTextBox1, form.RichTextBox2, form.RichTextBox3, form.RichTextBox4})
        all += PaneMarks::show(pane->Text()) + QLatin1Char('\n') + PaneMarks::redMask(*pane)
            + QLatin1Char('\n');
    return all;
}

void putPanesIn(Form1 &form, RichTextBox::Storage storage)
{
    for (RichTextBox *pane :
         {form.RichTextBox1, form.RichTextBox2, form.RichTextBox3, form.RichTextBox4})
        pane->setStorage(storage);
}

// Display mode 1, the panes kept as asked, and the two documents in them.
void openDocuments(Form1 &form, RichTextBox::Storage storage, const QString &doc1,
                   const QString &doc2)
{
    form.setOptionValue(form.Option1, true);
    putPanesIn(form, storage);
    form.RichTextBox1->setText(doc1);
    form.RichTextBox2->setText(doc2);
}

} // namespace

class tst_StoreComparison : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void agreesWithTheDocumentsPanes_data();
    void agreesWithTheDocumentsPanes();
    void paneGrowsIntoTheStoreDuringARun();
    void documentChangedWhileTheFirstDirectionLists_data();
    void documentChangedWhileTheFirstDirectionLists();

private:
    ScriptedDialogs m_dialogs;
};

void tst_StoreComparison::cleanup() { RTB::setComparePacing({}); }

void tst_StoreComparison::agreesWithTheDocumentsPanes_data()
{
    // Two documents, the step of the run's yields, and an edit of document 1 at a yield of its
    // direction (position, removed, inserted; a negative position edits nothing).
    QTest::addColumn<QString>("doc1");
    QTest::addColumn<QString>("doc2");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("editAtYield");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("inserted");
    QTest::newRow("tail of a longer line") << "ab\rb"
                                           << "ab" << 1 << 0 << -1 << 0 << "";
    QTest::newRow("runs of CRs") << "a\r\rb\r\r\r\r"
                                 << "" << 1 << 0 << -1 << 0 << "";
    QTest::newRow("typing into a listed line's tail") << "b\rab\r"
                                                      << "ab\r" << 1 << 2 << 0 << 0 << "x";
    QTest::newRow("a new hit typed") << "b\rc\r"
                                     << "c" << 1 << 2 << 4 << 0 << "b\r";
    std::mt19937 random(77);
    auto draw = [&](int from, int to) { return std::uniform_int_distribution(from, to)(random); };
    for (int i = 0; i < 40; ++i) {
        const QString doc1 = LiteralOracle::randomDocument(random, 25);
        const QString doc2 = LiteralOracle::relatedDocument(random, doc1);
        const int position = i % 2 ? draw(0, int(doc1.size())) : -1;
        const int removed = position < 0 ? 0 : draw(0, std::min(3, int(doc1.size()) - position));
        QTest::addRow("random %d", i) << doc1 << doc2 << 1 + i % 3 << draw(1, 6) << position
                                      << removed << (i % 4 == 1 ? "x\r" : "y");
    }
}

void tst_StoreComparison::agreesWithTheDocumentsPanes()
{
    QFETCH(QString, doc1);
    QFETCH(QString, doc2);
    QFETCH(int, step);
    QFETCH(int, editAtYield);
    QFETCH(int, position);
    QFETCH(int, removed);
    QFETCH(QString, inserted);
    QString results[2];
    for (const RichTextBox::Storage storage :
         {RichTextBox::Storage::Document, RichTextBox::Storage::Store}) {
        Form1 form;
        openDocuments(form, storage, doc1, doc2);
        int yields = 0;
        RTB::setComparePacing({0, step, [&](int document) {
                                   if (document == 1 && ++yields == editAtYield && position >= 0)
                                       form.RichTextBox1->replaceText(position, removed, inserted);
                               }});
        form.PushButton1->click();
        QCOMPARE(form.RichTextBox1->holdsStore(), storage == RichTextBox::Storage::Store);
        results[storage == RichTextBox::Storage::Store] = panesOf(form);
    }
    QCOMPARE(results[1], results[0]);
    if (position < 0) {
        const LiteralOracle::Direction one = LiteralOracle::run(doc1, doc2);
        QVERIFY(results[1].contains(PaneMarks::show(one.differences) + QLatin1Char('\n')));
    }
}

// A difference list that grows past the document's size during a run moves into a store between
// two yields, and the run goes on into it.
void tst_StoreComparison::paneGrowsIntoTheStoreDuringARun()
{
    QString doc1;
    QString doc2;
    for (int i = 0; i < RichTextBox::kDocumentLines + 500; ++i) {
        doc1 += QStringLiteral("only in one %1\r").arg(i);
        doc2 += QStringLiteral("shared %1\r").arg(i);
    }
    Form1 form;
    form.setOptionValue(form.Option2, true);
    form.RichTextBox1->setText(doc1);
    form.RichTextBox2->setText(doc2);
    bool sawDocument = false;
    RTB::setComparePacing({0, 256, [&](int document) {
                               if (document == 1 && !form.RichTextBox3->holdsStore())
                                   sawDocument = true;
                           }});
    form.PushButton1->click();
    QVERIFY(sawDocument);
    QVERIFY(form.RichTextBox3->holdsStore());
    QCOMPARE(form.RichTextBox3->Text(), LiteralOracle::run(doc1, doc2).differences);
    QCOMPARE(form.RichTextBox4->Text(), LiteralOracle::run(doc2, doc1).differences);
}

void tst_StoreComparison::documentChangedWhileTheFirstDirectionLists_data()
{
    // Two documents, and the document (1 or 2; 0: none) replaced by `replacement` as the first
    // direction lists its first lines. The second direction may be worked out ahead for the
    // documents as they were at the start; it must give way to the changed ones.
    QTest::addColumn<QString>("doc1");
    QTest::addColumn<QString>("doc2");
    QTest::addColumn<int>("replaced");
    QTest::addColumn<QString>("replacement");
    QTest::newRow("no change") << "a\rb\rab\r"
                               << "b\rc\r" << 0 << "";
    QTest::newRow("document 2 replaced") << "a\rb\rab\r"
                                         << "b\rc\r" << 2 << "a\rd\rcd\r";
    QTest::newRow("document 1 replaced") << "a\rb\rab\r"
                                         << "b\rc\r" << 1 << "c\re\r";
    std::mt19937 random(91);
    for (int i = 0; i < 30; ++i) {
        const QString doc1 = LiteralOracle::randomDocument(random, 25);
        const QString doc2 = LiteralOracle::relatedDocument(random, doc1);
        QTest::addRow("random %d", i)
            << doc1 << doc2 << i % 3 << LiteralOracle::relatedDocument(random, doc1);
    }
}

void tst_StoreComparison::documentChangedWhileTheFirstDirectionLists()
{
    QFETCH(QString, doc1);
    QFETCH(QString, doc2);
    QFETCH(int, replaced);
    QFETCH(QString, replacement);
    QString results[2];
    for (const RichTextBox::Storage storage :
         {RichTextBox::Storage::Document, RichTextBox::Storage::Store}) {
        Form1 form;
        openDocuments(form, storage, doc1, doc2);
        RTB::setComparePacing({0, 1, {}});
        bool done = false;
        connect(form.RichTextBox3, &RichTextBox::contentsChange, this, [&] {
            if (done || replaced == 0 || form.RichTextBox3->textLength() == 0)
                return;
            done = true;
            (replaced == 1 ? form.RichTextBox1 : form.RichTextBox2)->setText(replacement);
        });
        form.PushButton1->click();
        QCOMPARE(form.RichTextBox2->holdsStore(), storage == RichTextBox::Storage::Store);
        const QString now1 = form.RichTextBox1->Text();
        const QString now2 = form.RichTextBox2->Text();
        QCOMPARE(now1, replaced == 1 && done ? replacement : doc1);
        QCOMPARE(now2, replaced == 2 && done ? replacement : doc2);
        // The second direction compares the documents as they are when it starts.
        QCOMPARE(form.RichTextBox4->Text(), LiteralOracle::run(now2, now1).differences);
        results[storage == RichTextBox::Storage::Store] = panesOf(form);
    }
    QCOMPARE(results[1], results[0]);
}

QTEST_MAIN(tst_StoreComparison)
#include "tst_store_comparison.moc"
