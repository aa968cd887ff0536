// Why-is-this-line-red on large documents, in the window: one press of "Find Differences" on two
// generated documents of 100,000 lines (10% of document 1 changed: an invisible character, a
// trailing blank, a tab, a changed word, a changed case, or a new line with nothing similar), then
//  - the time of the run, and the longest time that the event loop went without a turn during it;
//  - right after the run, the pointer rested on 200 red lines of document 1 one after another, each
//    until its tool tip shows: the longest time that the event loop went without a turn (the
//    window's longest freeze), and how long each tip took;
//  - the time to build the index of a document as the first explanation does (the pane's text
//    read and indexed), beside the run's time;
//  - one closest-line query for each of 1,000 red lines of document 1: median and worst;
//  - 1,000 explanations of red lines asked for and waited on, as tests do (the first one waits for
//    the index), and F8 from the first red run to the last one and back;
//  - the longest freeze in the window after the run: the longest gap while hovering, or F8.
// With --long, the documents are 40 lines of 100,000 characters instead, one character changed in
// some and others unrelated, and the same figures are printed. Run by hand:
//   build/bench/bench_closest_line [--lines N] [--long] [--seed S]
#include "app/form1.h"
#include "compare/closest_line.h"
#include "compare/explanation_tips.h"
#include "platform/rich_text_box.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSet>
#include <QTextBlock>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

namespace {

QStringList vocabulary(std::mt19937 &random)
{
    QStringList words;
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    for (int i = 0; i < 5000; ++i) {
        QString word;
        const int length = std::uniform_int_distribution<int>(2, 10)(random);
        for (int c = 0; c < length; ++c)
            word += letters.at(std::uniform_int_distribution<int>(0, 25)(random));
        words << word;
    }
    return words;
}

QString sentence(std::mt19937 &random, const QStringList &words)
{
    const int count = std::uniform_int_distribution<int>(4, 14)(random);
    QStringList chosen;
    for (int i = 0; i < count; ++i)
        chosen << words.at(std::uniform_int_distribution<int>(0, int(words.size()) - 1)(random));
    return chosen.join(QLatin1Char(' '));
}

// A changed copy of a line, as pages that differ in small ways have.
QString changed(std::mt19937 &random, QString line, const QStringList &words)
{
    const qsizetype space = line.indexOf(QLatin1Char(' '));
    switch (std::uniform_int_distribution<int>(0, 6)(random)) {
    case 0:
        if (space >= 0)
            return line.replace(space, 1, QChar(0x00A0));
        return line + QChar(0x00A0);
    case 1:
        return line.insert(line.size() / 2, QChar(0x200B));
    case 2:
        return line + QLatin1Char(' ');
    case 3:
        if (space >= 0)
            return line.replace(space, 1, QLatin1Char('\t'));
        return line + QLatin1Char('\t');
    case 4: {
        QStringList parts = line.split(QLatin1Char(' '));
        parts[std::uniform_int_distribution<int>(0, int(parts.size()) - 1)(random)]
            = words.at(std::uniform_int_distribution<int>(0, int(words.size()) - 1)(random));
        return parts.join(QLatin1Char(' '));
    }
    case 5:
        line[0] = line.at(0).toUpper();
        return line;
    default:
        return sentence(random, words); // nothing similar, most likely
    }
}

QString longLine(std::mt19937 &random, const QStringList &words)
{
    QString line;
    while (line.size() < 100000)
        line += sentence(random, words) + QLatin1Char(' ');
    line.truncate(100000);
    return line;
}

// Up to `count` of the lines that the other document does not hold, in random order.
template<typename Present>
std::vector<int> redLines(const QStringList &lines, Present present, std::size_t count,
                          std::mt19937 &random)
{
    std::vector<int> red;
    for (int i = 0; i < lines.size(); ++i) {
        if (!present(lines.at(i)))
            red.push_back(i);
    }
    std::shuffle(red.begin(), red.end(), random);
    if (red.size() > count)
        red.resize(count);
    return red;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double milliseconds(const QElapsedTimer &clock) { return clock.nsecsElapsed() / 1e6; }

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform's note at every tool tip says nothing about what is measured.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) {
        if (!message.contains(QLatin1String("does not support raise()")))
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    QApplication application(argc, argv);
    int lineCount = 100000;
    bool longLines = false;
    unsigned seed = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--long") == 0)
            longLines = true;
        else if (std::strcmp(argv[i], "--lines") == 0 && i + 1 < argc)
            lineCount = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc)
            seed = unsigned(std::atoi(argv[++i]));
    }
    if (longLines)
        lineCount = 40;

    std::mt19937 random(seed);
    const QStringList words = vocabulary(random);
    QStringList lines2;
    QStringList lines1;
    for (int i = 0; i < lineCount; ++i) {
        const QString line = longLines ? longLine(random, words) : sentence(random, words);
        lines2 << line;
        if (longLines) {
            QString one = line;
            one[std::uniform_int_distribution<int>(0, 99999)(random)] = QChar(0x00A0);
            lines1 << (i % 2 ? one : longLine(random, words));
        } else {
            lines1 << (i % 10 == 0 ? changed(random, line, words) : line);
        }
    }
    const QString text1 = lines1.join(QLatin1Char('\r')) + QLatin1Char('\r');
    const QString text2 = lines2.join(QLatin1Char('\r')) + QLatin1Char('\r');

    Form1 form;
    form.setOptionValue(form.Option1, true);
    form.show();
    form.RichTextBox1->setText(text1);
    form.RichTextBox2->setText(text2);
    QApplication::processEvents();

    // The run, with the longest time between two turns of the event loop.
    QElapsedTimer clock;
    qint64 lastTurn = 0;
    qint64 longestGap = 0;
    // A turn of the loop every millisecond when it is free: the thread sleeps between turns, as a
    // window does while the reader reads, and leaves the processor to the explanations' worker.
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestGap = std::max(longestGap, now - lastTurn);
        lastTurn = now;
    });
    ticker.start();
    clock.start();
    form.PushButton1->click();
    const double runMs = milliseconds(clock);
    longestGap = std::max(longestGap, clock.nsecsElapsed() - lastTurn);
    ticker.stop();
    std::printf("%d lines a document%s; Find Differences: %.0f ms, longest gap %.1f ms\n",
                lineCount, longLines ? " of 100,000 characters" : "", runMs, longestGap / 1e6);
    std::printf("  %s\n", qPrintable(form.PushButton1->toolTip()));

    // The pointer on red lines right after the run, with the event loop's turns watched.
    qint64 hoverGap = 0;
    {
        const QSet<QString> present(lines2.begin(), lines2.end());
        const std::vector<int> hovered = redLines(
            lines1, [&](const QString &line) { return present.contains(line); }, 200, random);
        RichTextBox *pane = form.RichTextBox1;
        QWidget *viewport = pane->viewport();
        std::vector<double> latencies;
        lastTurn = clock.nsecsElapsed();
        longestGap = 0;
        ticker.start();
        for (const int line : hovered) {
            const QTextBlock block = pane->document()->findBlockByNumber(line);
            pane->verticalScrollBar()->setValue(block.firstLineNumber());
            QApplication::processEvents();
            const QPoint point = pane->cursorRect(QTextCursor(block)).center() + QPoint(2, 0);
            const qint64 asked = clock.nsecsElapsed();
            QHelpEvent help(QEvent::ToolTip, point, viewport->mapToGlobal(point));
            QApplication::sendEvent(viewport, &help);
            while (!QToolTip::isVisible() && clock.nsecsElapsed() - asked < qint64(10) * 1000000000)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            latencies.push_back((clock.nsecsElapsed() - asked) / 1e6);
            if (!QToolTip::text().contains(QLatin1String("Not in document 2."))) {
                std::fprintf(stderr, "no tool tip over red line %d\n", line);
                return 1;
            }
            QToolTip::hideText();
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (window->inherits("QTipLabel"))
                    window->close();
            }
        }
        longestGap = std::max(longestGap, clock.nsecsElapsed() - lastTurn);
        ticker.stop();
        hoverGap = longestGap;
        std::printf("hovering over %zu red lines after the run: longest gap between event-loop "
                    "turns %.1f ms; tip shown after median %.2f ms, worst %.1f ms\n",
                    hovered.size(), longestGap / 1e6, median(latencies),
                    latencies.empty() ? 0 : *std::max_element(latencies.begin(), latencies.end()));
    }

    // The index, built as the first explanation builds it.
    clock.restart();
    const ClosestLine::Index index(form.RichTextBox2->Text());
    const double indexMs = milliseconds(clock);
    std::printf("index of document 2: %.1f ms (%.1f%% of the run)\n", indexMs,
                100.0 * indexMs / runMs);

    // Queries for red lines of document 1.
    const std::vector<int> red = redLines(
        lines1, [&](const QString &line) { return index.contains(line); }, 1000, random);
    std::vector<double> times;
    int exact = 0;
    int similar = 0;
    for (const int i : red) {
        clock.restart();
        const ClosestLine::Match match = index.closest(lines1.at(i));
        times.push_back(milliseconds(clock));
        exact += match.exact;
        similar += match.found();
    }
    std::printf("closest line, %zu queries: median %.2f ms, worst %.2f ms; %d with a similar "
                "line, %d exact\n",
                times.size(), median(times),
                times.empty() ? 0 : *std::max_element(times.begin(), times.end()), similar, exact);

    // The longest freeze in the window: explanations as a tool tip asks for them, and F8.
    auto *tips = form.findChild<ExplanationTips *>();
    RichTextBox *pane = form.RichTextBox1;
    std::vector<int> starts;
    for (QTextBlock block = pane->document()->begin(); block.isValid(); block = block.next())
        starts.push_back(block.position());
    double first = 0;
    double worst = 0;
    times.clear();
    for (std::size_t q = 0; q < red.size(); ++q) {
        clock.restart();
        const QString explanation = tips->explanationAt(pane, starts[std::size_t(red[q])]);
        const double ms = milliseconds(clock);
        if (q == 0)
            first = ms;
        else
            times.push_back(ms);
        worst = std::max(worst, ms);
        if (explanation.isEmpty()) {
            std::fprintf(stderr, "no explanation for red line %d\n", red[q]);
            return 1;
        }
    }
    std::printf("explanations waited on: first %.1f ms; then median %.2f ms, worst "
                "%.2f ms\n",
                first, median(times),
                times.empty() ? 0 : *std::max_element(times.begin(), times.end()));

    pane->setFocus();
    pane->setSelStart(0);
    double worstKey = 0;
    int presses = 0;
    for (const auto modifiers : {Qt::NoModifier, Qt::ShiftModifier}) {
        for (int position = -1; position != pane->SelStart() && presses < 100000;) {
            position = pane->SelStart();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_F8, modifiers);
            clock.restart();
            QApplication::sendEvent(pane, &press);
            worstKey = std::max(worstKey, milliseconds(clock));
            ++presses;
        }
    }
    std::printf("F8 and Shift+F8 across the document: %d presses, worst %.2f ms\n", presses,
                worstKey);
    std::printf("longest freeze after the run: %.1f ms\n", std::max(hoverGap / 1e6, worstKey));
    return 0;
}
