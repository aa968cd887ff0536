/*
 * Turns comparison results into one self-contained HTML page. add() renders each outcome as a
 * section straight into a temporary file, through a buffer that is emptied in chunks, and keeps
 * only a small summary in memory. write() then builds the head and, where wanted, the table from
 * the summaries, and copies the sections after them. The parts are tied together by ids: table
 * rows link to sections, and entries in the missing-lines lists link to lines of the full text.
 * Names, lines and messages are escaped where they enter the markup, and values that may hold a
 * percent sign go in last or in a single arg() pass.
 */
#include "report/html_report.h"

#include "compare/run_explanations.h"
#include "report/visible_text.h"
#include "rules/line_filter.h"

#include "platform/download_folders.h"
#include "platform/failure.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QHash>
#include <QTemporaryFile>

#include <functional>
#include <memory>

namespace Report {

namespace {

// The window's colours: red (255) for what is missing, and the grey of ignored lines.
constexpr const char *kStyleSheet = R"css(
:root { color-scheme: light; }
body { margin: 0 auto; max-width: 110rem; padding: 0.75rem; color: #111; background: #fff;
  font: 1rem/1.4 system-ui, -apple-system, "Segoe UI", "Liberation Sans", sans-serif; }
h1 { font-size: 1.35rem; margin: 0.4rem 0; }
h2 { font-size: 1.15rem; margin: 0.4rem 0; overflow-wrap: anywhere; }
h3 { font-size: 1rem; margin: 0.8rem 0 0.3rem; overflow-wrap: anywhere; }
p, ul { margin: 0.3rem 0; }
.name { font-family: ui-monospace, "DejaVu Sans Mono", "Liberation Mono", monospace;
  overflow-wrap: anywhere; }
.scroll { overflow-x: auto; }
table { border-collapse: collapse; min-width: 100%; }
th, td { border-bottom: 1px solid #ddd; padding: 0.3rem 0.5rem; text-align: left;
  vertical-align: top; }
td.count { text-align: right; font-variant-numeric: tabular-nums; }
@media (max-width: 40rem) { th, td { padding: 0.25rem; font-size: 0.85rem; } }
.status { display: inline-block; font-weight: bold; padding: 0 0.4em; border-radius: 0.3em;
  white-space: nowrap; }
.same { background: #e3f3e6; color: #0b5e23; }
.differ { background: #fde4e4; color: #a00000; }
.trouble { background: #fff0c2; color: #6b4e00; }
section { border-top: 2px solid #bbb; margin-top: 1.5rem; padding-top: 0.5rem; }
.columns { display: grid; grid-template-columns: minmax(0, 1fr); gap: 0 1rem; }
@media (min-width: 60rem) { .columns { grid-template-columns: minmax(0, 1fr) minmax(0, 1fr); } }
ol.text, ol.list { margin: 0; padding: 0.2rem 0 0.2rem 4.2em; border: 1px solid #ccc;
  font: 0.85rem/1.35 ui-monospace, "DejaVu Sans Mono", "Liberation Mono", monospace; }
ol.text li, ol.list li { white-space: pre-wrap; overflow-wrap: anywhere; min-height: 1.35em;
  padding-left: 0.4em; }
li::marker { color: #777; font-size: 0.8em; }
.r, ol.list li { color: #f00; }
li.m { box-shadow: inset 3px 0 #f00; }
li.i { color: #767676; }
ol.list a { color: inherit; text-decoration: none; }
.name, code { unicode-bidi: isolate; }
.ctl { font-size: 0.75rem; color: #444; border: 1px solid #999; border-radius: 2px;
  padding: 0 1px; unicode-bidi: isolate; direction: ltr; }
li[title] { cursor: help; }
li[title]:focus { outline: 2px solid #06c; outline-offset: -2px; }
li[title]:focus::after { content: attr(title); display: block; margin: 0.2rem 0.2rem 0.4rem 0;
  padding: 0.3rem 0.5rem; border: 1px solid #999; background: #ffffe0; color: #111;
  font: 0.85rem/1.35 system-ui, -apple-system, "Segoe UI", "Liberation Sans", sans-serif; }
.empty { color: #666; font-style: italic; }
)css";

// Only a count of exactly 1 takes the singular: 1 gives "1 line", 0 gives "0 lines".
QString plural(int count, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

// Status 0 means equal and 1 different; add() uses 2 for an outcome without a comparison. The
// words are class names in the style sheet.
QString statusClass(int status)
{
    return status == 0 ? QStringLiteral("same")
        : status == 1  ? QStringLiteral("differ")
                       : QStringLiteral("trouble");
}

QString statusText(int status)
{
    return status == 0 ? QStringLiteral("Same lines")
        : status == 1  ? QStringLiteral("Lines differ")
                       : QStringLiteral("Not compared");
}

// Gives plain text, which the table in write() escapes. nameSpan() gives finished markup instead,
// and the two must not be mixed up.
QString namesOf(const QString &name1, const QString &name2)
{
    return name2.isEmpty()
        ? VisibleName(name1)
        : QStringLiteral("%1 and %2").arg(VisibleName(name1), VisibleName(name2));
}

QString nameSpan(const QString &name)
{
    return QStringLiteral("<span class=\"name\">%1</span>").arg(EscapeHtmlText(VisibleName(name)));
}

// The explanations of one comparison's lines, each worked out once.
class Explainer
{
public:
    // Keeps references to the comparison and the rules, so both have to outlive this object.
    Explainer(const TextComparison::Comparison &comparison, const Rules::RuleSet &rules)
        : m_comparison(comparison)
        , m_rules(rules)
        , m_filter(rules)
    { }

    // `document` is 1 or 2 and picks the cache. The same text in the other document is a separate
    // question, since what it lacks is looked up on the opposite side.
    QString red(QStringView line, int document)
    {
        QHash<QString, QString> &known = m_known[document - 1];
        const QString key = line.toString();
        const auto found = known.constFind(key);
        if (found != known.cend())
            return *found;
        // Built at the first red line, so a comparison without any does not pay for the
        // preparation. The cache then answers repeated lines, and the full text after the list has
        // asked for the same ones.
        if (!m_explanations)
            m_explanations = std::make_unique<RunExplanations>(m_comparison.one.text,
                                                               m_comparison.two.text, m_filter);
        const QString explanation = m_explanations->explain(line, document);
        known.insert(key, explanation);
        return explanation;
    }

    // A negative index means that no rule matches; the empty result then leaves the line without a
    // title.
    QString ignored(QStringView line) const
    {
        const int rule = m_filter.ruleFor(line);
        return rule >= 0 ? RunExplanations::ignoredExplanation(m_rules, rule) : QString();
    }

private:
    const TextComparison::Comparison &m_comparison;
    const Rules::RuleSet &m_rules;
    Rules::LineFilter m_filter;
    std::unique_ptr<RunExplanations> m_explanations;
    QHash<QString, QString> m_known[2];
};

// Starts with a space so that it can follow a tag's name or another attribute directly, and is
// empty when there is nothing to explain. The tabindex lets the keyboard reach the line, where the
// style sheet shows the title on focus.
QString titleAttribute(const QString &explanation)
{
    if (explanation.isEmpty())
        return {};
    return QStringLiteral(" tabindex=\"0\" title=\"%1\"").arg(EscapeHtmlAttribute(explanation));
}

QString countsSentence(const TextComparison::ComparedDocument &source, int sourceNumber,
                       const TextComparison::ComparedDocument &other, bool patterns)
{
    const int count = source.missingCount;
    // The values go in by a single call, so a "%2" within a document's name stays as it is. 3 -
    // sourceNumber is the other document: 1 gives 2 and 2 gives 1.
    QString sentence = QStringLiteral("%1 of document %2 (%3) %4 no equal line in document %5 (%6)")
                           .arg(plural(count, "line", "lines"), QString::number(sourceNumber),
                                nameSpan(source.name),
                                count == 1 ? QStringLiteral("has") : QStringLiteral("have"),
                                QString::number(3 - sourceNumber), nameSpan(other.name));
    if (patterns)
        sentence += QStringLiteral("; the rules ignored %1 of document %2")
                        .arg(plural(source.ignoredCount, "line", "lines"))
                        .arg(sourceNumber);
    return sentence + QLatin1Char('.');
}

// The ids of a comparison's parts: "c" for a single comparison, "p3" for pair 3.
QString anchorOf(int number)
{
    return number > 0 ? QStringLiteral("p%1").arg(number) : QStringLiteral("c");
}

// One value for the whole process, read by every Sink at each append. It counts UTF-16 units,
// 1048576 to begin with.
qsizetype &chunkCharacters()
{
    static qsizetype characters = qsizetype(1) << 20;
    return characters;
}

// A section as it is made: its text goes to the file in chunks of about a megabyte, encoded as
// they come, so that a section of a million lines is never whole in memory. The chunks end only
// between two appended pieces, and never between the two halves of a surrogate pair, so the bytes
// are those of the whole section encoded at once.
class Sink
{
public:
    using Progress = std::function<void(double)>;

    // The file and the progress function are held by reference and must outlive the sink. At least
    // one line is assumed, so that the division in lineDone() has no zero below it.
    Sink(QIODevice &file, const Progress &progress, qint64 lines)
        : m_file(file)
        , m_progress(progress)
        , m_lines(std::max<qint64>(lines, 1))
    { }

    template<typename Text> Sink &operator+=(const Text &text)
    {
        // A piece is added whole before the size is looked at, so the buffer can exceed the limit
        // by the length of that piece.
        m_buffer += text;
        if (m_buffer.size() >= chunkCharacters())
            flush(false);
        return *this;
    }

    // One more line of the section's lines done: reported now and then.
    void lineDone()
    {
        // With 4096 lines the reports come at 0.25, 0.5, 0.75 and 1. A section of fewer than 1024
        // lines makes none.
        if (++m_done % kLinesPerReport == 0 && m_progress)
            m_progress(double(m_done) / double(m_lines));
    }

    // Nothing calls this when a sink is destroyed, so the user of a sink must end with flush(true)
    // or lose what is still buffered.
    void flush(bool whole)
    {
        // A high surrogate at the end may be waiting for its partner in the next piece; encoded
        // alone it would become a replacement character. A buffer of 5 units ending in one writes
        // 4 and keeps 1. With `whole` nothing more will come, so everything goes.
        qsizetype length = m_buffer.size();
        if (!whole && length > 0 && m_buffer.at(length - 1).isHighSurrogate())
            --length;
        const QByteArray bytes = QStringView(m_buffer).left(length).toUtf8();
        // A short write, as on a full disk, counts as a failure, because the report would
        // otherwise silently lack a part.
        if (m_file.write(bytes) != bytes.size())
            throw Failure(QStringLiteral("cannot keep the report's pages in a temporary file: %1")
                              .arg(m_file.errorString()));
        m_buffer.remove(0, length);
    }

private:
    static constexpr qint64 kLinesPerReport = 1024;

    QIODevice &m_file;
    const Progress &m_progress;
    qint64 m_lines;
    qint64 m_done = 0;
    QString m_buffer;
};

// The list of a document's missing lines, each linked to its place in the full text.
void appendList(Sink &html, const TextComparison::ComparedDocument &document, int number,
                const QString &anchor, Explainer &explainer)
{
    html += QStringLiteral("<h3>Lines of document %1 missing from document %2 (%3)</h3>\n")
                .arg(number)
                .arg(3 - number)
                .arg(document.missingCount);
    if (document.missingCount == 0) {
        html += QStringLiteral("<p class=\"empty\">None.</p>\n");
        return;
    }
    html += QStringLiteral("<ol class=\"list\" data-document=\"%1\">\n").arg(number);
    document.forEachMissing([&](int line, QStringView text) {
        // One pass: an explanation may hold "%1".
        html += QStringLiteral("<li value=\"%1\"%2><a href=\"#%3-%4-%1\">")
                    .arg(QString::number(line), titleAttribute(explainer.red(text, number)), anchor,
                         QString::number(number));
        // Appended by itself and not through arg(), so percent signs in the text mean nothing
        // here.
        html += EscapeHtmlText(text);
        html += QLatin1String("</a></li>\n");
        html.lineDone();
    });
    html += QLatin1String("</ol>\n");
}

// The full text: every line in its place, numbered, with the red that the window gives it.
void appendFullText(Sink &html, const TextComparison::ComparedDocument &document, int number,
                    const QString &anchor, Explainer &explainer)
{
    // The walk below depends on these ranges being in ascending order, as offsets into the
    // document's text.
    const std::vector<TextRange> red = TextComparison::redRanges(document);
    html += QStringLiteral("<h3>Document %1, full text (%2)</h3>\n")
                .arg(number)
                .arg(plural(int(document.lines.size()), "line", "lines"));
    if (document.lines.empty()) {
        html += QStringLiteral("<p class=\"empty\">The document is empty.</p>\n");
        return;
    }
    html += QStringLiteral("<ol class=\"text\" data-document=\"%1\">\n").arg(number);
    std::size_t next = 0; // the first red range that may touch the line
    const QStringView text(document.text);
    for (std::size_t i = 0; i < document.lines.size(); ++i) {
        const int start = document.lines[i].start;
        const int end = start + document.lines[i].length; // its carriage return, if any
        // Passes the ranges that end at or before this line's start. `next` does not go back, so
        // lines and ranges are walked once together and the cost grows with their sum, not their
        // product.
        while (next < red.size() && red[next].start + red[next].length <= start)
            ++next;
        // A range ends at a carriage return, so at most one touches a line.
        const bool touched = next < red.size() && red[next].start <= end;
        // From here to the line's end the text is red. For a line from 10 to 15, a range starting
        // at 12 leaves 10 to 12 plain, and one starting at 8 colours the whole line. One starting
        // at 15 also touches it: no character turns red, but the line gets its explanation.
        const int redFrom = touched ? std::max(start, red[next].start) : end;
        const QStringView line = text.mid(start, end - start);
        QString classes;
        QString explanation;
        // A line that is only touched by a range gets no class, just the red part and an
        // explanation.
        if (document.missing[i])
            classes = QStringLiteral("m");
        // Being ignored takes precedence: the grey class replaces the missing mark, and the
        // explanation names the rule.
        if (document.isIgnored(i)) {
            classes = QStringLiteral("i");
            explanation = explainer.ignored(line);
        } else if (document.missing[i] || touched) {
            explanation = explainer.red(line, number);
        }
        html += QStringLiteral("<li id=\"%1-%2-%3\"").arg(anchor).arg(number).arg(i + 1);
        if (!classes.isEmpty())
            html += QStringLiteral(" class=\"%1\"").arg(classes);
        html += titleAttribute(explanation);
        html += QLatin1Char('>');
        html += EscapeHtmlText(text.mid(start, redFrom - start));
        // Leaves out the span when nothing is red, which includes a line without characters.
        if (redFrom < end) {
            html += QLatin1String("<span class=\"r\">");
            html += EscapeHtmlText(text.mid(redFrom, end - redFrom));
            html += QLatin1String("</span>");
        }
        html += QLatin1String("</li>\n");
        html.lineDone();
    }
    html += QLatin1String("</ol>\n");
}

// The result is markup with the rules already escaped, so callers insert it as it is.
QString rulesText(const Rules::RuleSet &rules)
{
    if (rules.isEmpty())
        return QStringLiteral("none (lines are equal only when equal in every character)");
    QStringList shown;
    for (const QString &line : rules.lines())
        shown.append(QStringLiteral("<code>%1</code>").arg(EscapeHtmlText(line)));
    return shown.join(QStringLiteral(", "));
}

} // namespace

// For element content only, since the result may contain span tags. SplitEscaped() hands over
// stretches of ordinary text and single characters that Unseen() picks out, in turn.
QString EscapeHtmlText(QStringView text)
{
    QString html;
    // Room for an eighth more than the text spares most lines a second allocation; longer results
    // still grow as needed.
    html.reserve(text.size() + text.size() / 8);
    // The character itself never reaches the file: a reader sees its escape, which can neither
    // act on a terminal nor reorder the text beside it.
    SplitEscaped(
        text, Unseen, [&](QStringView run) { html += run.toString().toHtmlEscaped(); },
        [&](char32_t code) {
            html += QStringLiteral("<span class=\"ctl\">%1</span>").arg(EscapedCodePoint(code));
        });
    return html;
}

// The counterpart for attribute values, where tags cannot stand: a picked-out character becomes
// its bare escape. toHtmlEscaped() escapes double quotes but not single ones, so the attribute
// must be written in double quotes.
QString EscapeHtmlAttribute(QStringView text)
{
    QString html;
    html.reserve(text.size() + text.size() / 8);
    // An explanation's lines stay lines in a tool tip.
    SplitEscaped(
        text, [](char32_t code) { return code != U'\n' && Unseen(code); },
        [&](QStringView run) { html += run.toString().toHtmlEscaped(); },
        [&](char32_t code) { html += EscapedCodePoint(code); });
    return html;
}

HtmlReport::HtmlReport(QString title, Rules::RuleSet rules)
    : m_title(std::move(title))
    , m_rules(std::move(rules))
{ }

// The function receives fractions up to 1, counted separately by each add() for its section and by
// write() for the copying. An empty function turns the reports off.
void HtmlReport::setProgress(std::function<void(double)> progress)
{
    m_progress = std::move(progress);
}

// Affects every report in the process. With 1, each piece that is not empty is written at once,
// apart from a high surrogate held back at its end.
void HtmlReport::setChunkCharacters(qsizetype characters)
{
    chunkCharacters() = std::max<qsizetype>(characters, 1);
}

QString HtmlReport::styleSheet() { return QString::fromLatin1(kStyleSheet); }

// The browser applies the style element only if its content has exactly this hash. write() must
// therefore put styleSheet() between the tags unchanged; one extra line break there would leave
// the page unstyled. Everything else, scripts and images included, falls under 'none'.
QString HtmlReport::contentSecurityPolicy()
{
    const QByteArray digest
        = QCryptographicHash::hash(styleSheet().toUtf8(), QCryptographicHash::Sha256).toBase64();
    return QStringLiteral("default-src 'none'; style-src '%1'; base-uri 'none'; form-action 'none'")
        .arg(QStringLiteral("sha256-") + QString::fromLatin1(digest));
}

void HtmlReport::add(const PairOutcome &outcome)
{
    // Remembered for write(), which shows the table for numbered pairs even if there is only one.
    if (outcome.number > 0)
        m_fromPairs = true;
    Summary summary;
    summary.number = outcome.number;
    summary.line = outcome.line;
    summary.names = namesOf(outcome.name1, outcome.name2);
    summary.anchor = anchorOf(outcome.number);
    // The status must stay within 0 to 2, because write() uses it as an index.
    summary.status = outcome.comparison ? outcome.comparison->status() : 2;

    // The file is made with the first outcome and shared by the later ones, which append to it.
    // QTemporaryFile removes it when the report is destroyed.
    if (!m_sections) {
        m_sections = std::make_unique<QTemporaryFile>(DownloadFolders::TemporaryFolder()
                                                      + QStringLiteral("/vantorel-report-XXXXXX"));
        if (!m_sections->open())
            throw Failure(QStringLiteral("cannot keep the report's pages in a temporary file: %1")
                              .arg(m_sections->errorString()));
    }
    // Counts the lines that will be rendered: a missing line appears in the list and again in the
    // full text. A document of 100 lines with 7 missing adds 107, which matches the calls of
    // lineDone().
    qint64 lines = 0;
    if (outcome.comparison) {
        for (const TextComparison::ComparedDocument *document :
             {&outcome.comparison->one, &outcome.comparison->two})
            lines += document->missingCount + qint64(document->lines.size());
    }
    Sink html(*m_sections, m_progress, lines);
    html += QStringLiteral("<section id=\"%1\">\n").arg(summary.anchor);
    const QString names = outcome.name2.isEmpty()
        ? nameSpan(outcome.name1)
        : QStringLiteral("%1 and %2").arg(nameSpan(outcome.name1), nameSpan(outcome.name2));
    // The names come last in the chain: a later arg() would take a "%3" within a name for a place
    // to fill.
    if (outcome.number > 0)
        html += QStringLiteral("<h2>Pair %1 (line %2): %3</h2>\n")
                    .arg(outcome.number)
                    .arg(outcome.line)
                    .arg(names);
    else
        html += QStringLiteral("<h2>%1</h2>\n").arg(names);
    html += QStringLiteral("<p><span class=\"status %1\">%2</span></p>\n")
                .arg(statusClass(summary.status), statusText(summary.status));
    if (!outcome.comparison) {
        html += QStringLiteral("<p>Not compared: %1</p>\n</section>\n")
                    .arg(EscapeHtmlText(outcome.trouble));
    } else {
        const TextComparison::Comparison &comparison = *outcome.comparison;
        // Set only for a comparison that took place; the table shows dashes for the others.
        summary.missing[0] = comparison.one.missingCount;
        summary.missing[1] = comparison.two.missingCount;
        html += QStringLiteral("<ul>\n<li>%1</li>\n<li>%2</li>\n</ul>\n")
                    .arg(countsSentence(comparison.one, 1, comparison.two, comparison.patterns),
                         countsSentence(comparison.two, 2, comparison.one, comparison.patterns));
        html += QStringLiteral("<p>Rules in force: %1.</p>\n").arg(rulesText(m_rules));
        // One explainer serves all four parts below, so the full texts reuse what the lists have
        // worked out.
        Explainer explainer(comparison, m_rules);
        html += QLatin1String("<div class=\"columns\">\n<div>\n");
        appendList(html, comparison.one, 1, summary.anchor, explainer);
        html += QLatin1String("</div>\n<div>\n");
        appendList(html, comparison.two, 2, summary.anchor, explainer);
        html += QLatin1String("</div>\n</div>\n<div class=\"columns\">\n<div>\n");
        appendFullText(html, comparison.one, 1, summary.anchor, explainer);
        html += QLatin1String("</div>\n<div>\n");
        appendFullText(html, comparison.two, 2, summary.anchor, explainer);
        html += QLatin1String("</div>\n</div>\n</section>\n");
    }
    // Writes the rest of the buffer while the sink still exists; the summary is added only once
    // the section is in the file.
    html.flush(true);
    m_summaries.append(summary);
}

HtmlReport::~HtmlReport() = default;

// Holds the complete page in memory, unlike write() to a file.
QByteArray HtmlReport::html() const
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    write(buffer);
    return buffer.data();
}

void HtmlReport::write(QIODevice &device) const
{
    // All four values go in at once, so a "%3" in the title is not replaced by the style sheet.
    // The title element can hold no tags and takes plain escaped text, while the heading takes the
    // form with spans.
    QString head = QStringLiteral(
                       "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta http-equiv=\"Content-Security-Policy\" content=\"%1\">\n"
                       "<meta name=\"referrer\" content=\"no-referrer\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                       "<title>%2</title>\n<style>%3</style>\n</head>\n<body>\n<h1>%4</h1>\n")
                       .arg(contentSecurityPolicy(), ShownText(m_title).toHtmlEscaped(),
                            styleSheet(), EscapeHtmlText(m_title));
    // A single comparison without a pair number gets no table, as its section already says
    // everything.
    const bool summary = m_fromPairs || m_summaries.size() > 1;
    if (summary) {
        int counts[3] = {0, 0, 0};
        for (const Summary &pair : m_summaries)
            ++counts[pair.status];
        // The rules are the last value because a rule may itself contain "%1", which a further
        // arg() would fill.
        head += QStringLiteral("<p>%1: %2 with the same lines, %3 with lines that differ, %4 not "
                               "compared. Rules in force: %5.</p>\n")
                    .arg(plural(int(m_summaries.size()), "pair", "pairs"))
                    .arg(counts[0])
                    .arg(counts[1])
                    .arg(counts[2])
                    .arg(rulesText(m_rules));
        head += QStringLiteral(
            "<div class=\"scroll\">\n<table>\n<thead><tr><th>Pair</th><th>Documents</th>"
            "<th>Status</th><th>Only in 1</th><th>Only in 2</th></tr>"
            "</thead>\n<tbody>\n");
        for (const Summary &pair : m_summaries) {
            const QString place = pair.number > 0
                ? QStringLiteral("%1 (line %2)").arg(pair.number).arg(pair.line)
                : QStringLiteral("&#8212;");
            const QString counts = pair.status == 2
                ? QStringLiteral("<td class=\"count\">&#8212;</td><td class=\"count\">&#8212;</td>")
                : QStringLiteral("<td class=\"count\">%1</td><td class=\"count\">%2</td>")
                      .arg(pair.missing[0])
                      .arg(pair.missing[1]);
            // Filled in one pass, since names can hold percent signs. The names were kept as plain
            // text and are escaped here; the cells in `counts` are already markup.
            head += QStringLiteral("<tr><td><a href=\"#%1\">%2</a></td><td class=\"name\">%3</td>"
                                   "<td><span class=\"status %4\">%5</span></td>%6</tr>\n")
                        .arg(pair.anchor, place, EscapeHtmlText(pair.names),
                             statusClass(pair.status), statusText(pair.status), counts);
        }
        head += QStringLiteral("</tbody>\n</table>\n</div>\n");
    }
    // A device that takes fewer bytes than offered ends the report with a failure, not with a page
    // that lacks its end.
    const auto put = [&device](const QByteArray &bytes) {
        if (device.write(bytes) != bytes.size())
            throw Failure(device.errorString());
    };
    put(head.toUtf8());
    if (m_sections) {
        // What add() wrote may still be in the file object's buffer, and its position is at the
        // end; both are put right before reading.
        if (!m_sections->flush() || !m_sections->seek(0))
            throw Failure(m_sections->errorString());
        const qint64 size = std::max<qint64>(m_sections->size(), 1);
        while (!m_sections->atEnd()) {
            // These are encoded bytes passed on unchanged, so a chunk may end inside a character
            // without harm.
            const QByteArray chunk = m_sections->read(1 << 20);
            // Nothing read before the end means an error. Without this check the loop would go
            // round for ever.
            if (chunk.isEmpty())
                throw Failure(m_sections->errorString());
            put(chunk);
            if (m_progress)
                m_progress(double(m_sections->pos()) / double(size));
        }
        // Back to the end, so that a later add() appends its section and does not overwrite the
        // first one. Although this method is const, it moves the position of the shared file.
        m_sections->seek(m_sections->size());
    }
    put("</body>\n</html>\n");
}

} // namespace Report
