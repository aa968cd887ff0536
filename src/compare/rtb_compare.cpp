#include "compare/rtb_compare.h"

#include "app/form1.h"
#include "compare/direction_ahead.h"
#include "compare/line_differences.h"
#include "platform/dialog_service.h"
#include "platform/long_operation.h"
#include "platform/rich_text_box.h"
#include "platform/runtime.h"
#include "rules/pattern_gave_up.h"
#include "rules/window_rules.h"

#include <algorithm>
#include <climits>
#include <memory>

namespace RTB {

namespace {

ComparePacing &pacing()
{
    static ComparePacing current;
    return current;
}

// How long a direction waits for its plan from the other thread between two looks at the clock.
constexpr int kAheadWaitMs = 5;

// The second direction of the run under way, worked out while the first one runs.
std::unique_ptr<DirectionAhead> &secondDirection()
{
    static std::unique_ptr<DirectionAhead> ahead;
    return ahead;
}

// Starts the second direction on another thread when it pays: both documents are in the panes'
// own stores, which hand over their texts shared, so the second direction can tell whether they
// are still the same. A run with line rules, or with a test's hook at its yields (which counts on
// the work of each direction on this thread), works as before.
std::unique_ptr<DirectionAhead> startSecondDirection(Form1 &form, const Rules::RunRules &run)
{
    if (pacing().atYield || run.filter().isActive() || !form.RichTextBox1->holdsStore()
        || !form.RichTextBox2->holdsStore())
        return nullptr;
    return std::make_unique<DirectionAhead>(form.RichTextBox2->Text(), form.RichTextBox1->Text());
}

// Notices every change of a pane's content that the run did not make itself: handlers that run
// inside a yield may load a document into the pane, or the user may type into it.
class PaneWatch
{
public:
    explicit PaneWatch(RichTextBox &pane)
        : m_pane(pane)
        , m_length(pane.textLength())
    {
        m_connection = QObject::connect(
            &pane, &RichTextBox::contentsChange,
            [this](int position, int removed, int) { notice(position, removed); });
    }
    ~PaneWatch() { QObject::disconnect(m_connection); }
    PaneWatch(const PaneWatch &) = delete;
    PaneWatch &operator=(const PaneWatch &) = delete;

    bool changed() const { return m_changed; }
    // Whether a change since the last takeText left nothing of the text before it, and so none of
    // its colours either: a load, or the user deleting everything.
    bool replaced() const { return m_replaced; }
    // The pane's text as it is now; later changes are noticed again.
    QString takeText()
    {
        m_changed = false;
        m_replaced = false;
        return m_pane.Text();
    }

    void colour(const std::vector<TextRange> &ranges, const QColor &colour)
    {
        m_pane.colourRanges(ranges, colour);
    }

private:
    void notice(int position, int removed)
    {
        if (m_pane.colouring())
            return; // colours leave the length as it is
        const int before = m_length;
        m_length = m_pane.textLength();
        m_changed = true;
        // Clearing a pane reports its removal only once the pane is empty already.
        if (before > 0 && (m_length == 0 || (position == 0 && removed >= before)))
            m_replaced = true;
    }

    RichTextBox &m_pane;
    QMetaObject::Connection m_connection;
    int m_length;
    bool m_changed = false;
    bool m_replaced = false;
};

// Yields on the time budget, then runs the test hook. The budget runs on from one direction (or
// colouring) to the next, so that the work at the end of one and the start of the next do not add
// up to a longer wait between two yields.
class Yielder
{
public:
    Yielder(const ComparePacing &settings, int document)
        : m_atYield(settings.atYield)
        , m_document(document)
    {
        sharedBudget().setBudgetMs(settings.budgetMs);
    }

    void maybeYield()
    {
        if (!sharedBudget().maybeYield())
            return;
        if (m_atYield)
            m_atYield(m_document);
        // The user may have stopped the run meanwhile: what is listed and coloured stays.
        LongOperation::checkpoint();
    }

private:
    static Runtime::YieldBudget &sharedBudget()
    {
        static Runtime::YieldBudget budget;
        return budget;
    }

    std::function<void(int)> m_atYield;
    int m_document;
};

// The lines that the run's patterns take out of a text, and their ranges, which are shown dimmed.
struct IgnoredLines
{
    LineDifferences::UncolouredLines flags;
    std::vector<TextRange> ranges;
};

IgnoredLines ignoredLinesOf(const QString &text, const Rules::LineFilter &filter,
                            const LineDifferences::Pace *pace)
{
    IgnoredLines ignored;
    if (!filter.hasPatterns())
        return ignored;
    const std::vector<LineDifferences::LineSpan> lines = LineDifferences::cutLines(text, pace);
    ignored.flags.assign(lines.size(), 0);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const LineDifferences::LineSpan &line = lines[i];
        bool ignores = false;
        try {
            ignores = filter.ignores(QStringView(text).mid(line.start, line.length));
        } catch (const Rules::PatternGaveUp &gaveUp) {
            throw gaveUp.onLine(int(i) + 1);
        }
        if (!ignores)
            continue;
        ignored.flags[i] = 1;
        if (line.length > 0)
            ignored.ranges.push_back({line.start, line.length});
    }
    return ignored;
}

// Takes the next ranges of a plan that start before `limit`: up to `step` of them and about
// `characters` characters, those that touch joined into one, so that whole runs of lines take
// one edit.
std::vector<TextRange> nextBatch(const std::vector<TextRange> &plan, std::size_t &done, int limit,
                                 int step, qsizetype characters)
{
    std::vector<TextRange> ranges;
    for (qsizetype taken = 0; done < plan.size() && plan[done].start < limit
         && int(ranges.size()) < step && taken < characters;
         ++done) {
        const TextRange &range = plan[done];
        taken += range.length;
        if (!ranges.empty() && ranges.back().start + ranges.back().length == range.start)
            ranges.back().length += range.length;
        else
            ranges.push_back(range);
    }
    return ranges;
}

// One direction: the lines of `source` missing from `other`, listed in `differences` and coloured
// in `source`. The line lists are taken once, at the start. The colours go on in the order of the
// source text, each batch of them before the entries of its lines in the difference pane.
//
// A change of the source pane during a yield makes a new plan for the pane's current text. A load
// (or anything else that leaves nothing of the old text) leaves what one at that point of a
// line-by-line run would: the lines not yet listed colour the new text. An edit that keeps the
// text around it, such as typing, keeps its colours too; but the colours of listed lines further
// on in the text may not be set yet (a missing line is also red as the tail of a later line), so
// then every missing line from the last load on colours the current text.
//
// Under line rules, the lines that a pattern takes out are neither listed nor red; they are
// shown dimmed instead, once the dimming of an earlier run is taken off.
//
// `ahead`, when given, may hold the plan of the direction worked out on another thread; it is used
// when the panes still hold the texts that it was worked out for, and waited for with yields.
void compareDirection(RichTextBox &source, RichTextBox &other, RichTextBox &differences,
                      int document, Rules::WindowRules &window, Rules::RunRules &run,
                      DirectionAhead *ahead = nullptr)
{
    using namespace LineDifferences;
    const ComparePacing settings = pacing();
    const int step = std::max(1, settings.step);
    Yielder yielder(settings, document);
    const qsizetype charactersPerStep = qsizetype(step) * 64;
    const Pace pace {[&] { yielder.maybeYield(); }, step, charactersPerStep};
    const bool ruled = run.filter().isActive();
    const QColor red = colourFromVb(kVbRed);
    const QColor dim = Rules::ignoredLineColour();

    // Reading a large pane takes a while, so there is a chance to yield between the reads. A
    // load meanwhile is as if it had come before the run (document 2) or at its first yield
    // (document 1, which the watch notices).
    PaneWatch watch(source);
    if (window.mayShowIgnored(document)) {
        source.uncolour(dim);
        window.setShowsIgnored(document, false);
    }
    const QString sourceText = watch.takeText();
    differences.setText(QString());
    yielder.maybeYield();
    const QString otherText = other.Text();
    yielder.maybeYield();

    std::optional<DirectionPlan> early;
    if (ahead && !ruled && ahead->isFor(sourceText, otherText)) {
        while (!ahead->waitFor(kAheadWaitMs))
            yielder.maybeYield();
        early = ahead->take();
    }
    const std::vector<LineSpan> lines
        = early ? std::move(early->lines) : cutLines(sourceText, &pace);
    LongOperation::report(0.1);
    std::vector<std::uint8_t> missing;
    IgnoredLines ignored;
    if (ruled) {
        const auto mine = run.comparable(document, sourceText, &lines, &pace);
        const auto theirs = run.comparable(3 - document, otherText, nullptr, &pace);
        missing = Rules::findMissing(*mine, *theirs, &pace);
        ignored.flags = mine->ignored;
        ignored.ranges = Rules::ignoredRanges(lines, *mine);
        run.setIgnored(document, mine->ignoredCount);
    } else if (early) {
        LongOperation::report(0.3);
        missing = std::move(early->missing);
        run.setIgnored(document, 0);
    } else {
        const LineSet otherLines(otherText, cutLines(otherText, &pace), &pace);
        LongOperation::report(0.3);
        missing = findMissing(sourceText, lines, otherLines, &pace);
        run.setIgnored(document, 0);
    }
    LongOperation::report(0.45);
    const int lineCount = int(lines.size());
    if (!ignored.ranges.empty())
        window.setShowsIgnored(document, true);

    // The plan follows the source lines while the pane still holds the text they were cut from.
    std::vector<TextRange> plan;
    if (early) {
        plan = std::move(early->red);
    } else {
        MissingLines all(sourceText, lines, missing, 0, &pace);
        const SourceLines known {lines, missing};
        plan = planColours(sourceText, all, &known, &pace, &ignored.flags);
    }
    LongOperation::report(0.55);
    bool planFollowsLines = true;

    int listed = 0;
    int colourFrom = 0; // the first line that colours the pane's current text
    std::size_t coloured = 0;
    std::size_t dimmed = 0;
    for (;;) {
        if (watch.changed()) {
            if (watch.replaced())
                colourFrom = listed;
            const QString text = watch.takeText();
            MissingLines rest(sourceText, lines, missing, colourFrom, &pace);
            try {
                ignored = ignoredLinesOf(text, run.filter(), &pace);
            } catch (const Rules::PatternGaveUp &gaveUp) {
                throw gaveUp.inDocument(document);
            }
            plan = planColours(text, rest, nullptr, &pace, &ignored.flags);
            coloured = 0;
            dimmed = 0;
            planFollowsLines = false;
            continue; // the planning may have yielded, and the pane changed again
        }
        if (coloured == plan.size() && dimmed == ignored.ranges.size() && listed == lineCount)
            return;
        // A step: up to `step` lines or ranges and about `charactersPerStep` characters of each.
        int lineEnd = listed;
        for (qsizetype characters = 0;
             lineEnd < lineCount && lineEnd - listed < step && characters < charactersPerStep;
             ++lineEnd)
            characters += lines[std::size_t(lineEnd)].length + 1;
        const int limit
            = planFollowsLines && lineEnd < lineCount ? lines[std::size_t(lineEnd)].start : INT_MAX;
        const std::vector<TextRange> ranges
            = nextBatch(plan, coloured, limit, step, charactersPerStep);
        if (!ranges.empty())
            watch.colour(ranges, red);
        const std::vector<TextRange> dims
            = nextBatch(ignored.ranges, dimmed, limit, step, charactersPerStep);
        if (!dims.empty())
            watch.colour(dims, dim);
        const bool batchColoured = (coloured == plan.size() || plan[coloured].start >= limit)
            && (dimmed == ignored.ranges.size() || ignored.ranges[dimmed].start >= limit);
        if (batchColoured && lineEnd > listed) {
            differences.appendText(differenceText(sourceText, lines, missing, listed, lineEnd));
            listed = lineEnd;
            LongOperation::report(0.55 + 0.45 * listed / std::max(lineCount, 1));
        }
        yielder.maybeYield();
    }
}

void highlight(RichTextBox &pane, const QString &searchText, int document)
{
    // An empty search text has nothing to colour.
    if (searchText.isEmpty())
        return;
    const ComparePacing settings = pacing();
    const std::size_t step = std::size_t(std::max(1, settings.step));
    Yielder yielder(settings, document);
    PaneWatch watch(pane);
    QString text = watch.takeText();
    const int length = int(searchText.size());
    std::vector<TextRange> hits;
    qsizetype last = -1;
    for (qsizetype hit = text.indexOf(searchText); hit >= 0;
         hit = text.indexOf(searchText, hit + 2)) {
        hits.push_back({int(hit), length});
        last = hit;
        if (hits.size() < step)
            continue;
        watch.colour(hits, colourFromVb(kVbRed));
        hits.clear();
        yielder.maybeYield();
        // The search goes on in the pane's current text, from where it was.
        if (watch.changed())
            text = watch.takeText();
    }
    watch.colour(hits, colourFromVb(kVbRed));
    if (last >= 0) {
        pane.setSelStart(int(last));
        pane.setSelLength(length);
    }
}

// A pattern gave up on a line, so this run cannot say which lines differ: it ends as a stopped run
// ends, and leaves no result that could pass for its own. Nothing is listed (the lines are judged
// before the lists begin) and no line stays dimmed; the red of earlier runs stays, as every run
// leaves it. The user learns which pattern gave up on which line.
[[noreturn]] void abandonRun(Form1 &form, const Rules::PatternGaveUp &gaveUp)
{
    Rules::WindowRules &rules = form.rules();
    RichTextBox *const fullText[2] = {form.RichTextBox1, form.RichTextBox2};
    for (int document = 1; document <= 2; ++document) {
        if (rules.mayShowIgnored(document)) {
            fullText[document - 1]->uncolour(Rules::ignoredLineColour());
            rules.setShowsIgnored(document, false);
        }
    }
    form.RichTextBox3->setText(QString());
    form.RichTextBox4->setText(QString());
    MsgBox(gaveUp.description(), MsgBoxStyle::OkOnly | MsgBoxStyle::Exclamation);
    if (LongOperation *operation = LongOperation::current())
        operation->markStopping();
    throw OperationStopped();
}

} // namespace

const ComparePacing &comparePacing() { return pacing(); }

void setComparePacing(ComparePacing settings) { pacing() = std::move(settings); }

void CompareRTB1(Form1 &form)
{
    Rules::WindowRules &rules = form.rules();
    Rules::RunRules &run = rules.beginRun();
    secondDirection() = startSecondDirection(form, run);
    try {
        compareDirection(*form.RichTextBox1, *form.RichTextBox2, *form.RichTextBox3, 1, rules, run);
    } catch (const Rules::PatternGaveUp &gaveUp) {
        secondDirection().reset();
        abandonRun(form, gaveUp);
    } catch (...) {
        secondDirection().reset(); // no second direction follows
        throw;
    }
}

void CompareRTB2(Form1 &form)
{
    Rules::WindowRules &rules = form.rules();
    // The run's texts go whether the direction ends or fails.
    const std::unique_ptr<Rules::WindowRules, void (*)(Rules::WindowRules *)> ending(
        &rules, [](Rules::WindowRules *ended) { ended->endRun(); });
    const std::unique_ptr<DirectionAhead> ahead = std::move(secondDirection());
    try {
        compareDirection(*form.RichTextBox2, *form.RichTextBox1, *form.RichTextBox4, 2, rules,
                         rules.continueRun(), ahead.get());
    } catch (const Rules::PatternGaveUp &gaveUp) {
        abandonRun(form, gaveUp);
    }
}

void HighlightRTB1(Form1 &form, const QString &searchText)
{
    highlight(*form.RichTextBox1, searchText, 1);
}

void HighlightRTB2(Form1 &form, const QString &searchText)
{
    highlight(*form.RichTextBox2, searchText, 2);
}

} // namespace RTB
