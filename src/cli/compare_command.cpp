#include "cli/compare_command.h"

#include "cli/command_line.h"
#include "cli/compare_report.h"
#include "cli/page_reader.h"
#include "cli/pair_loads.h"
#include "cli/standard_output.h"
#include "loading/page_to_text.h"
#include "loading/streamed_documents.h"
#include "platform/failure.h"
#include "platform/file_names.h"
#include "report/html_report.h"
#include "report/junit_report.h"
#include "rules/pattern_gave_up.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSaveFile>
#include <QThread>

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

// One run of the command: what it was asked, where its results and messages go, and the reports
// that it makes of them.
struct Run
{
    const Request &request;
    PageReader &reader;
    StandardOutput &output;
    Messages &messages;
    std::optional<Report::HtmlReport> htmlReport;
    std::optional<Report::JunitReport> junitReport;

    // False once standard output takes nothing more: the run has nothing left to do.
    bool write(const QByteArray &bytes)
    {
        messages.clearProgress();
        // A page's control characters would command a terminal; into a pipe or a file the text
        // goes as it is.
        static const bool terminal = ::isatty(STDOUT_FILENO) == 1;
        return output.write(terminal ? ForTerminal(bytes) : bytes);
    }

    // Whether the HTML report could not be made; it is told once, and the run is trouble.
    bool reportFailed = false;

    void record(const Report::PairOutcome &outcome, double seconds)
    {
        if (htmlReport) {
            try {
                htmlReport->add(outcome);
            } catch (const Failure &failure) {
                tellReportFailure(failure);
            }
        }
        if (junitReport)
            junitReport->add(outcome, seconds);
    }

    void tellReportFailure(const Failure &failure)
    {
        messages.trouble(QStringLiteral("The report \"%1\" could not be written: %2.")
                             .arg(VisibleName(request.reportFile), failure.description()));
        htmlReport.reset();
        reportFailed = true;
    }
};

// One sentence that names the document: "Document 2, "b.html", does not exist." A document
// without a number is the only one of its run.
QString documentTrouble(int number, const QString &name, const QString &reason)
{
    const QString document
        = number > 0 ? QStringLiteral("Document %1, ").arg(number) : QStringLiteral("Document ");
    return QStringLiteral("%1\"%2\", %3.").arg(document, VisibleName(name), reason);
}

// A pair that was refused or could not be compared: its output, its message and its place in the
// reports.
int tellTrouble(Run &run, const QString &name1, const QString &name2, const PairPlace &place,
                const QString &sentence, double seconds)
{
    if (place.number > 0)
        run.write(FormatTrouble(run.request.format, name1, name2, place, sentence));
    run.messages.trouble(sentence);
    run.record({place.number, place.line, name1, name2, std::nullopt, sentence}, seconds);
    return kTrouble;
}

// A sentence about a pair's trouble, led by the pair's place in the pairs file when it has one.
QString ofPair(const PairPlace &place, const QString &sentence)
{
    if (place.number <= 0)
        return sentence;
    return QStringLiteral("Pair %1 (line %2): %3")
        .arg(place.number)
        .arg(place.line)
        .arg(sentence.at(0).toLower() + sentence.mid(1));
}

// A pair whose loads have ended: its comparison or its trouble, written and recorded; its status.
int finishPair(Run &run, const QString &name1, const QString &name2, const PairPlace &place,
               LoadedPair &loaded)
{
    if (loaded.failedDocument > 0) {
        const QString &name = loaded.failedDocument == 1 ? name1 : name2;
        return tellTrouble(run, name1, name2, place,
                           ofPair(place, documentTrouble(loaded.failedDocument, name,
                                                         loaded.failure)),
                           loaded.seconds);
    }
    // A pattern that gave up on a line leaves the comparison unknown: the pair is trouble.
    std::optional<Comparison> comparison;
    try {
        comparison = Compare(name1, loaded.texts[0], name2, loaded.texts[1], run.reader.rules());
    } catch (const Rules::PatternGaveUp &gaveUp) {
        const QString &name = gaveUp.document() == 1 ? name1 : name2;
        return tellTrouble(
            run, name1, name2, place,
            ofPair(place, gaveUp.inDocument(gaveUp.document(), VisibleName(name)).description()),
            loaded.seconds);
    }
    Report::PairOutcome outcome {place.number,          place.line, name1, name2,
                                 std::move(comparison), QString()};
    // The texts live on in the comparison only.
    loaded.texts[0].clear();
    loaded.texts[1].clear();
    run.write(FormatComparison(run.request.format, *outcome.comparison, place,
                               run.request.nulTerminated ? '\0' : '\n'));
    run.record(outcome, loaded.seconds);
    return outcome.comparison->status();
}

// Compares one pair; the status, with its output written and its trouble told.
int comparePair(Run &run, const QString &name1, const QString &name2)
{
    PairToLoad pair;
    pair.names[0] = name1;
    pair.names[1] = name2;
    int status = kTrouble;
    LoadPairs(run.reader, {pair}, [&](std::size_t, LoadedPair &loaded) {
        status = finishPair(run, name1, name2, PairPlace(), loaded);
        return true;
    });
    return status;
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

    // The shard's pairs keep their numbers and lines in the whole file.
    std::vector<std::size_t> taken;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (run.request.shard.takes(int(i) + 1))
            taken.push_back(i);
    }
    if (taken.empty()) {
        run.messages.trouble(QStringLiteral("Shard %1/%2 takes none of the %3 pairs of %4.")
                                 .arg(run.request.shard.index)
                                 .arg(run.request.shard.count)
                                 .arg(entries.size())
                                 .arg(shownName));
        return 0;
    }

    std::vector<PairToLoad> loads(taken.size());
    std::vector<QString> refusals(taken.size());
    for (std::size_t k = 0; k < taken.size(); ++k) {
        const std::size_t i = taken[k];
        const PairsEntry &entry = entries[i];
        const PairPlace place {int(i) + 1, entry.line};
        const auto named = [&](int n) { return entry.names.value(n); };
        loads[k].names[0] = named(0);
        loads[k].names[1] = named(1);
        QString &reason = refusals[k];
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
        loads[k].load = reason.isEmpty();
    }

    int worst = 0;
    QElapsedTimer clock;
    clock.start();
    const int total = int(taken.size());
    LoadPairs(run.reader, loads, [&](std::size_t k, LoadedPair &loaded) {
        const std::size_t i = taken[k];
        const PairPlace place {int(i) + 1, entries[i].line};
        const QString &name1 = loads[k].names[0];
        const QString &name2 = loads[k].names[1];
        const int status = refusals[k].isEmpty()
            ? finishPair(run, name1, name2, place, loaded)
            : tellTrouble(run, name1, name2, place, refusals[k], 0.0);
        worst = std::max(worst, status);
        run.messages.progress(int(k) + 1, total, clock.elapsed());
        return run.output.state() == StandardOutput::State::Open;
    });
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
        run.messages.trouble(documentTrouble(0, name, failure.description()));
        return kTrouble;
    }
}

// How many pages load at once: as many as asked, or as the machine has processors; no more than
// the run has documents.
int pagesFor(const Request &request)
{
    const int jobs = request.jobs > 0 ? request.jobs : std::max(1, QThread::idealThreadCount());
    switch (request.action) {
    case Request::Action::Compare:
        return std::min(jobs, 2);
    case Request::Action::Pairs:
        return jobs;
    case Request::Action::PageText:
    case Request::Action::Window:
    case Request::Action::Exit:
        break;
    }
    return 1;
}

// The pairs' source as the reports name it, with the shard when asked: empty for a single
// comparison.
QString sourceOf(const Request &request, bool withShard)
{
    if (request.action != Request::Action::Pairs)
        return {};
    QString source = request.pairsFile == QLatin1String("-") ? QStringLiteral("standard input")
                                                             : request.pairsFile;
    if (withShard && !request.shard.isWhole())
        source += QStringLiteral(", shard %1/%2").arg(request.shard.index).arg(request.shard.count);
    return source;
}

QString reportTitle(const Request &request)
{
    if (request.action == Request::Action::Pairs)
        return QStringLiteral("Pairs of %1").arg(VisibleName(sourceOf(request, true)));
    return QStringLiteral("%1 and %2")
        .arg(VisibleName(request.documents.value(0)), VisibleName(request.documents.value(1)));
}

// Writes the HTML report whole or not at all, telling why not.
void writeHtmlReport(Run &run)
{
    QSaveFile file(run.request.reportFile);
    try {
        if (!file.open(QIODevice::WriteOnly))
            throw Failure(file.errorString());
        run.htmlReport->write(file);
        if (!file.commit())
            throw Failure(file.errorString());
    } catch (const Failure &failure) {
        run.tellReportFailure(failure);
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
    QElapsedTimer clock;
    clock.start();
    PageReader reader(std::chrono::seconds(request.timeoutSeconds),
                      std::chrono::seconds(request.maxTimeSeconds), rules, pagesFor(request));
    Run run {request, reader, output, messages, std::nullopt, std::nullopt, false};
    if (!request.reportFile.isEmpty())
        run.htmlReport.emplace(reportTitle(request), rules);
    // The test cases of every shard are named alike: the shards' reports together are the
    // whole's.
    if (request.format == Format::Junit)
        run.junitReport.emplace(sourceOf(request, false), rules, QDateTime::currentDateTime());
    int status = kTrouble;
    switch (request.action) {
    case Request::Action::PageText:
        status = pageText(run);
        break;
    case Request::Action::Compare:
        status = comparePair(run, request.documents.value(0), request.documents.value(1));
        break;
    case Request::Action::Pairs:
        status = comparePairs(run);
        break;
    case Request::Action::Window:
    case Request::Action::Exit:
        break;
    }
    if (run.junitReport && output.state() == StandardOutput::State::Open)
        run.write(run.junitReport->xml(double(clock.nsecsElapsed()) / 1e9));
    if (run.htmlReport)
        writeHtmlReport(run);
    if (run.reportFailed)
        status = kTrouble;
    return output.finish(status);
}

} // namespace Cli
