// Documents of any size in the window, step by step: for each step the time, the processor time
// of the process (all its threads; on a busy machine it tells more than the clock), the longest
// time the event loop went without a turn (a zero-interval timer counts the turns, so a yield
// counts as a turn too) and the process's peak memory during the step (the high-water mark of its
// resident memory, reset before the step). The window is shown, and each step ends with the paint
// that its result asks for. One line per step, tab-separated, for bench/huge_documents.sh:
//   step <TAB> name <TAB> ms <TAB> processor ms <TAB> longest gap ms <TAB> peak MB <TAB> note
//
//   bench_huge_documents load-html PAGE [TEXT] [--limit S]
//       "Load HTML #1" of the page, as the button does once its dialog has handed back the file,
//       with the web engine started before (the start is timed as a step of its own); with TEXT,
//       a file of the page's text, it tells whether the pane holds that text.
//   bench_huge_documents documents A B [--limit S]
//       A into document 1 and B into document 2 as "Load HTML" ends (the page text file loaded,
//       then the closing carriage return), "Find Differences" in display mode 1, the switch to
//       mode 2, "Find Differences" in mode 2 and the switch back to mode 1.
//   bench_huge_documents chromium PAGE CHROMIUM [--runs N] [--limit S]
//       Debian's headless Chromium: the load of the page and its body's innerText, as the page
//       measures them (chromium_timing.h).
// A step that has not ended when the limit (default 900 s) has passed is printed with what it
// reached, and the program ends with status 3.
#include "app/form1.h"
#include "chromium_timing.h"
#include "loading/load_commands.h"
#include "loading/rtb_load.h"
#include "platform/dialog_service.h"
// The same source builds against an earlier tree (the baseline of bench/huge_documents.sh), which
// may have no long operations and no closing-return helper.
#if __has_include("platform/long_operation.h")
#include "platform/long_operation.h"
#define VANTOREL_HAS_LONG_OPERATIONS 1
#endif
#include "platform/rich_text_box.h"
#include "platform/web_browser.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// The high-water mark of the resident memory since the last reset, in MB.
double peakMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
        }
    }
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024;
}

double processorMs()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Starts the high-water mark afresh from the memory in use now.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Message boxes answer at once, and are printed: a bench must never wait for a person.
class NoDialogs final : public DialogService
{
public:
    MsgBoxResult message(const MessageRequest &request) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(request.text));
        return request.yesNo() ? MsgBoxResult::No : MsgBoxResult::Ok;
    }
    QString input(const InputRequest &) override { return {}; }
    QStringList chooseFiles(const FileDialogRequest &) override { return {}; }
};

// Times steps and the turns of the event loop during them. A watchdog thread ends the program
// with what the running step reached when the limit passes.
class Steps
{
public:
    explicit Steps(int limitSeconds)
    {
        m_clock.start();
        m_ticker.setInterval(0);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] { turn(); });
        m_ticker.start();
        std::thread([this, limitSeconds] {
            std::this_thread::sleep_for(std::chrono::seconds(limitSeconds));
            const qint64 now = m_clock.nsecsElapsed();
            const qint64 gap = std::max(m_gap.load(), now - m_lastTurn.load());
            std::printf("step\t%s\t%.0f\t%.0f\t%.1f\t%.0f\tdid not complete within %d s\n",
                        m_name.load(), (now - m_start.load()) / 1e6,
                        processorMs() - m_processor.load(), gap / 1e6, peakMegabytes(),
                        limitSeconds);
            std::fflush(stdout);
            ::_exit(3);
        }).detach();
    }

    // Runs a step, then (untimed) the note that describes its result.
    template<typename Step, typename Note> void run(const char *name, Step step, Note note)
    {
        QApplication::processEvents();
        turn();
        m_name = name;
        m_gap = 0;
        resetPeak();
        m_processor = processorMs();
        m_start = m_clock.nsecsElapsed();
        step();
        QApplication::processEvents(); // the paint that the step's result asks for
        turn();
        const double ms = (m_clock.nsecsElapsed() - m_start) / 1e6;
        const double processor = processorMs() - m_processor;
        const double gap = m_gap / 1e6;
        const double peak = peakMegabytes();
        m_name = "describing the result";
        std::printf("step\t%s\t%.0f\t%.0f\t%.1f\t%.0f\t%s\n", name, ms, processor, gap, peak,
                    qPrintable(note()));
        std::fflush(stdout);
    }

private:
    void turn()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 gap = now - m_lastTurn.load();
        m_gap = std::max(m_gap.load(), gap);
        m_lastTurn = now;
        // Where the long gaps are, for whoever looks into them.
        if (gap > kReportedGap) {
#ifdef VANTOREL_HAS_LONG_OPERATIONS
            const LongOperation *operation = LongOperation::current();
            std::fprintf(stderr, "gap of %.0f ms in %s, %s\n", gap / 1e6, m_name.load(),
                         operation ? qPrintable(operation->activity()) : "no operation");
#else
            std::fprintf(stderr, "gap of %.0f ms in %s\n", gap / 1e6, m_name.load());
#endif
        }
    }

    static constexpr qint64 kReportedGap = 50'000'000;

    QElapsedTimer m_clock;
    QTimer m_ticker;
    std::atomic<const char *> m_name {"start"};
    std::atomic<qint64> m_start {0};
    std::atomic<double> m_processor {0};
    std::atomic<qint64> m_lastTurn {0};
    std::atomic<qint64> m_gap {0};
};

QString linesOf(const RichTextBox &pane)
{
    return QStringLiteral("%1 lines").arg(pane.Text().count(QLatin1Char('\r')));
}

// Whether the pane holds the page's text as a reader sees it (given as a file, one line a line),
// or something else, such as the page's source, which a failed load leaves.
QString pageTextCheck(const RichTextBox &pane, const QString &textFile)
{
    if (textFile.isEmpty())
        return {};
    QFile file(textFile);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral(", no text to check against");
    QString expected = QString::fromUtf8(file.readAll());
    expected.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return pane.Text().startsWith(expected.left(expected.size() - 1))
        ? QStringLiteral(", the page's text")
        : QStringLiteral(", NOT the page's text");
}

int loadHtml(const QString &page, const QString &text, int limit)
{
    QTemporaryDir temp;
    qputenv("TEMP", QFile::encodeName(temp.path()));
    Form1 form;
    form.setOptionValue(form.Option1, true);
    form.show();
    Steps steps(limit);
    steps.run(
        "start the web engine",
        [&] {
            form.WebBrowser1->Navigate(QStringLiteral("about:blank"));
            form.WebBrowser1->WaitWhileLoading();
        },
        [] { return QString(); });
    steps.run(
        "Load HTML of the page", [&] { LoadCommands::LoadHtmlFile(form, 1, page); },
        [&] { return linesOf(*form.RichTextBox1) + pageTextCheck(*form.RichTextBox1, text); });
    return 0;
}

int documents(const QString &path1, const QString &path2, int limit)
{
    Form1 form;
    form.setOptionValue(form.Option1, true);
    form.show();
    Steps steps(limit);
    // What "Load HTML" does with the page text file: loads it, then adds the closing CR.
    auto fill = [&](RichTextBox &pane, const QString &path) {
        RTB::LoadRTB(pane, path);
#ifdef VANTOREL_HAS_LONG_OPERATIONS
        RTB::AppendClosingReturn(pane);
#else
        pane.setText(pane.Text() + QLatin1Char('\r'));
#endif
    };
    steps.run(
        "fill document 1", [&] { fill(*form.RichTextBox1, path1); },
        [&] { return linesOf(*form.RichTextBox1); });
    steps.run(
        "fill document 2", [&] { fill(*form.RichTextBox2, path2); },
        [&] { return linesOf(*form.RichTextBox2); });
    auto listed = [&] {
        return QStringLiteral("listed %1 and %2")
            .arg(linesOf(*form.RichTextBox3), linesOf(*form.RichTextBox4));
    };
    auto nothing = [] { return QString(); };
    steps.run(
        "Find Differences, mode 1", [&] { form.PushButton1->click(); }, listed);
    steps.run(
        "switch to mode 2", [&] { form.setOptionValue(form.Option2, true); }, nothing);
    steps.run(
        "Find Differences, mode 2", [&] { form.PushButton1->click(); }, listed);
    steps.run(
        "switch to mode 1", [&] { form.setOptionValue(form.Option1, true); }, nothing);
    return 0;
}

int chromium(const QString &page, const QString &program, int runs, int limit)
{
    QFile source(page);
    if (!source.open(QIODevice::ReadOnly))
        return 2;
    QTemporaryDir folder;
    const QString instrumented = folder.filePath(QStringLiteral("instrumented.htm"));
    QFile copy(instrumented);
    const QByteArray bytes = instrumentedPage(source.readAll());
    if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size())
        return 2;
    copy.close();
    const ChromiumFigures figures = timeChromium(program, instrumented, runs, limit * 1000);
    if (figures.load.values.empty())
        return 1;
    std::printf("step\tChromium load + innerText\t%.0f\t\t\t\t%lld characters; load %.0f ms, "
                "innerText %.0f ms, whole process %.0f ms (medians of %zu)\n",
                figures.load.median() + figures.innerText.median(),
                static_cast<long long>(figures.length), figures.load.median(),
                figures.innerText.median(), figures.wall.median(), figures.load.values.size());
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    WebBrowser::prepareProcess();
    QApplication application(argc, argv);
    QStringList arguments = QApplication::arguments().mid(1);
    int limit = 900;
    int runs = 3;
    for (qsizetype i = 0; i + 1 < arguments.size();) {
        if (arguments.at(i) == QLatin1String("--limit"))
            limit = arguments.at(i + 1).toInt();
        else if (arguments.at(i) == QLatin1String("--runs"))
            runs = arguments.at(i + 1).toInt();
        else {
            ++i;
            continue;
        }
        arguments.remove(i, 2);
    }
    NoDialogs dialogs;
    SetDialogs(&dialogs);
    const QString scenario = arguments.value(0);
    if (scenario == QLatin1String("load-html") && (arguments.size() == 2 || arguments.size() == 3))
        return loadHtml(arguments.at(1), arguments.value(2), limit);
    if (scenario == QLatin1String("documents") && arguments.size() == 3)
        return documents(arguments.at(1), arguments.at(2), limit);
    if (scenario == QLatin1String("chromium") && arguments.size() == 3)
        return chromium(arguments.at(1), arguments.at(2), runs, limit);
    std::fprintf(stderr,
                 "usage: %s load-html PAGE | documents A B | chromium PAGE CHROMIUM [--runs N] "
                 "[--limit SECONDS]\n",
                 argv[0]);
    return 2;
}
