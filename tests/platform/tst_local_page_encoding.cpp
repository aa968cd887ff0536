#include "platform/local_pages.h"
#include "platform/web_browser.h"
#include "testkit/loopback_server.h"
#include "testkit/test_files.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

QByteArray encoded(const char *encoding, const QString &text)
{
    QStringEncoder encoder(encoding);
    if (!encoder.isValid())
        QTest::qFail("no encoder for the fixture's encoding", __FILE__, __LINE__);
    return encoder.encode(text);
}

// Long enough for the engine's detector to tell the legacy encodings apart.
QString russian()
{
    return QStringLiteral("Чай в России пьют часто и помногу, обычно из большого самовара, с "
                          "вареньем или с лимоном. Зимой после прогулки по снегу нет ничего "
                          "лучше горячего чёрного чая с мёдом и пирогом.");
}

QString japanese()
{
    return QStringLiteral("日本では緑茶が毎日の生活に欠かせない飲み物です。京都の宇治は昔から有名な"
                          "茶の産地で、抹茶や玉露が作られています。");
}

QString french()
{
    return QStringLiteral("Le café au lait est une boisson à base de café et de lait chaud, très "
                          "appréciée au petit-déjeuner. À Noël, les enfants préfèrent le chocolat "
                          "chaud ; les grands-parents gardent leur café crème.");
}

QByteArray pre(const QByteArray &text) { return "<pre>" + text + "</pre>"; }

} // namespace

class tst_LocalPageEncoding : public QObject
{
    Q_OBJECT

public:
    static void initMain() { WebBrowser::prepareProcess(); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void looksLikeUtf8_data();
    void looksLikeUtf8();
    void localFileReadsAsFromItsFileAddress_data();
    void localFileReadsAsFromItsFileAddress();
    void webPageKeepsTheWebDefault();

private:
    QString read(const QString &address);

    QTemporaryDir m_folder;
    std::unique_ptr<QWidget> m_window;
    WebBrowser *m_browser = nullptr;
    std::unique_ptr<LoopbackServer> m_server;
};

void tst_LocalPageEncoding::initTestCase()
{
    QVERIFY(m_folder.isValid());
    m_server = std::make_unique<LoopbackServer>();
    m_window = std::make_unique<QWidget>();
    m_browser = new WebBrowser(m_window.get());
    m_browser->resize(177, 77);
    m_window->show();
}

void tst_LocalPageEncoding::cleanupTestCase()
{
    m_window.reset();
    m_server.reset();
}

QString tst_LocalPageEncoding::read(const QString &address)
{
    m_browser->Navigate(address);
    if (!m_browser->WaitWhileLoading())
        return QStringLiteral("[not complete]");
    return m_browser->DocumentBodyInnerText();
}

void tst_LocalPageEncoding::looksLikeUtf8_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("expected");
    QTest::newRow("ASCII only") << QByteArray("<p>Tea and coffee</p>") << false;
    QTest::newRow("UTF-8") << pre("Caf\xc3\xa9 au lait") << true;
    QTest::newRow("UTF-8 with a stray Latin-1 byte")
        << QByteArray("d\xc3\xa9j\xc3\xa0 vu, petit-d\xe9jeuner, na\xc3\xafve") << true;
    QTest::newRow("windows-1252") << encoded("windows-1252", french()) << false;
    QTest::newRow("Shift_JIS") << encoded("Shift_JIS", japanese()) << false;
    QTest::newRow("GBK") << encoded("GBK",
                                    QStringLiteral("中国是茶的故乡，饮茶的历史已经有几千年了。"))
                         << false;
    QTest::newRow("a sequence cut off at the end") << QByteArray("Caf\xc3\xa9 caf\xc3") << true;
    QTest::newRow("only a cut-off sequence") << QByteArray("Caf\xc3") << false;
}

void tst_LocalPageEncoding::looksLikeUtf8()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, expected);
    QCOMPARE(LocalPages::looksLikeUtf8(head), expected);
}

void tst_LocalPageEncoding::localFileReadsAsFromItsFileAddress_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    const QByteArray cafe = "Caf\xc3\xa9 au lait";
    QTest::newRow("UTF-8 without a declaration")
        << QStringLiteral("plain.html") << pre(cafe) << QStringLiteral("Café au lait");
    QTest::newRow("UTF-8 with a byte-order mark")
        << QStringLiteral("bom.html") << "\xef\xbb\xbf" + pre(cafe)
        << QStringLiteral("Café au lait");
    QTest::newRow("meta charset wins over UTF-8 bytes")
        << QStringLiteral("meta.html") << "<meta charset=windows-1252>" + pre(cafe)
        << QStringLiteral("CafÃ© au lait");
    QTest::newRow("http-equiv charset wins over UTF-8 bytes")
        << QStringLiteral("equiv.html")
        << "<meta http-equiv=Content-Type content='text/html; charset=windows-1251'>" + pre(cafe)
        << QStringLiteral("CafГ© au lait");
    QTest::newRow("XML declaration wins over UTF-8 bytes")
        << QStringLiteral("xml.html")
        << "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<html><body>" + pre(cafe)
            + "</body></html>"
        << QStringLiteral("CafÃ© au lait");
    // Read as UTF-8, the stray bytes each a replacement character, as from the file address. (In a
    // much shorter text the detector takes such bytes for a legacy encoding, under either
    // address, though not for the same one.)
    QString strayRead = french();
    strayRead.replace(QStringLiteral("petit-déjeuner"), QStringLiteral("petit-d\uFFFDjeuner"));
    strayRead.replace(QStringLiteral("crème"), QStringLiteral("cr\uFFFDme"));
    QTest::newRow("UTF-8 with two stray Latin-1 bytes")
        << QStringLiteral("stray.html")
        << pre(french()
                   .toUtf8()
                   .replace("petit-d\xc3\xa9jeuner", "petit-d\xe9jeuner")
                   .replace("cr\xc3\xa8me", "cr\xe8me"))
        << strayRead;
    // The detector decides on the first piece of a document, ASCII alone here. From its file
    // address a browser's first piece is 256 KiB: UTF-8 found within it is taken, later is not.
    const QByteArray filler = QByteArray(99, 'a').append('\n').repeated(1000);
    const QString fillerText = QString::fromLatin1(filler);
    QTest::newRow("UTF-8 after 100 KB of ASCII")
        << QStringLiteral("late.html") << pre(filler + cafe) << fillerText + "Café au lait";
    QTest::newRow("UTF-8 after 100 KB of ASCII, meta charset wins")
        << QStringLiteral("late-meta.html") << "<meta charset=windows-1252>" + pre(filler + cafe)
        << fillerText + "CafÃ© au lait";
    QTest::newRow("UTF-8 after 100 KB of ASCII, XML declaration wins")
        << QStringLiteral("late-xml.html")
        << "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<html><body>" + pre(filler + cafe)
            + "</body></html>"
        << fillerText + "CafÃ© au lait";
    QTest::newRow("UTF-8 after 300 KB of ASCII")
        << QStringLiteral("later.html") << pre(filler.repeated(3) + cafe)
        << fillerText.repeated(3) + "CafÃ© au lait";
    QTest::newRow("windows-1251 without a declaration")
        << QStringLiteral("russian.html") << pre(encoded("windows-1251", russian())) << russian();
    QTest::newRow("Shift_JIS without a declaration")
        << QStringLiteral("japanese.html") << pre(encoded("Shift_JIS", japanese())) << japanese();
    QTest::newRow("windows-1252 without a declaration")
        << QStringLiteral("french.html") << pre(encoded("windows-1252", french())) << french();
    QTest::newRow("UTF-8 text file")
        << QStringLiteral("notes.txt") << french().toUtf8() << french();
    QTest::newRow("windows-1251 text file")
        << QStringLiteral("notes-ru.txt") << encoded("windows-1251", russian()) << russian();
}

void tst_LocalPageEncoding::localFileReadsAsFromItsFileAddress()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    const QString path = m_folder.filePath(name);
    TestFiles::write(path, bytes);
    QCOMPARE(read(path), expected);
}

void tst_LocalPageEncoding::webPageKeepsTheWebDefault()
{
    // A browser takes no UTF-8 from its detector for a web page that declares no encoding: the
    // page reads in the default encoding, also right after a local UTF-8 file.
    const QByteArray body = pre("Caf\xc3\xa9 au lait");
    const QString local = m_folder.filePath(QStringLiteral("before-the-web.html"));
    TestFiles::write(local, body);
    QCOMPARE(read(local), QStringLiteral("Café au lait"));
    LoopbackServer::Answer answer = LoopbackServer::page(body);
    answer.contentType = "text/html";
    m_server->route("/undeclared.html", answer);
    QCOMPARE(read(m_server->url("/undeclared.html")), QStringLiteral("CafÃ© au lait"));
    QCOMPARE(read(local), QStringLiteral("Café au lait"));
}

QTEST_MAIN(tst_LocalPageEncoding)
#include "tst_local_page_encoding.moc"
