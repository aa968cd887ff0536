#include "cli/compare_command.h"

#include "cli/command_line.h"
#include "cli/compare_report.h"
#include "cli/page_reader.h"
#include "cli/standard_output.h"
#include "loading/page_to_text.h"
#include "loading/streamed_documents.h"
#include "platform/failure.h"
#include "platform/file_names.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Cli {

namespace {

// Standard error: one sentence for each trouble, and on a terminal a line of progress, cleared
// before anything else is written, so that nothing runs into it.
class Messages
{
public:
    Messages()
        : m_terminal(::isatty(STDERR_FILENO) == 1)
    { }

    void trouble(const QString &sentence)
    {
        clearProgress();
        writeError(QStringLiteral("vantorel: %1\n").arg(sentence).toUtf8());
    }

    void progress(int done, int total, qint64 elapsedMs)
    {
        if (!m_terminal)
            return;
        const QByteArray text = QStringLiteral("%1 of %2 pairs done, %3 s")
                                    .arg(done)
                                    .arg(total)
                                    .arg(double(elapsedMs) / 1000.0, 0, 'f', 1)
                                    .toUtf8();
        writeError('\r' + text);
        m_shownWidth = text.size();
    }

    // Takes the progress line off the terminal's line, so that the next text starts there.
    void clearProgress()
    {
        if (m_shownWidth == 0)
            return;
        writeError('\r' + QByteArray(m_shownWidth, ' ') + '\r');
        m_shownWidth = 0;
    }

    // Leaves the last progress line as it stands, on a line of its own.
    void endProgress()
    {
        if (m_shownWidth > 0)
            writeError("\n");
        m_shownWidth = 0;
    }

private:
    static void writeError(const QByteArray &bytes)
    {
        std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
        std::fflush(stderr);
    }

    bool m_terminal;
    qsizetype m_shownWidth = 0;
};

// One run of the command: what it was asked, and where its results and messages go.
struct Run
{
    const Request &request;
    PageReader &reader;
    StandardOutput &output;
    Messages &messages;

    // False once standard output takes nothing more: the run has nothing left to do.
    bool write(const QByteArray &bytes)
    {
        messages.clearProgress();
        // A page's control characters would command a terminal; into a pipe or a file the text
        // goes as it is.
        static const bool terminal = ::isatty(STDOUT_FILENO) == 1;
        return output.write(terminal ? ForTerminal(bytes) : bytes);
    }
};

// One sentence that names the document: "Document 2, "b.html", does not exist." A document
// without a number is the only one of its run.
QString documentTrouble(int number, const QString &name, const Failure &failure)
{
    const QString document
        = number > 0 ? QStringLiteral("Document %1, ").arg(number) : QStringLiteral("Document ");
    return QStringLiteral("%1\"%2\", %3.").arg(document, VisibleName(name), failure.description());
}

// Compares one pair; the status, with its output written and its trouble told.
int comparePair(Run &run, const QString &name1, const QString &name2, const PairPlace &place)
{
    QString texts[2];
    const QString names[2] = {name1, name2};
    for (int i = 0; i < 2; ++i) {
        try {
            texts[i] = run.reader.paneText(NamedDocuments::Classify(names[i]));
        } catch (const Failure &failure) {
            QString sentence = documentTrouble(i + 1, names[i], failure);
            if (place.number > 0)
                sentence = QStringLiteral("Pair %1 (line %2): %3")
                               .arg(place.number)
                               .arg(place.line)
                               .arg(sentence.at(0).toLower() + sentence.mid(1));
            if (place.number > 0)
                run.write(FormatTrouble(run.request.format, name1, name2, place, sentence));
            run.messages.trouble(sentence);
            return kTrouble;
        }
    }
    const Comparison comparison = Compare(name1, texts[0], name2, texts[1], run.reader.rules());
    run.write(FormatComparison(run.request.format, comparison, place,
                               run.request.nulTerminated ? '\0' : '\n'));
    return comparison.status();
}

// The whole pairs file, or nothing after telling why.
std::optional<QByteArray> readPairsFile(const QString &name, const QString &shownName,
                                        Messages &messages)
{
    const std::optional<struct stat> info
        = name == QLatin1String("-") ? std::nullopt : FileNames::status(name);
    if (info && S_ISDIR(info->st_mode)) {
        messages.trouble(QStringLiteral("The pairs file %1 is a folder.").arg(shownName));
        return std::nullopt;
    }
    const bool standardInput = name == QLatin1String("-");
    const int descriptor = standardInput
        ? STDIN_FILENO
        : ::open(FileNames::encode(name).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    try {
        if (descriptor < 0)
            throw Failure(QStringLiteral("cannot be read: %1").arg(qt_error_string(errno)));
        QByteArray bytes = StreamedDocuments::ReadWhole(descriptor);
        if (!standardInput)
            ::close(descriptor);
        return bytes;
    } catch (const Failure &failure) {
        if (descriptor >= 0 && !standardInput)
            ::close(descriptor);
        messages.trouble(QStringLiteral("The pairs file \"%1\" %2.")
                             .arg(VisibleName(name), failure.description()));
        return std::nullopt;
    }
}

// A line of the pairs file: its number and the names that its tabs separate.
struct PairsEntry
{
    int line;
    QStringList names;
};

// The lines that name pairs: empty lines and lines that start with '#' are skipped. A name keeps
// every byte that is not UTF-8.
std::vector<PairsEntry> pairsEntries(const QByteArray &bytes)
{
    std::vector<PairsEntry> entries;
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        QStringList names;
        for (const QByteArray &name : line.split('\t'))
            names.append(FileNames::decode(name));
        entries.push_back({int(i) + 1, names});
    }
    return entries;
}

int comparePairs(Run &run)
{
    const QString &pairsFile = run.request.pairsFile;
    const bool pairsOnStandardInput = pairsFile == QLatin1String("-");
    const QString shownName = pairsOnStandardInput
        ? QStringLiteral("standard input")
        : QStringLiteral("\"%1\"").arg(VisibleName(pairsFile));
    const std::optional<QByteArray> bytes = readPairsFile(pairsFile, shownName, run.messages);
    if (!bytes)
        return kTrouble;
    const std::vector<PairsEntry> entries = pairsEntries(*bytes);
    if (entries.empty()) {
        run.messages.trouble(QStringLiteral("The pairs file %1 holds no pairs.").arg(shownName));
        return kTrouble;
    }

    int worst = 0;
    QElapsedTimer clock;
    clock.start();
    const int total = int(entries.size());
    for (int i = 0; i < total && run.output.state() == StandardOutput::State::Open; ++i) {
        const PairsEntry &entry = entries[std::size_t(i)];
        const PairPlace place {i + 1, entry.line};
        int status = kTrouble;
        const auto named = [&](int n) { return entry.names.value(n); };
        QString reason;
        if (entry.names.size() != 2 || named(0).isEmpty() || named(1).isEmpty())
            reason = (entry.names.size() < 2
                          ? QStringLiteral("Pair %1 (line %2 of %3) has no tab between two "
                                           "documents.")
                          : QStringLiteral("Pair %1 (line %2 of %3) must name two documents "
                                           "separated by one tab."))
                         .arg(place.number)
                         .arg(place.line)
                         .arg(shownName);
        else if (pairsOnStandardInput
                 && (StreamedDocuments::IsStandardInput(named(0))
                     || StreamedDocuments::IsStandardInput(named(1))))
            reason = QStringLiteral("Pair %1 (line %2 of %3) names standard input, which holds "
                                    "the pairs.")
                         .arg(place.number)
                         .arg(place.line)
                         .arg(shownName);
        if (reason.isEmpty()) {
            status = comparePair(run, named(0), named(1), place);
        } else {
            run.write(FormatTrouble(run.request.format, named(0), named(1), place, reason));
            run.messages.trouble(reason);
        }
        worst = std::max(worst, status);
        run.messages.progress(i + 1, total, clock.elapsed());
    }
    run.messages.endProgress();
    return worst;
}

int pageText(Run &run)
{
    const QString name = run.request.documents.value(0);
    try {
        run.write(HTML::PageTextFileBytes(run.reader.pageText(NamedDocuments::Classify(name))));
        return 0;
    } catch (const Failure &failure) {
        run.messages.trouble(documentTrouble(0, name, failure));
        return kTrouble;
    }
}

} // namespace

int RunCompare(const Request &request)
{
    StandardOutput output;
    Messages messages;
    Rules::RuleSet rules;
    try {
        rules = Rules::RuleSet::fromText(rulesText(request.rules), nullptr);
    } catch (const Failure &failure) {
        const QString &reason = failure.description();
        messages.trouble(reason.endsWith(QLatin1Char('.')) ? reason : reason + QLatin1Char('.'));
        return output.finish(kTrouble);
    }
    PageReader reader(std::chrono::seconds(request.timeoutSeconds),
                      std::chrono::seconds(request.maxTimeSeconds), rules);
    Run run {request, reader, output, messages};
    int status = kTrouble;
    switch (request.action) {
    case Request::Action::PageText:
        status = pageText(run);
        break;
    case Request::Action::Compare:
        status
            = comparePair(run, request.documents.value(0), request.documents.value(1), PairPlace());
        break;
    case Request::Action::Pairs:
        status = comparePairs(run);
        break;
    case Request::Action::Window:
    case Request::Action::Exit:
        break;
    }
    return output.finish(status);
}

} // namespace Cli
