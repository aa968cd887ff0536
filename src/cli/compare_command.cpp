#include "cli/compare_command.h"

#include "cli/command_line.h"
#include "cli/compare_report.h"
#include "cli/page_reader.h"
#include "loading/page_to_text.h"
#include "platform/failure.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <optional>

#include <unistd.h>

namespace Cli {

namespace {

void writeOut(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
}

// Standard error: one sentence for each trouble, and on a terminal a line of progress that the
// sentences do not run into.
class Messages
{
public:
    Messages()
        : m_terminal(::isatty(STDERR_FILENO) == 1)
    { }

    void trouble(const QString &sentence)
    {
        endProgress();
        const QByteArray line = QStringLiteral("vantorel: %1\n").arg(sentence).toUtf8();
        std::fflush(stdout);
        std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
    }

    void progress(int done, int total, qint64 elapsedMs)
    {
        if (!m_terminal)
            return;
        const QByteArray line = QStringLiteral("\r%1 of %2 pairs done, %3 s")
                                    .arg(done)
                                    .arg(total)
                                    .arg(double(elapsedMs) / 1000.0, 0, 'f', 1)
                                    .toUtf8();
        std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
        std::fflush(stderr);
        m_showing = true;
    }

    void endProgress()
    {
        if (m_showing)
            std::fputc('\n', stderr);
        m_showing = false;
    }

private:
    bool m_terminal;
    bool m_showing = false;
};

// One sentence that names the document: "Document 2, "b.html", does not exist." A document
// without a number is the only one of its run.
QString documentTrouble(int number, const QString &name, const Failure &failure)
{
    const QString document
        = number > 0 ? QStringLiteral("Document %1, ").arg(number) : QStringLiteral("Document ");
    return QStringLiteral("%1\"%2\", %3.").arg(document, name, failure.description());
}

// Compares one pair; the status, with its output written and its trouble told.
int comparePair(PageReader &reader, const Request &request, const QString &name1,
                const QString &name2, const PairPlace &place, Messages &messages)
{
    QString texts[2];
    const QString names[2] = {name1, name2};
    for (int i = 0; i < 2; ++i) {
        try {
            texts[i] = reader.paneText(NamedDocuments::Classify(names[i]));
        } catch (const Failure &failure) {
            QString sentence = documentTrouble(i + 1, names[i], failure);
            if (place.number > 0)
                sentence = QStringLiteral("Pair %1 (line %2): %3")
                               .arg(place.number)
                               .arg(place.line)
                               .arg(sentence.at(0).toLower() + sentence.mid(1));
            if (place.number > 0)
                writeOut(FormatTrouble(request.format, name1, name2, place, sentence));
            messages.trouble(sentence);
            return kTrouble;
        }
    }
    const Comparison comparison = Compare(name1, texts[0], name2, texts[1]);
    writeOut(FormatComparison(request.format, comparison, place));
    return comparison.status();
}

std::optional<QByteArray> readPairsFile(const QString &name, Messages &messages)
{
    QFile file;
    const bool standardInput = name == QLatin1String("-");
    const bool opened = standardInput ? file.open(stdin, QIODevice::ReadOnly)
                                      : (file.setFileName(name), file.open(QIODevice::ReadOnly));
    if (!opened) {
        messages.trouble(QStringLiteral("The pairs file \"%1\" cannot be read: %2.")
                             .arg(name, file.errorString()));
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        messages.trouble(QStringLiteral("The pairs file \"%1\" cannot be read: %2.")
                             .arg(name, file.errorString()));
        return std::nullopt;
    }
    return bytes;
}

int comparePairs(PageReader &reader, const Request &request, Messages &messages)
{
    const QString shownName = request.pairsFile == QLatin1String("-")
        ? QStringLiteral("standard input")
        : QStringLiteral("\"%1\"").arg(request.pairsFile);
    if (QFileInfo(request.pairsFile).isDir()) {
        messages.trouble(QStringLiteral("The pairs file %1 is a folder.").arg(shownName));
        return kTrouble;
    }
    const std::optional<QByteArray> bytes = readPairsFile(request.pairsFile, messages);
    if (!bytes)
        return kTrouble;
    struct Entry
    {
        int line;
        QStringList names;
    };
    std::vector<Entry> entries;
    const QStringList lines = QString::fromUtf8(*bytes).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.isEmpty())
            entries.push_back({int(i) + 1, line.split(QLatin1Char('\t'))});
    }
    if (entries.empty()) {
        messages.trouble(QStringLiteral("The pairs file %1 holds no pairs.").arg(shownName));
        return kTrouble;
    }

    int worst = 0;
    QElapsedTimer clock;
    clock.start();
    const int total = int(entries.size());
    for (int i = 0; i < total; ++i) {
        const Entry &entry = entries[std::size_t(i)];
        const PairPlace place {i + 1, entry.line};
        int status = kTrouble;
        if (entry.names.size() != 2 || entry.names.at(0).isEmpty() || entry.names.at(1).isEmpty()) {
            const QString sentence
                = entry.names.size() < 2
                ? QStringLiteral("Pair %1 (line %2 of %3) has no tab between two documents.")
                : QStringLiteral("Pair %1 (line %2 of %3) must name two documents separated by "
                                 "one tab.");
            const QString reason = sentence.arg(place.number).arg(place.line).arg(shownName);
            writeOut(FormatTrouble(request.format, entry.names.value(0), entry.names.value(1),
                                   place, reason));
            messages.trouble(reason);
        } else {
            status = comparePair(reader, request, entry.names.at(0), entry.names.at(1), place,
                                 messages);
        }
        worst = std::max(worst, status);
        messages.progress(i + 1, total, clock.elapsed());
    }
    messages.endProgress();
    return worst;
}

} // namespace

int RunCompare(const Request &request)
{
    Messages messages;
    PageReader reader(std::chrono::seconds(request.timeoutSeconds));
    int status = kTrouble;
    switch (request.action) {
    case Request::Action::PageText: {
        const QString name = request.documents.value(0);
        try {
            writeOut(HTML::PageTextFileBytes(reader.pageText(NamedDocuments::Classify(name))));
            status = 0;
        } catch (const Failure &failure) {
            messages.trouble(documentTrouble(0, name, failure));
        }
        break;
    }
    case Request::Action::Compare:
        status = comparePair(reader, request, request.documents.value(0),
                             request.documents.value(1), PairPlace(), messages);
        break;
    case Request::Action::Pairs:
        status = comparePairs(reader, request, messages);
        break;
    case Request::Action::Window:
    case Request::Action::Exit:
        break;
    }
    std::fflush(stdout);
    return status;
}

} // namespace Cli
