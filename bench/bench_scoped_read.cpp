// Times the text read of a loaded page within a scope of `only` and `without` rules, against the
// read of its whole body, in the same process and on the same load: the page is loaded once and
// read RUNS times each way (the read leaves the page as it was, so each read meets the same page).
// Run by hand:
//   bench_scoped_read PAGE [--only SELECTOR]... [--without SELECTOR]... [--runs N]
// Prints one line per way: the median, the fastest and the slowest read in ms, and the length of
// the text read.

#include "app/form1.h"
#include "platform/page_scope.h"
#include "platform/web_browser.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void print(const char *what, std::vector<double> times, qsizetype length)
{
    std::sort(times.begin(), times.end());
    std::printf("%-28s median %8.1f ms   fastest %8.1f   slowest %8.1f   %lld characters\n", what,
                times[times.size() / 2], times.front(), times.back(),
                static_cast<long long>(length));
}

} // namespace

int main(int argc, char *argv[])
{
    WebBrowser::prepareProcess();
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    QString page;
    PageScope scope;
    int runs = 5;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--only") && i + 1 < arguments.size())
            scope.only.append(arguments.at(++i));
        else if (argument == QLatin1String("--without") && i + 1 < arguments.size())
            scope.without.append(arguments.at(++i));
        else if (argument == QLatin1String("--runs") && i + 1 < arguments.size())
            runs = std::max(1, arguments.at(++i).toInt());
        else
            page = argument;
    }
    if (page.isEmpty() || scope.isEmpty()) {
        std::fprintf(stderr,
                     "usage: bench_scoped_read PAGE [--only SELECTOR]... "
                     "[--without SELECTOR]... [--runs N]\n");
        return 2;
    }

    Form1 form;
    form.show();
    WebBrowser &browser = *form.WebBrowser1;
    browser.Navigate(QUrl::fromLocalFile(QFileInfo(page).absoluteFilePath()).toString());
    if (!browser.WaitWhileLoading())
        return 3;
    std::vector<double> whole;
    std::vector<double> scoped;
    qsizetype wholeLength = 0;
    qsizetype scopedLength = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        browser.setTextScope({});
        timer.start();
        wholeLength = browser.DocumentBodyInnerText().size();
        whole.push_back(double(timer.nsecsElapsed()) / 1e6);
        browser.setTextScope(scope);
        timer.start();
        scopedLength = browser.DocumentBodyInnerText().size();
        scoped.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("page %s, platform %s, %d runs\n", qPrintable(page),
                qPrintable(QApplication::platformName()), runs);
    print("whole body", whole, wholeLength);
    print("within the scope", scoped, scopedLength);
    return 0;
}
