/*
 * Drives one main window with two ways of giving it documents: the command-line opener and
 * drag-and-drop events sent straight to its widgets. The pages come from a temporary folder and a
 * loopback server, and a single Form1 serves the whole run, so the old texts and display mode are
 * put back before each data row. Expected values are written with placeholders that are expanded
 * to the real folder and server. Opening is checked as soon as the call returns, while a drop is
 * waited for because its text arrives later.
 */
#include "app/document_drops.h"
#include "app/form1.h"
#include "cli/window_documents.h"
#include "compare/explanation_tips.h"
#include "platform/rich_text_box.h"
#include "platform/web_browser.h"
#include "testkit/form_fixture.h"
#include "testkit/loopback_server.h"
#include "testkit/pane_marks.h"
#include "testkit/scripted_dialogs.h"
#include "testkit/temp_folder.h"
#include "testkit/test_files.h"

#include <QDropEvent>
#include <QGroupBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <unistd.h>

// Lets the enum travel in a QVariant, which is how QTest stores a data column and fetches it
// again.
Q_DECLARE_METATYPE(NamedDocuments::Source::Kind)

// The window started with documents on its command line, and documents dropped onto it.
class tst_WindowDocuments : public QObject
{
    Q_OBJECT

public:
    // QTEST_MAIN calls this before it constructs the application object, so process-wide browser
    // setup belongs here and not in initTestCase(), which runs after that.
    static void initMain() { WebBrowser::prepareProcess(); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    // QTest runs this before each data row, not just once per test function.
    void init();
    void openedWithDocuments_data();
    void openedWithDocuments();
    void moreDocumentsFromADesktop();
    void droppedData_data();
    void droppedData();
    void dropLoadsIntoItsDocument_data();
    void dropLoadsIntoItsDocument();
    void otherDropsAreLeftAlone();

private:
    QString expand(QString text) const;

    QTemporaryDir m_files;
    TempFolderOverride m_temp;
    LoopbackServer m_server;
    std::unique_ptr<Form1> m_form;
};

namespace {

QByteArray page(const QByteArray &body)
{
    return "<!DOCTYPE html><html><head><meta charset='utf-8'></head><body>" + body
        + "</body></html>";
}

// A failing QVERIFY in here returns from this helper alone; the calling test carries on, though it
// is still recorded as failed. The events hold a pointer to `data`, so it must outlive both of
// them.
void dropOnto(QWidget *target, QMimeData &data)
{
    const QPointF middle(target->width() / 2.0, target->height() / 2.0);
    // The enter has to come first and be accepted: Qt hands a drop to the widget that took the
    // drag.
    QDragEnterEvent enter(middle.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());
}

} // namespace

void tst_WindowDocuments::initTestCase()
{
    QVERIFY(m_files.isValid() && m_temp.isValid());
    // The pages share Beta, while Alpha stands in one and Gamma in the others. A comparison
    // therefore has one differing line to list on each side.
    TestFiles::write(m_files.filePath(QStringLiteral("one.html")),
                     page("<p>Alpha</p><p>Beta</p>"));
    TestFiles::write(m_files.filePath(QStringLiteral("two words.html")), page("<p>Beta</p><p>Gamma</p>"));
    // The length is given because the bytes hold zeros: without it the array would end at the
    // first zero and be 4 bytes long, not 6.
    TestFiles::write(m_files.filePath(QStringLiteral("archive.bin")),
                     QByteArray("PK\x03\x04\0\0", 6));
    // The lone byte E9 is not valid UTF-8, so the name is put together as bytes rather than as a
    // QString path.
    TestFiles::writeAtBytes(QFile::encodeName(m_files.path()) + "/caf\xe9.html",
                            page("<p>Beta</p><p>Gamma</p>"));
    m_server.route("/two", LoopbackServer::page(page("<p>Beta</p><p>Gamma</p>")));
    m_form = std::make_unique<Form1>();
    m_form->show();
}

void tst_WindowDocuments::cleanupTestCase()
{
    // The window goes before its files do, and so before the folder member is destroyed.
    m_form.reset();
    // The temporary folder cannot remove what Qt cannot name.
    ::unlink((QFile::encodeName(m_files.path()) + "/caf\xe9.html").constData());
}

void tst_WindowDocuments::init()
{
    // Known old texts in all four panes ("old one", "old two", "diff one", "diff two", each with a
    // carriage return) let a test tell an untouched pane from a loaded or compared one.
    fillPanesWithOldTexts(*m_form);
    // Starting from the other mode makes a switch to Option1 visible; otherwise the mode check
    // would pass without any load having selected it.
    m_form->setOptionValue(m_form->Option2, true);
}

QString tst_WindowDocuments::expand(QString text) const
{
    // Neither replacement ends in a slash, so the templates supply it, as in "{dir}/one.html" and
    // "{server}/two".
    text.replace(QLatin1String("{dir}"), m_files.path());
    text.replace(QLatin1String("{server}"), m_server.url(""));
    return text;
}

void tst_WindowDocuments::openedWithDocuments_data()
{
    QTest::addColumn<QStringList>("documents");
    QTest::addColumn<QString>("text1");
    QTest::addColumn<QString>("text2");
    QTest::addColumn<QString>("differences1");
    QTest::addColumn<QString>("differences2");
    // Expected dialog texts, in order. An empty list also tells the test that nothing stopped the
    // load, so with two documents a comparison must have run.
    QTest::addColumn<QStringList>("messages");
    // True where at least one of the documents is a file, even if another one fails to load.
    QTest::addColumn<bool>("mode1");

    // A file's page text ends in the page text file's line end and the closing carriage return;
    // an address's has no closing carriage return.
    QTest::newRow("a file and an address, compared")
        << QStringList {"{dir}/one.html", "{server}/two"} << "Alpha\r\rBeta\r\r"
        << "Beta\r\rGamma\r" << "Alpha\r" << "Gamma\r" << QStringList() << true;
    QTest::newRow("a file:// address and a name with a blank")
        << QStringList {"file://{dir}/one.html", "{dir}/two words.html"} << "Alpha\r\rBeta\r\r"
        << "Beta\r\rGamma\r\r" << "Alpha\r" << "Gamma\r" << QStringList() << true;
    // Pane 2 and both difference panes keep their old texts, which shows that a single document
    // starts no comparison.
    QTest::newRow("one document: loaded, not compared")
        << QStringList {"{server}/two"} << "Beta\r\rGamma\r" << "old two\r"
        << "diff one\r" << "diff two\r" << QStringList() << false;
    // A byte that is not UTF-8 is carried in a QString as a lone low surrogate, 0xDC00 plus the
    // byte: 0xDC00 + 0xE9 = 0xDCE9.
    const QString notUtf8 = QStringLiteral("caf") + QChar(0xDCE9) + QStringLiteral(".html");
    // The null device gives an empty page, whose text is just the two closing carriage returns.
    // Its lines are all empty and the other document has empty lines too, so the second list stays
    // empty while Beta and Gamma are both listed in the first.
    QTest::newRow("a name that is not UTF-8, and the null device")
        << QStringList {"{dir}/" + notUtf8, "/dev/null"} << "Beta\r\rGamma\r\r" << "\r\r"
        << "Beta\rGamma\r" << "" << QStringList() << true;
    // The escape %E9 must lead to the same file as the surrogate spelling in the row above.
    QTest::newRow("a file:// address of a name that is not UTF-8")
        << QStringList {"file://{dir}/caf%E9.html", "{dir}/one.html"} << "Beta\r\rGamma\r\r"
        << "Alpha\r\rBeta\r\r" << "Gamma\r" << "Alpha\r" << QStringList() << true;
    // A document that did not load is not compared: the other one is not turned red.
    QTest::newRow("a missing file: the load procedure's message, and no comparison")
        << QStringList {"{dir}/missing.html", "{dir}/one.html"} << "old one\r"
        << "Alpha\r\rBeta\r\r"
        << "diff one\r"
        << "diff two\r" << QStringList {"File not found"} << true;
    // The first document still loads and replaces its old text; it is the failure of the second
    // that leaves the difference panes as they were.
    QTest::newRow("a binary file second: its message, and no comparison")
        << QStringList {"{dir}/one.html", "{dir}/archive.bin"} << "Alpha\r\rBeta\r\r"
        << "old two\r"
        << "diff one\r"
        << "diff two\r"
        << QStringList {"{dir}/archive.bin is not a text file: it holds binary data, so it holds "
                        "no "
                        "page to show"}
        << true;
}

// The expected lists also give the expected counts for the button's tip: each listed line ends in
// one carriage return, so "Beta\rGamma\r" counts as 2.
void tst_WindowDocuments::openedWithDocuments()
{
    QFETCH(QStringList, documents);
    QFETCH(QString, text1);
    QFETCH(QString, text2);
    QFETCH(QString, differences1);
    QFETCH(QString, differences2);
    QFETCH(QStringList, messages);
    QFETCH(bool, mode1);
    for (QString &document : documents)
        document = expand(document);
    for (QString &message : messages)
        message = expand(message);

    // Has to exist before the documents are opened, so that it receives the messages shown during
    // loading.
    ScriptedDialogs dialogs;
    // Returns with loading and comparison finished, so the panes are checked without waiting.
    Cli::OpenDocuments(*m_form, documents);
    QCOMPARE(m_form->RichTextBox1->Text(), text1);
    QCOMPARE(m_form->RichTextBox2->Text(), text2);
    QCOMPARE(m_form->RichTextBox3->Text(), differences1);
    QCOMPARE(m_form->RichTextBox4->Text(), differences2);
    QCOMPARE(dialogs.messageTexts(), messages);
    // A file selects display mode 1, as "Load HTML" does; an address leaves the mode as it was.
    QCOMPARE(m_form->Option1->isChecked(), mode1);
    QVERIFY(!m_form->Comparing);
    // Nothing red where no comparison ran.
    if (!messages.isEmpty()) {
        // The mask has a '^' for each red character, so a single one would betray a comparison.
        QVERIFY(!PaneMarks::redMask(*m_form->RichTextBox1).contains(QLatin1Char('^')));
        QVERIFY(!PaneMarks::redMask(*m_form->RichTextBox2).contains(QLatin1Char('^')));
    }
    // A run started here is explained as one started with the button.
    if (documents.size() == 2 && messages.isEmpty())
        QCOMPARE(m_form->PushButton1->toolTip(),
                 ExplanationTips::countsText(int(differences1.count(QLatin1Char('\r'))),
                                             int(differences2.count(QLatin1Char('\r')))));
}

void tst_WindowDocuments::moreDocumentsFromADesktop()
{
    ScriptedDialogs dialogs;
    // The second list holds the documents beyond the first two; the message counts both lists, 2 +
    // 2 = 4.
    Cli::OpenDocuments(*m_form, {expand("{dir}/one.html"), expand("file://{dir}/two%20words.html")},
                       {expand("file://{dir}/caf%E9.html"), QStringLiteral("line\nbreak.html")});
    QCOMPARE(dialogs.messageTexts(),
             QStringList {expand("The window compares two documents at a time, so it opened the "
                                 "first two of the 4 documents given. Not opened:\n"
                                 "{dir}/caf\\xE9.html\nline\\u000abreak.html")});
    // The first two are loaded and compared all the same.
    QCOMPARE(m_form->RichTextBox1->Text(), QStringLiteral("Alpha\r\rBeta\r\r"));
    QCOMPARE(m_form->RichTextBox2->Text(), QStringLiteral("Beta\r\rGamma\r\r"));
    QCOMPARE(m_form->RichTextBox3->Text(), QStringLiteral("Alpha\r"));
}

void tst_WindowDocuments::droppedData_data()
{
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("text");
    // Where this is false, the kind and location columns are mere fillers and are not compared.
    QTest::addColumn<bool>("taken");
    QTest::addColumn<NamedDocuments::Source::Kind>("kind");
    QTest::addColumn<QString>("location");

    using Kind = NamedDocuments::Source::Kind;
    // An empty list makes the test offer the row's text instead of addresses.
    const QList<QUrl> none;
    QTest::newRow("one file") << QList<QUrl> {QUrl::fromLocalFile("/tmp/a b.html")} << ""
                              << true << Kind::File << "/tmp/a b.html";
    QTest::newRow("a file whose name is not UTF-8")
        << QList<QUrl> {QUrl(QStringLiteral("file:///tmp/caf%E9.html"))} << "" << true << Kind::File
        << QStringLiteral("/tmp/caf") + QChar(0xDCE9) + QStringLiteral(".html");
    QTest::newRow("one web address") << QList<QUrl> {QUrl("https://example.org/x?y")} << ""
                                     << true << Kind::Address << "https://example.org/x?y";
    // Blanks and a line end around the address are trimmed away, so the location comes out bare.
    QTest::newRow("an address as text") << none << " http://example.org/ \n" << true
                                        << Kind::Address << "http://example.org/";
    QTest::newRow("two files") << QList<QUrl> {QUrl::fromLocalFile("/a"), QUrl::fromLocalFile("/b")}
                               << "" << false << Kind::File << "";
    QTest::newRow("another kind of address") << QList<QUrl> {QUrl("mailto:someone@example.org")}
                                             << "" << false << Kind::File << "";
    QTest::newRow("plain text") << none << "some words" << false << Kind::File << "";
    // The line break here is inside the text, so trimming does not remove it, and the drop is
    // refused although its first line is an address.
    QTest::newRow("text of several lines") << none << "http://example.org/\nmore" << false
                                           << Kind::File << "";
}

void tst_WindowDocuments::droppedData()
{
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, text);
    QFETCH(bool, taken);
    QFETCH(NamedDocuments::Source::Kind, kind);
    QFETCH(QString, location);
    QMimeData data;
    if (!urls.isEmpty())
        data.setUrls(urls);
    else
        data.setText(text);
    const std::optional<NamedDocuments::Source> source = DocumentDrops::DroppedDocument(data);
    QCOMPARE(source.has_value(), taken);
    // The comparison above has already returned on a mismatch, so `source` holds a value whenever
    // it is read here.
    if (taken) {
        QCOMPARE(source->kind, kind);
        QCOMPARE(source->location, location);
    }
}

void tst_WindowDocuments::dropLoadsIntoItsDocument_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("document");
    QTest::addColumn<QString>("dropped");
    QTest::addColumn<QString>("text");

    QTest::newRow("file onto frame 1") << "Frame1" << 1 << "{dir}/one.html" << "Alpha\r\rBeta\r\r";
    QTest::newRow("address onto document 2's list pane")
        << "RichTextBox4" << 2 << "{server}/two" << "Beta\r\rGamma\r";
    QTest::newRow("file onto document 2's text pane")
        << "RichTextBox2" << 2 << "{dir}/two words.html" << "Beta\r\rGamma\r\r";
}

void tst_WindowDocuments::dropLoadsIntoItsDocument()
{
    QFETCH(QString, target);
    QFETCH(int, document);
    QFETCH(QString, dropped);
    QFETCH(QString, text);
    QWidget *widget = m_form->findChild<QWidget *>(target);
    QVERIFY(widget);
    // A scroll area receives its drags through its viewport. sendEvent() does not look for the
    // child under the pointer, so the test has to pick that widget itself.
    if (auto *pane = qobject_cast<RichTextBox *>(widget))
        widget = pane->viewport();
    QMimeData data;
    const QString location = expand(dropped);
    // The expanded server address starts with "http" and a path in the folder does not, which
    // decides between a web address and a file address.
    data.setUrls({location.startsWith(QLatin1String("http")) ? QUrl(location)
                                                               : QUrl::fromLocalFile(location)});
    ScriptedDialogs dialogs;
    dropOnto(widget, data);
    // The drop event returns before the page is loaded, so the pane is polled for up to 60
    // seconds.
    QTRY_COMPARE_WITH_TIMEOUT(m_form->fullTextPane(document)->Text(), text, 60000);
    // 3 - document is the other document: 2 for 1, and 1 for 2. Its old text must survive the
    // drop.
    QCOMPARE(m_form->fullTextPane(3 - document)->Text(),
             document == 1 ? QStringLiteral("old two\r") : QStringLiteral("old one\r"));
    // The old list still stands, so a drop loads its document without starting a comparison.
    QCOMPARE(m_form->RichTextBox3->Text(), QStringLiteral("diff one\r"));
    QVERIFY(dialogs.messages.isEmpty());
}

void tst_WindowDocuments::otherDropsAreLeftAlone()
{
    QMimeData words;
    words.setText(QStringLiteral("some words"));
    // A drag event starts out not accepted, so it stays that way unless a handler takes it.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &words, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_form->Frame1, &enter);
    QVERIFY(!enter.isAccepted());
    // A pane still takes dropped text as it always has.
    QDragEnterEvent onPane(QPoint(5, 5), Qt::CopyAction, &words, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_form->RichTextBox1->viewport(), &onPane);
    QVERIFY(onPane.isAccepted());
}

// Builds the application and runs the private slots. The .moc include below is needed because the
// Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(tst_WindowDocuments)
#include "tst_window_documents.moc"
