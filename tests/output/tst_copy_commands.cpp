/*
 * Calls the Copy handlers of Form1 on panes with known texts and reads the result back from the
 * clipboard. The tables choose the document, the display mode and the kind of storage; each test
 * builds its own form, fills the panes, selects the mode and creates a ScriptedDialogs before the
 * call, so that messages can be compared afterwards. A marker text put on the clipboard beforehand
 * tells a copy that was refused from one that was made. The last test feeds in text that looks
 * like markup and expects the same characters back.
 */
#include "app/form1.h"
#include "platform/rich_text_box.h"
#include "platform/runtime.h"
#include "testkit/scripted_dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

namespace {

using Handler = void (Form1::*)();

// PushButton8 copies document 1 and PushButton9 document 2. The pointer to member lets one test
// body serve both.
Handler copyHandler(int document)
{
    return document == 1 ? &Form1::PushButton8_Click : &Form1::PushButton9_Click;
}

// The characters that the HTML shows in red, as a rich-text editor pasting it would show them.
QString redText(const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    QString red;
    // Block ends belong to no fragment, so the walk adds no line break: a red line "two" gives
    // "two", not "two\n".
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            // A fragment without a foreground of its own has no colour to judge, so the property
            // is asked for first. Only pure red, #ff0000, counts; another shade is left out.
            if (format.hasProperty(QTextFormat::ForegroundBrush)
                && format.foreground().color() == QColor(Qt::red))
                red += it.fragment().text();
        }
    }
    return red;
}

const QString kMarker = QStringLiteral("clipboard before the copy");

} // namespace

class tst_CopyCommands : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void copiesVisiblePane_data();
    void copiesVisiblePane();
    void emptyPaneCopiesWithoutMessage_data();
    void emptyPaneCopiesWithoutMessage();
    void neitherPaneVisible_data();
    void neitherPaneVisible();
    void pageMarkupStaysText();
};

// Runs before each data row, not just once for a test function. The clipboard outlives the forms,
// so without this a row could pass on what the row before had copied.
void tst_CopyCommands::init() { QApplication::clipboard()->setText(kMarker); }

void tst_CopyCommands::copiesVisiblePane_data()
{
    QTest::addColumn<int>("document");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("plainText");
    QTest::addColumn<QString>("red");
    QTest::addColumn<int>("selectionLength");
    QTest::addColumn<bool>("store");

    // Document 1 leaves the caret at the start; document 2 leaves the whole text selected.
    QTest::newRow("1: mode 1 copies the document with its red lines")
        << 1 << 1 << "one\ntwo\nthree\n"
        << "two" << 0 << false;
    // The list pane is never coloured here, so no red is expected, although the same line is red
    // in the full text.
    QTest::newRow("1: mode 2 copies the list") << 1 << 2 << "two\n"
                                               << "" << 0 << false;
    // 14 is the whole text: 3 + 3 + 5 letters and three line ends of one character each. The list,
    // "two" and its line end, gives 4 in the same way.
    QTest::newRow("2: mode 1 copies the document with its red lines")
        << 2 << 1 << "one\ntwo\nthree\n"
        << "two" << 14 << false;
    QTest::newRow("2: mode 2 copies the list") << 2 << 2 << "two\n"
                                               << "" << 4 << false;
    // Panes that keep their texts in stores, as large documents do, copy the same.
    QTest::newRow("1: mode 1, store") << 1 << 1 << "one\ntwo\nthree\n"
                                      << "two" << 0 << true;
    QTest::newRow("1: mode 2, store") << 1 << 2 << "two\n"
                                      << "" << 0 << true;
    QTest::newRow("2: mode 1, store") << 2 << 1 << "one\ntwo\nthree\n"
                                      << "two" << 14 << true;
    QTest::newRow("2: mode 2, store") << 2 << 2 << "two\n"
                                      << "" << 4 << true;
}

void tst_CopyCommands::copiesVisiblePane()
{
    QFETCH(int, document);
    QFETCH(int, mode);
    QFETCH(QString, plainText);
    QFETCH(QString, red);
    QFETCH(int, selectionLength);
    QFETCH(bool, store);

    Form1 form;
    RichTextBox *fullText = form.fullTextPane(document);
    // The storage is switched before the texts are set, so that they go into the stores;
    // holdsStore() below confirms that the copied pane still has one.
    if (store) {
        fullText->setStorage(RichTextBox::Storage::Store);
        form.differencePane(document)->setStorage(RichTextBox::Storage::Store);
    }
    fullText->setText(QStringLiteral("one\rtwo\rthree\r"));
    // Start 4 and length 4: "one" and its CR take positions 0 to 3, so the range covers "two" and
    // its CR.
    fullText->colourRanges({{4, 4}}, Qt::red);
    form.differencePane(document)->setText(QStringLiteral("two\r"));
    form.setOptionValue(mode == 1 ? form.Option1 : form.Option2, true);
    ScriptedDialogs dialogs;
    (form.*copyHandler(document))();

    QCOMPARE(dialogs.messageTexts(), QStringList());
    // The clipboard keeps ownership of this object, so it is only read here and must not be
    // deleted.
    const QMimeData *copied = QApplication::clipboard()->mimeData();
    QVERIFY(copied);
    // Line ends reach the clipboard as Linux programs expect them.
    QCOMPARE(copied->text(), plainText);
    QVERIFY(copied->hasHtml());
    QCOMPARE(redText(copied->html()), red);
    RichTextBox *copiedPane = mode == 1 ? fullText : form.differencePane(document);
    QCOMPARE(copiedPane->holdsStore(), store);
    // The selection starts at 0 in both documents. With everything selected the cursor stands at
    // its end, so its position equals the length: 14 for document 2 in mode 1, and 0 for document
    // 1.
    QCOMPARE(copiedPane->SelStart(), 0);
    QCOMPARE(copiedPane->SelLength(), selectionLength);
    // A store keeps its own caret; Qt's cursor is that of the document.
    if (!store)
        QCOMPARE(copiedPane->textCursor().position(), selectionLength);
}

void tst_CopyCommands::emptyPaneCopiesWithoutMessage_data()
{
    QTest::addColumn<int>("document");
    QTest::addColumn<int>("mode");
    QTest::newRow("1: empty list") << 1 << 2;
    QTest::newRow("2: empty document") << 2 << 1;
}

// The panes stay as a new form has them, without text. Document 2 otherwise selects its whole text
// after a copy, so its row also shows that an empty pane gives a selection of length 0.
void tst_CopyCommands::emptyPaneCopiesWithoutMessage()
{
    QFETCH(int, document);
    QFETCH(int, mode);

    Form1 form;
    form.setOptionValue(mode == 1 ? form.Option1 : form.Option2, true);
    ScriptedDialogs dialogs;
    (form.*copyHandler(document))();

    QCOMPARE(dialogs.messageTexts(), QStringList());
    RichTextBox *pane = mode == 1 ? form.fullTextPane(document) : form.differencePane(document);
    QCOMPARE(pane->SelStart(), 0);
    QCOMPARE(pane->SelLength(), 0);
}

void tst_CopyCommands::neitherPaneVisible_data()
{
    QTest::addColumn<int>("document");
    QTest::newRow("document 1") << 1;
    QTest::newRow("document 2") << 2;
}

void tst_CopyCommands::neitherPaneVisible()
{
    QFETCH(int, document);

    Form1 form;
    form.fullTextPane(document)->setText(QStringLiteral("a\r"));
    // The pane has text, so hiding is the only reason left for the refusal. Both panes are hidden
    // because a single visible one would be a valid source.
    form.fullTextPane(document)->setVisible(false);
    form.differencePane(document)->setVisible(false);
    ScriptedDialogs dialogs;
    (form.*copyHandler(document))();

    QCOMPARE(dialogs.messageTexts(), QStringList {QStringLiteral("savertb problem")});
    QCOMPARE(dialogs.messages.first().style, MsgBoxStyle::OkOnly);
    QCOMPARE(dialogs.messages.first().title, Runtime::AppTitle());
    // The refusal has to come before anything is touched: the marker is still on the clipboard,
    // and no text has been selected.
    QCOMPARE(QApplication::clipboard()->text(), kMarker);
    QCOMPARE(form.fullTextPane(document)->SelLength(), 0);
}

void tst_CopyCommands::pageMarkupStaysText()
{
    // A page's text that looks like markup reaches every flavour of the copy as text: no reader
    // of the clipboard loads a file or a remote image, or lays out a huge table, because of it.
    const QString text = QStringLiteral("<img src=\"file:///etc/passwd\">\r<table width=99999>"
                                        "\r[see](http://127.0.0.1:9/x) ![i](file:///etc/hosts)\r");
    Form1 form;
    form.RichTextBox1->setText(text);
    form.setOptionValue(form.Option1, true);
    ScriptedDialogs dialogs;
    form.PushButton8_Click();

    const QMimeData *copied = QApplication::clipboard()->mimeData();
    QVERIFY(copied);
    // Qt's rich-text widgets can offer a Markdown flavour of a copy, in which the third line would
    // become a link and an image. Both functions are asked because a QMimeData subclass can
    // override formats() and hasFormat() separately.
    QVERIFY2(!copied->formats().contains(QStringLiteral("text/markdown")),
             qPrintable(copied->formats().join(QLatin1Char(' '))));
    QVERIFY(!copied->hasFormat(QStringLiteral("text/markdown")));
    QCOMPARE(copied->text(), QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    // A tag that had gone through unescaped would be parsed here and vanish from the plain text,
    // so getting all the characters back shows that the HTML escaped them.
    QTextDocument pasted;
    pasted.setHtml(copied->html());
    QCOMPARE(pasted.toPlainText(), QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')));
}

QTEST_MAIN(tst_CopyCommands)
#include "tst_copy_commands.moc"
