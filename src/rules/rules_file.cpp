/*
 * Turns a rules file into text with LF line ends and back again. Reading refuses a path by its
 * kind and size before opening it, then decodes the bytes strictly. The checked variant builds on
 * the plain read and adds a trial parse, so both fail through Failure with the path in native
 * form.
 */
#include "rules/rules_file.h"

#include "platform/failure.h"
#include "platform/text_file_output.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace Rules::RulesFile {

QString read(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    if (!info.exists())
        throw Failure(QStringLiteral("The rules file %1 does not exist").arg(shown));
    if (info.isDir())
        throw Failure(QStringLiteral("The rules file %1 is a folder").arg(shown));
    // Opening a pipe would wait for a writer, and a device may never end.
    if (!info.isFile())
        throw Failure(QStringLiteral("The rules file %1 is not a regular file").arg(shown));
    // Exactly 1048576 bytes still pass; 1048577 are refused before the file is opened.
    if (info.size() > kMaxBytes)
        throw Failure(QStringLiteral("The rules file %1 is too large (%2 bytes) to be a rules file")
                          .arg(shown)
                          .arg(info.size()));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(
            QStringLiteral("The rules file %1 cannot be read: %2").arg(shown, file.errorString()));
    const QByteArray bytes = file.read(kMaxBytes + 1);
    // A failed read also returns few or no bytes, so only the error state tells it from an empty
    // file.
    if (file.error() != QFileDevice::NoError)
        throw Failure(
            QStringLiteral("The rules file %1 cannot be read: %2").arg(shown, file.errorString()));
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    // A zero byte is valid UTF-8 and passes the decoder, so it is looked for separately.
    if (decoder.hasError() || bytes.contains('\0'))
        throw Failure(QStringLiteral("The rules file %1 is not UTF-8 text").arg(shown));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Pairs go first: replacing lone CRs first would turn "a\r\nb" into "a\n\nb" and shift every
    // later line number.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QString readChecked(const QString &path)
{
    QList<Problem> problems;
    const QString text = read(path);
    // Only the problems matter here; the parsed rule set is dropped.
    RuleSet::fromText(text, &problems);
    if (problems.isEmpty())
        return text;
    QStringList lines;
    for (const Problem &problem : problems)
        lines.append(problem.text());
    throw Failure(QStringLiteral("The rules file %1 has lines that are not rules:\n%2")
                      .arg(QDir::toNativeSeparators(path), lines.join(QLatin1Char('\n'))));
}

void write(const QString &path, const QString &text)
{
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Empty text stays an empty file, "a" becomes "a\n", and "a\n" is left alone.
    if (!lines.isEmpty() && !lines.endsWith(QLatin1Char('\n')))
        lines.append(QLatin1Char('\n'));
    TextFileOutput::WriteWholeFile(path, lines.toUtf8());
}

} // namespace Rules::RulesFile
