// "Find Differences" end to end in the window: the two documents already in their panes, one
// press of the button, and the run to its end, in display mode 1 (the full texts shown) or 2.
// Prints the time of the run, the longest time the event loop went without a turn during it
// (measured by a zero-interval timer, so it counts whatever a yield does too), and the process's
// peak memory. Run by hand, with documents such as bench/compare_vs_unix_tools.sh writes:
//   build-<name>/bench/bench_compare_window A B [--mode2]
#include "app/form1.h"
#include "platform/rich_text_box.h"
#include "rules/rules_file.h"
#include "rules/window_rules.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

long peakMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// The processor time of the whole process so far, in ms: on a busy machine it says more than the
// clock.
double processorMs()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

qsizetype lineCount(const RichTextBox &pane) { return pane.Text().count(QLatin1Char('\r')); }

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    bool mode2 = false;
    QString rulesFile;
    QStringList paths;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--mode2") == 0)
            mode2 = true;
        else if (std::strcmp(argv[i], "--rules") == 0 && i + 1 < argc)
            rulesFile = QString::fromLocal8Bit(argv[++i]);
        else
            paths << QString::fromLocal8Bit(argv[i]);
    }
    if (paths.size() != 2) {
        std::fprintf(stderr, "usage: %s FILE1 FILE2 [--mode2] [--rules FILE]\n", argv[0]);
        return 2;
    }

    Form1 form;
    if (!rulesFile.isEmpty())
        form.rules().setText(Rules::RulesFile::readChecked(rulesFile),
                             Rules::WindowRules::Keeping::ThisRun);
    form.setOptionValue(mode2 ? form.Option2 : form.Option1, true);
    form.show();
    QElapsedTimer clock;
    clock.start();
    form.RichTextBox1->LoadFile(paths.at(0));
    form.RichTextBox2->LoadFile(paths.at(1));
    QApplication::processEvents();
    std::printf("loaded %lld and %lld lines in %.0f ms; peak memory %ld MB\n",
                static_cast<long long>(lineCount(*form.RichTextBox1)),
                static_cast<long long>(lineCount(*form.RichTextBox2)), clock.nsecsElapsed() / 1e6,
                peakMegabytes());

    // Every turn of the event loop fires the timer once.
    qint64 lastTurn = 0;
    qint64 longestGap = 0;
    int turns = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestGap = std::max(longestGap, now - lastTurn);
        lastTurn = now;
        ++turns;
    });
    ticker.start();
    clock.restart();
    const double processorBefore = processorMs();
    form.PushButton1->click();
    const qint64 total = clock.nsecsElapsed();
    const double processor = processorMs() - processorBefore;
    longestGap = std::max(longestGap, total - lastTurn);
    ticker.stop();

    std::printf("Find Differences in mode %d%s: %.0f ms; longest gap between turns of the event "
                "loop %.1f ms over %d turns; listed %lld and %lld lines; peak memory %ld MB; "
                "processor time %.0f ms\n",
                mode2 ? 2 : 1, rulesFile.isEmpty() ? "" : " with rules", total / 1e6,
                longestGap / 1e6, turns, static_cast<long long>(lineCount(*form.RichTextBox3)),
                static_cast<long long>(lineCount(*form.RichTextBox4)), peakMegabytes(), processor);
    return 0;
}
