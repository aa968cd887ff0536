#include "cli/command_line.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

// What a desktop and a terminal read about the program: the desktop entry and the manual page.
class tst_DesktopEntry : public QObject
{
    Q_OBJECT

private slots:
    void entryValidatesAndTakesDocuments();
    void manualPageFormatsCleanlyAndNamesEveryOption();

private:
    static QString packagingFile(const char *name)
    {
        return QStringLiteral(VANTOREL_PROGRAM_DATA "/../packaging/") + QLatin1String(name);
    }
};

void tst_DesktopEntry::entryValidatesAndTakesDocuments()
{
    const QString entry = packagingFile("vantorel.desktop");
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    QVERIFY2(!validator.isEmpty(), "desktop-file-validate (package desktop-file-utils) is needed");
    QProcess validate;
    validate.start(validator, {entry});
    QVERIFY(validate.waitForFinished(30000));
    QCOMPARE(validate.exitCode(), 0);
    // It reports problems that are only hints with status 0 too.
    QCOMPARE(validate.readAll(), QByteArray());

    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QVERIFY(lines.contains("Exec=vantorel %U"));
    QByteArray mimeTypes;
    for (const QByteArray &line : lines) {
        if (line.startsWith("MimeType="))
            mimeTypes = line.mid(9);
    }
    const QList<QByteArray> types = mimeTypes.split(';');
    QVERIFY2(types.contains("text/html") && types.contains("application/xhtml+xml"),
             mimeTypes.constData());
}

void tst_DesktopEntry::manualPageFormatsCleanlyAndNamesEveryOption()
{
    const QString page = packagingFile("vantorel.1");
    QProcess groff;
    groff.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    groff.setProcessEnvironment(environment);
    groff.start(QStringLiteral("groff"), {QStringLiteral("-man"), QStringLiteral("-ww"),
                                          QStringLiteral("-Tutf8"), QStringLiteral("-P-cbou"), page});
    QVERIFY2(groff.waitForFinished(30000), "groff is needed to check the manual page");
    QCOMPARE(groff.exitCode(), 0);
    const QString text = QString::fromUtf8(groff.readAll());
    // groff's warnings come first, with the file's name.
    QVERIFY2(!text.contains(QLatin1String("warning")), qPrintable(text.left(400)));
    // Each option that the help gives is in the manual too.
    const QString help = Cli::CompareHelpText() + Cli::WindowHelpText();
    QRegularExpressionMatchIterator options
        = QRegularExpression(QStringLiteral("--[a-z-]+")).globalMatch(help);
    QVERIFY(options.hasNext());
    while (options.hasNext()) {
        const QString option = options.next().captured();
        QVERIFY2(text.contains(option), qPrintable(option));
    }
    for (const char *section : {"EXIT STATUS", "EXAMPLES", "--format", "json", "lines"})
        QVERIFY2(text.contains(QLatin1String(section)), section);
}

QTEST_GUILESS_MAIN(tst_DesktopEntry)
#include "tst_desktop_entry.moc"
