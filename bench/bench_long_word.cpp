// A line with no break opportunity in the panes: document 1 holds one word of 1,000,000 letters as
// its first line and 10,000 ordinary lines after it; document 2 the same lines, a tenth of them
// changed, without the word. Loads both from files, as "Load HTML" ends, then runs "Find
// Differences" in display mode 1 and again in mode 2, with the window shown. For each step and for
// the whole run it prints the time and the longest time the event loop went without a turn
// (measured by a zero-interval timer). Run by hand, several times (the machine's load shows):
//   build/bench/bench_long_word [WORD_LENGTH]        default 1000000
#include "app/form1.h"
#include "loading/rtb_load.h"
#include "platform/rich_text_box.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

constexpr int kOrdinaryLines = 10000;

QByteArray ordinaryLine(std::mt19937 &random)
{
    static const char *const words[]
        = {"the", "reader", "sees",    "text", "of",    "a",     "page", "which", "lines",
           "are", "found",  "missing", "in",   "other", "every", "word", "red",   "list"};
    QByteArray line;
    while (line.size() < 40) {
        if (!line.isEmpty())
            line += ' ';
        line += words[random() % std::size(words)];
    }
    return line;
}

void writeDocuments(const QString &path1, const QString &path2, int wordLength)
{
    std::mt19937 random(20261215);
    QByteArray one(qsizetype(wordLength), 'x');
    for (qsizetype i = 0; i < one.size(); ++i)
        one[i] = char('a' + random() % 26);
    one += '\n';
    QByteArray two;
    for (int i = 0; i < kOrdinaryLines; ++i) {
        const QByteArray line = ordinaryLine(random) + ' ' + QByteArray::number(i) + '\n';
        one += line;
        two += random() % 10 ? line : ordinaryLine(random) + " changed\n";
    }
    for (const auto &[path, bytes] : {std::pair {path1, one}, std::pair {path2, two}}) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            std::exit(2);
    }
}

// The time of a step and the longest gap between two turns of the event loop during it.
class Watch
{
public:
    Watch()
    {
        m_ticker.setInterval(0);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] { turn(); });
        m_whole.start();
        m_ticker.start();
    }

    template<typename Step> void step(const char *name, Step step)
    {
        turn();
        m_stepGap = 0;
        const qint64 start = m_whole.nsecsElapsed();
        step();
        QApplication::processEvents(); // the paint that the step's result asks for
        turn();
        std::printf("%-32s %8.0f ms; longest gap between turns of the event loop %7.1f ms\n", name,
                    (m_whole.nsecsElapsed() - start) / 1e6, m_stepGap / 1e6);
    }

    void finish()
    {
        turn();
        std::printf("%-32s %8.0f ms; longest gap between turns of the event loop %7.1f ms\n",
                    "whole run", m_whole.nsecsElapsed() / 1e6, m_longestGap / 1e6);
    }

private:
    void turn()
    {
        const qint64 now = m_whole.nsecsElapsed();
        m_stepGap = std::max(m_stepGap, now - m_lastTurn);
        m_longestGap = std::max(m_longestGap, now - m_lastTurn);
        m_lastTurn = now;
    }

    QTimer m_ticker;
    QElapsedTimer m_whole;
    qint64 m_lastTurn = 0;
    qint64 m_stepGap = 0;
    qint64 m_longestGap = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int wordLength = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir folder;
    const QString path1 = folder.filePath(QStringLiteral("one.txt"));
    const QString path2 = folder.filePath(QStringLiteral("two.txt"));
    writeDocuments(path1, path2, wordLength);

    Form1 form;
    form.setOptionValue(form.Option1, true);
    form.show();
    QApplication::processEvents();
    std::printf("one word of %d letters and %d ordinary lines\n", wordLength, kOrdinaryLines);

    Watch watch;
    watch.step("load both documents", [&] {
        RTB::LoadRTB1(form, path1);
        form.RichTextBox1->setText(form.RichTextBox1->Text() + QLatin1Char('\r'));
        RTB::LoadRTB2(form, path2);
        form.RichTextBox2->setText(form.RichTextBox2->Text() + QLatin1Char('\r'));
    });
    watch.step("Find Differences in mode 1", [&] { form.PushButton1->click(); });
    watch.step("switch to mode 2", [&] { form.setOptionValue(form.Option2, true); });
    watch.step("Find Differences in mode 2", [&] { form.PushButton1->click(); });
    watch.finish();
    return 0;
}
