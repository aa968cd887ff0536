/*
 * Checks that FileNames carries any file name from bytes to QString and back without loss, even
 * when the bytes are not UTF-8. A byte that cannot be decoded is held as one lone low surrogate,
 * which valid UTF-8 never yields, so encode can tell it apart and restore it. The tables drive
 * decode, encode, readable and the file address conversions, and the last test applies the same
 * names to real files and folders.
 */
#include "platform/file_names.h"
#include "testkit/test_files.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// File names as the system holds them, bytes that are not UTF-8 included.
class tst_FileNames : public QObject
{
    Q_OBJECT

private slots:
    void bytesComeBackUnchanged_data();
    void bytesComeBackUnchanged();
    void addresses_data();
    void addresses();
    void aNameThatIsNotUtf8Opens();
};

namespace {

// Builds the expected name with one undecodable byte in it: the byte is added to 0xDC00, so 0xE9
// becomes U+DCE9. The text on either side is read as UTF-8.
QString kept(const char *before, char16_t byte, const char *after = "")
{
    return QString::fromUtf8(before) + QChar(char16_t(0xDC00 + byte)) + QString::fromUtf8(after);
}

} // namespace

void tst_FileNames::bytesComeBackUnchanged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("readable");

    QTest::newRow("ASCII") << QByteArray("a b.html") << "a b.html"
                           << "a b.html";
    QTest::newRow("UTF-8 of two, three and four bytes")
        << QByteArray("\xc3\xbc \xe6\x9d\xb1 \xf0\x9f\x98\x80") << QString::fromUtf8("ü 東 😀")
        << QString::fromUtf8("ü 東 😀");
    // 0xE9 would open a three-byte sequence, but a full stop follows, so that byte alone is kept
    // and the rest stays plain text.
    QTest::newRow("a Latin-1 byte")
        << QByteArray("caf\xe9.html") << kept("caf", 0xE9, ".html") << "caf\\xE9.html";
    QTest::newRow("a stray continuation byte")
        << QByteArray("a\x80") << kept("a", 0x80) << "a\\x80";
    // Decoded loosely, these two bytes would give 0x2F, a slash, and the name would gain a path
    // separator. Both are kept as single bytes.
    QTest::newRow("an overlong slash")
        << QByteArray("\xc0\xaf") << kept("", 0xC0) + QChar(char16_t(0xDCAF)) << "\\xC0\\xAF";
    // The three bytes would give U+D800, a surrogate, which UTF-8 does not allow, so each byte is
    // kept separately.
    QTest::newRow("an encoded surrogate")
        << QByteArray("\xed\xa0\x80")
        << kept("", 0xED) + QChar(char16_t(0xDCA0)) + QChar(char16_t(0xDC80)) << "\\xED\\xA0\\x80";
    // The four bytes would give U+110000, one past the last code point. The x after them is still
    // read normally.
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80x")
                                     << kept("", 0xF4) + QChar(char16_t(0xDC90))
            + QChar(char16_t(0xDC80)) + QChar(char16_t(0xDC80)) + QStringLiteral("x")
                                     << "\\xF4\\x90\\x80\\x80x";
    QTest::newRow("a sequence cut short")
        << QByteArray("\xe6\x9d") << kept("", 0xE6) + QChar(char16_t(0xDC9D)) << "\\xE6\\x9D";
    // Decoding picks up again right after a bad byte: 0xFF is kept, and the next two bytes still
    // form one letter.
    QTest::newRow("valid after invalid")
        << QByteArray("\xff\xc3\xbc") << kept("", 0xFF, "ü") << QString::fromUtf8("\\xFFü");
}

void tst_FileNames::bytesComeBackUnchanged()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QString, readable);
    QCOMPARE(FileNames::decode(bytes), name);
    QCOMPARE(FileNames::encode(name), bytes);
    QCOMPARE(FileNames::readable(name), readable);
    // As a file:// address and back.
    const QString path = QStringLiteral("/folder/") + name;
    QCOMPARE(FileNames::fromUrl(FileNames::toUrl(path)), path);
}

void tst_FileNames::addresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("path");

    QTest::newRow("plain") << "file:///tmp/a.html"
                           << "/tmp/a.html";
    QTest::newRow("percent-encoded UTF-8 and blanks")
        << "file:///tmp/%C3%BC%20b.html" << QString::fromUtf8("/tmp/ü b.html");
    QTest::newRow("percent-encoded byte that is not UTF-8")
        << "file:///tmp/caf%E9.html" << kept("/tmp/caf", 0xE9, ".html");
    QTest::newRow("a percent sign, a hash and a question mark") << "file:///tmp/100%25%23%3F.html"
                                                                << "/tmp/100%#?.html";
    // The host becomes the first part of a path that starts with two slashes.
    QTest::newRow("a host") << "file://server/share/a.html"
                            << "//server/share/a.html";
}

void tst_FileNames::addresses()
{
    QFETCH(QString, address);
    QFETCH(QString, path);
    QCOMPARE(FileNames::fromUrl(QUrl(address)), path);
}

void tst_FileNames::aNameThatIsNotUtf8Opens()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray bytes = QFile::encodeName(folder.path()) + "/caf\xe9.html";
    // The file is created from raw bytes, so the checks below do not depend on the conversion they
    // test.
    TestFiles::writeAtBytes(bytes, "page");
    const QString name = FileNames::decode(bytes);
    const std::optional<struct stat> info = FileNames::status(name);
    QVERIFY(info && S_ISREG(info->st_mode) && info->st_size == 4);
    // Qt's own conversion loses the byte.
    QVERIFY(!QFileInfo::exists(QString::fromLocal8Bit(bytes)));
    // Relative to the current folder, also when that folder's name is not UTF-8.
    const QByteArray inner = QFile::encodeName(folder.path()) + "/dossier\xe9";
    QCOMPARE(::mkdir(inner.constData(), 0700), 0);
    const QString before = QDir::currentPath();
    QCOMPARE(::chdir(inner.constData()), 0);
    // Must run while the current folder is the one with the odd name. The result has to equal the
    // file's own path, so the ".." is resolved and no trace of the inner folder remains.
    const QString absolute = FileNames::absolute(QStringLiteral("../caf") + QChar(char16_t(0xDCE9))
                                                 + QStringLiteral(".html"));
    // Go back before comparing, since a failed QCOMPARE leaves the function at once and would
    // strand the process in the inner folder.
    QCOMPARE(::chdir(QFile::encodeName(before).constData()), 0);
    QCOMPARE(FileNames::encode(absolute), bytes);
    ::unlink(bytes.constData());
    ::rmdir(inner.constData());
}

QTEST_GUILESS_MAIN(tst_FileNames)
#include "tst_file_names.moc"
