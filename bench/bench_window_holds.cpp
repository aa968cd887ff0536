// How long the window goes unanswered during the commands that work on whole documents: the two
// documents go into the panes (untimed), "Find Differences" runs in display mode 1, then one
// command is measured. A 10 ms timer ticks all along; the longest time between two ticks is the
// longest hold of the event loop. One line, tab-separated, for bench/window_holds.sh:
//   step <TAB> name <TAB> ms <TAB> longest hold ms <TAB> its processor ms <TAB> peak MB <TAB> note
// The processor ms are the most processor time that the window's thread spent between two ticks:
// on a busy machine the clock's hold grows with the load, the processor's does not.
//
//   bench_window_holds find A B            "Find Differences"; 1 s into it a click in document 1's
//                                          pane, whose answer time is the note
//   bench_window_holds report A B OUT      "Save Report..." to OUT (replaced)
//   bench_window_holds copy 1|2 A B        "Copy Result #1/#2 To Clipboard", then both forms of
//                                          the clipboard asked for, as a program that pastes
//                                          asks for them (the window answers such requests)
// The peak is the high-water mark of the resident memory during the step; /usr/bin/time -v gives
// that of the whole process.
#include "app/form1.h"
#include "loading/rtb_load.h"
#include "platform/dialog_service.h"
#include "platform/long_operation.h"
#include "platform/rich_text_box.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <time.h>

namespace {

double peakMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
        }
    }
    return 0;
}

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Message boxes answer at once (No to a question); the file dialog gives the report's name.
class Answers final : public DialogService
{
public:
    QString file;
    MsgBoxResult message(const MessageRequest &request) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(request.text));
        return request.yesNo() ? MsgBoxResult::No : MsgBoxResult::Ok;
    }
    QString input(const InputRequest &) override { return {}; }
    QStringList chooseFiles(const FileDialogRequest &) override { return {file}; }
};

// The ticks of a 10 ms timer, and the longest time between two of them.
class Ticks
{
public:
    Ticks()
    {
        m_clock.start();
        m_timer.setInterval(10);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start();
    }
    void restart()
    {
        m_last = m_clock.nsecsElapsed();
        m_lastProcessor = threadProcessorNs();
        m_longest = 0;
        m_longestProcessor = 0;
    }
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 processor = threadProcessorNs();
        m_longest = std::max(m_longest, now - m_last);
        const qint64 spent = processor - m_lastProcessor;
        m_longestProcessor = std::max(m_longestProcessor, spent);
        m_lastProcessor = processor;
        // Where the long holds are, for whoever looks into them.
        if (now - m_last > kReportedHold) {
            const LongOperation *operation = LongOperation::current();
            std::fprintf(stderr, "hold of %.0f ms (processor %.0f ms) at %.0f ms: %s %.3f\n",
                         (now - m_last) / 1e6, spent / 1e6, now / 1e6,
                         operation ? qPrintable(operation->activity()) : "no operation",
                         operation ? operation->progress() : 0.0);
        }
        m_last = now;
    }
    double longestMs() const { return m_longest / 1e6; }
    // The most processor time that the window's thread spent between two ticks: the hold as an
    // idle machine would see it, when other programs share the processors.
    double longestProcessorMs() const { return m_longestProcessor / 1e6; }

private:
    static constexpr qint64 kReportedHold = 60'000'000;

    QElapsedTimer m_clock;
    QTimer m_timer;
    static qint64 threadProcessorNs()
    {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    }

    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_lastProcessor = 0;
    qint64 m_longestProcessor = 0;
};

// A click posted from another thread at a given moment, as the window system delivers one, and
// the time until the widget has taken both of its events.
class LateClick : public QObject
{
public:
    LateClick(QWidget *target, int afterMs)
        : m_target(target)
    {
        target->installEventFilter(this);
        m_clock.start();
        m_thread = std::thread([this, afterMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
            const QPointF at(m_target->width() / 2.0, m_target->height() / 2.0);
            m_posted = m_clock.nsecsElapsed();
            QCoreApplication::postEvent(m_target,
                                        new QMouseEvent(QEvent::MouseButtonPress, at, at, at,
                                                        Qt::LeftButton, Qt::LeftButton,
                                                        Qt::NoModifier));
            QCoreApplication::postEvent(m_target,
                                        new QMouseEvent(QEvent::MouseButtonRelease, at, at, at,
                                                        Qt::LeftButton, Qt::NoButton,
                                                        Qt::NoModifier));
        });
    }
    ~LateClick() override { m_thread.join(); }
    // -1 while the click has not been answered.
    double answerMs() const { return m_answered < 0 ? -1 : (m_answered - m_posted) / 1e6; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_target && event->type() == QEvent::MouseButtonRelease
            && m_answered < 0)
            m_answered = m_clock.nsecsElapsed();
        return false;
    }

private:
    QWidget *m_target;
    QElapsedTimer m_clock;
    std::atomic<qint64> m_posted {0};
    qint64 m_answered = -1;
    std::thread m_thread;
};

template<typename Step, typename Note> void measure(Ticks &ticks, const char *name, Step step,
                                                    Note note)
{
    QApplication::processEvents();
    resetPeak();
    QElapsedTimer clock;
    clock.start();
    ticks.restart();
    step();
    QApplication::processEvents();
    ticks.tick();
    std::printf("step\t%s\t%lld\t%.1f\t%.1f\t%.0f\t%s\n", name, clock.elapsed(),
                ticks.longestMs(), ticks.longestProcessorMs(), peakMegabytes(),
                qPrintable(note()));
    std::fflush(stdout);
}

void fill(RichTextBox &pane, const QString &path)
{
    RTB::LoadRTB(pane, path);
    RTB::AppendClosingReturn(pane);
}

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments().mid(1);
    const QString command = arguments.value(0);
    const int shift = command == QLatin1String("copy") ? 1 : 0;
    if (arguments.size() < 3 + shift
        || (command != QLatin1String("find") && command != QLatin1String("report")
            && command != QLatin1String("copy"))) {
        std::fprintf(stderr, "usage: %s find A B | report A B OUT | copy 1|2 A B\n", argv[0]);
        return 2;
    }
    Answers answers;
    SetDialogs(&answers);
    Form1 form;
    form.setOptionValue(form.Option1, true);
    form.show();
    fill(*form.RichTextBox1, arguments.at(1 + shift));
    fill(*form.RichTextBox2, arguments.at(2 + shift));
    Ticks ticks;
    if (command == QLatin1String("find")) {
        std::unique_ptr<LateClick> click;
        measure(
            ticks, "Find Differences",
            [&] {
                click = std::make_unique<LateClick>(form.RichTextBox1->viewport(), 1000);
                form.PushButton1->click();
                // A run shorter than a second: the click comes after it.
                while (click->answerMs() < 0)
                    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            },
            [&] { return QStringLiteral("click answered in %1 ms").arg(click->answerMs()); });
        return 0;
    }
    form.PushButton1->click();
    if (command == QLatin1String("report")) {
        answers.file = arguments.at(3);
        QFile::remove(answers.file);
        measure(
            ticks, "Save Report",
            [&] { form.findChild<QAction *>(QStringLiteral("SaveReportAction"))->trigger(); },
            [&] { return QStringLiteral("%1 bytes").arg(QFile(answers.file).size()); });
        return 0;
    }
    const bool one = arguments.at(1) == QLatin1String("1");
    qsizetype sizes[2] = {0, 0};
    measure(
        ticks, one ? "Copy Result #1" : "Copy Result #2",
        [&] {
            (one ? form.PushButton8 : form.PushButton9)->click();
            const QMimeData *data = QGuiApplication::clipboard()->mimeData();
            sizes[0] = data ? data->data(QStringLiteral("text/plain")).size() : 0;
            sizes[1] = data ? data->data(QStringLiteral("text/html")).size() : 0;
        },
        [&] { return QStringLiteral("plain %1 bytes, html %2 bytes").arg(sizes[0]).arg(sizes[1]); });
    return 0;
}
