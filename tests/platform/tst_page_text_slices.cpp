#include "app/form1.h"
#include "platform/page_scope.h"
#include "platform/web_browser.h"
#include "testkit/temp_folder.h"
#include "testkit/test_files.h"

#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

// A page's text longer than a slice comes from the engine in slices, and gives exactly the text
// that one string would: no character lost or doubled where two slices meet, not even the two
// halves of a character outside the Basic Multilingual Plane, with or without a scope.

namespace {

// Lines of letters and faces (each face two UTF-16 units) of over two slices, shifted so that
// the first slice would end between the two halves of a face.
QString longText()
{
    QString text;
    for (int i = 0; text.size() < 2 * WebBrowser::kTextSliceCharacters + 1000; ++i)
        text += QStringLiteral("line %1 of a log \U0001F600\n").arg(i);
    text += QStringLiteral("end");
    while (!text.at(WebBrowser::kTextSliceCharacters - 1).isHighSurrogate())
        text.prepend(QLatin1Char('x'));
    return text;
}

} // namespace

class tst_PageTextSlices : public QObject
{
    Q_OBJECT

public:
    static void initMain() { WebBrowser::prepareProcess(); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void slicesGiveTheWholeText_data();
    void slicesGiveTheWholeText();

private:
    QTemporaryDir m_pages;
    TempFolderOverride m_temp;
    std::unique_ptr<Form1> m_owner;
};

void tst_PageTextSlices::initTestCase()
{
    QVERIFY(m_pages.isValid() && m_temp.isValid());
    m_owner = std::make_unique<Form1>();
    m_owner->show();
}

void tst_PageTextSlices::cleanupTestCase() { m_owner.reset(); }

void tst_PageTextSlices::slicesGiveTheWholeText_data()
{
    QTest::addColumn<QStringList>("only");
    QTest::newRow("the whole body") << QStringList();
    QTest::newRow("within a scope") << QStringList {QStringLiteral("pre")};
}

void tst_PageTextSlices::slicesGiveTheWholeText()
{
    QFETCH(QStringList, only);
    const QString text = longText();
    QVERIFY(text.at(WebBrowser::kTextSliceCharacters - 1).isHighSurrogate());
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"));
    // A page of its own for each case: the engine takes the same address again as a reload.
    const QString path = m_pages.filePath(QStringLiteral("long-%1.htm").arg(only.size()));
    TestFiles::write(path,
                     "<!DOCTYPE html><html><head><meta charset='utf-8'></head><body><pre>"
                         + escaped.toUtf8() + "</pre></body></html>");

    WebBrowser &browser = *m_owner->WebBrowser1;
    browser.setTextScope({only, {}});
    browser.Navigate(QUrl::fromLocalFile(path).toString());
    QVERIFY(browser.WaitWhileLoading());
    const QString read = browser.DocumentBodyInnerText();
    browser.setTextScope({});

    QCOMPARE(read.size(), text.size());
    QVERIFY(read == text);
}

QTEST_MAIN(tst_PageTextSlices)
#include "tst_page_text_slices.moc"
