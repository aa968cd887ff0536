// Times turning a large local HTML page into the page text file, and what the web engine costs
// around it:
//   - the window's first paint, and whether the engine had started by then (it should not);
//   - the engine's start-up: the first Navigate (of about:blank) until it is complete, and the
//     part of it that holds the user-interface thread;
//   - HTML::PageToTextFile on a generated page of about 2 MB (headings, paragraphs, lists,
//     tables), with the browser placed below the window's client area as the program places it,
//     and with the browser hidden;
//   - side by side, Debian's headless Chromium reading document.body.innerText of the same page
//     in a fresh process with a fresh profile, when a chromium executable is given or found;
//   - HTML::PageToTextFile on a small static page (no scripts), where any wait after the load
//     shows plainly, and on a script-heavy page that runs a fixed amount of script at load
//     (about 300 ms with V8's JIT on this class of machine), with the script's own time as the
//     page measured it and whether WebAssembly is there (it is not when V8 runs jitless).
//
// Run by hand; bench/page_to_text_vs_chromium.sh installs chromium, builds and runs this, and
// bench/page_to_text_jitless.sh compares the two small pages with and without the JIT:
//   bench_page_to_text [--runs N] [--bytes N] [--chromium PATH] [--pages all|small]
//                      [--jitless yes|no]
// --pages small times the two small pages only. --jitless adds --js-flags=--jitless (yes) or
// --js-flags=--no-jitless (no) to QTWEBENGINE_CHROMIUM_FLAGS before the engine starts; without
// it the engine runs as the program starts it.
//   bench_page_to_text --write-page FOLDER     only writes generated.htm and
//                                              generated-instrumented.htm there, for other
//                                              benchmarks
// Prints one line per measurement: the median, the fastest and the slowest of the runs, in ms.

#include "app/form1.h"
#include "chromium_timing.h"
#include "loading/page_to_text.h"
#include "platform/web_browser.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Options
{
    int runs = 5;
    qsizetype bytes = 2 * 1024 * 1024;
    QString chromium;
    QString writePage;
    bool smallPagesOnly = false;
    QString jitless;
};

Options parse(const QStringList &arguments)
{
    Options options;
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        const QString &name = arguments.at(i);
        const QString &value = arguments.at(i + 1);
        if (name == QLatin1String("--runs"))
            options.runs = std::max(1, value.toInt());
        else if (name == QLatin1String("--bytes"))
            options.bytes = std::max<qsizetype>(1024, value.toLongLong());
        else if (name == QLatin1String("--chromium"))
            options.chromium = value;
        else if (name == QLatin1String("--write-page"))
            options.writePage = value;
        else if (name == QLatin1String("--pages"))
            options.smallPagesOnly = value == QLatin1String("small");
        else if (name == QLatin1String("--jitless"))
            options.jitless = value;
    }
    if (options.chromium.isEmpty())
        options.chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    return options;
}

// A release-notes-like page of the given size: sections of headings, paragraphs, lists and
// tables, from a fixed seed so every run reads the same page.
QByteArray generatePage(qsizetype bytes)
{
    static const char *const words[]
        = {"calendar", "reminder", "week",  "import",   "colour", "printer", "shared", "event",
           "midnight", "search",   "title", "location", "update", "setting", "screen", "memory",
           "release",  "fixed",    "known", "issue",    "Zürich", "café",    "naïve",  "über",
           "the",      "a",        "of",    "to",       "and",    "with",    "now",    "no"};
    QRandomGenerator random(20240312);
    auto sentence = [&](int count) {
        QByteArray text;
        for (int i = 0; i < count; ++i) {
            text += words[random.bounded(int(std::size(words)))];
            text += i + 1 < count ? ' ' : '.';
        }
        text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
        return text;
    };
    QByteArray html = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                      "<title>Generated release notes</title></head><body>\n";
    for (int section = 1; html.size() < bytes; ++section) {
        html += "<h2>Section " + QByteArray::number(section) + "</h2>\n";
        for (int p = 0; p < 3; ++p)
            html += "<p>" + sentence(12) + ' ' + sentence(20) + ' ' + sentence(8) + "</p>\n";
        html += "<ul>\n";
        for (int item = 0; item < 8; ++item)
            html += "  <li>" + sentence(9) + "</li>\n";
        html += "</ul>\n<table>\n";
        for (int row = 0; row < 10; ++row) {
            html += "  <tr>";
            for (int cell = 0; cell < 4; ++cell)
                html += "<td>" + sentence(3) + "</td>";
            html += "</tr>\n";
        }
        html += "</table>\n";
    }
    return html + "</body></html>\n";
}

// A page whose scripts do a fixed amount of work at load, half while the page is parsed and
// half in its load handler, and then write into the body how long the work took, a checksum and
// the type of WebAssembly. The work is mostly plain JavaScript (loops, calls, property reads),
// where the JIT matters, with some sorting and string building.
QByteArray scriptHeavyPage()
{
    return QByteArrayLiteral(R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>Script-heavy page</title></head><body>
<h1>Script-heavy page</h1>
<p id="result">not run</p>
<ol id="items"></ol>
<script>
var started = performance.now();
function work(rounds) {
  var total = 0;
  function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }
  for (var r = 0; r < rounds; ++r) {
    var items = [];
    for (var i = 0; i < 1000; ++i) items.push({ key: (i * 7919 + r) % 1009, name: 'item ' + i });
    items.sort(function (a, b) { return a.key - b.key || (a.name < b.name ? -1 : 1); });
    var x = 0;
    for (var i = 0; i < 100000; ++i) x = (x * 31 + items[i % 1000].key) % 1000003;
    total += x + fib(18);
    var s = '';
    for (var i = 0; i < 300; ++i) s += items[i].name.charAt(i % 5);
    total += s.length;
  }
  return total;
}
var checksum = work(45);
var list = document.getElementById('items');
for (var i = 0; i < 300; ++i) {
  var item = document.createElement('li');
  item.textContent = 'Generated item ' + i + ' of ' + checksum;
  list.appendChild(item);
}
addEventListener('load', function () {
  checksum += work(45);
  document.getElementById('result').textContent = 'script ms: '
    + (performance.now() - started).toFixed(1) + '; checksum: ' + checksum
    + '; WebAssembly: ' + typeof WebAssembly;
});
</script>
</body></html>
)");
}

void print(const char *name, const Series &series)
{
    if (series.values.empty())
        return;
    std::printf("%-58s median %8.1f ms   fastest %8.1f   slowest %8.1f   (%zu runs)\n", name,
                series.median(), series.fastest(), series.slowest(), series.values.size());
}

double elapsedMs(const QElapsedTimer &timer) { return double(timer.nsecsElapsed()) / 1e6; }

// Waits in the event loop for the window's first paint and tells how long it took from show().
class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            ms = elapsedMs(timer);
        }
        return QObject::eventFilter(watched, event);
    }
    QElapsedTimer timer;
    bool painted = false;
    double ms = 0;
};

Series timePageToText(WebBrowser &browser, const QString &page, int runs, qsizetype *textBytes)
{
    Series series;
    for (int run = 0; run < runs; ++run) {
        QString address = page;
        QElapsedTimer timer;
        timer.start();
        const QString path = HTML::PageToTextFile(browser, address);
        series.add(elapsedMs(timer));
        *textBytes = QFileInfo(path).size();
    }
    return series;
}

// The steps of the page-to-text operation timed one by one: the load, and the text.
void timeSteps(WebBrowser &browser, const QString &page, int runs, Series &load, Series &text)
{
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        browser.Navigate(page);
        browser.WaitWhileLoading();
        load.add(elapsedMs(timer));
        timer.restart();
        browser.DocumentBodyInnerText();
        text.add(elapsedMs(timer));
    }
}

// Adds the V8 flag that turns the JIT off (yes) or on (no) to the engine's flags; it has to be
// set before the engine starts.
void setJitless(const QString &jitless)
{
    if (jitless.isEmpty())
        return;
    const QByteArray name("QTWEBENGINE_CHROMIUM_FLAGS");
    QByteArray flags = qgetenv(name.constData()).trimmed();
    if (!flags.isEmpty())
        flags += ' ';
    flags += jitless == QLatin1String("yes") ? "--js-flags=--jitless" : "--js-flags=--no-jitless";
    qputenv(name.constData(), flags);
}

// Times the small static page and the script-heavy page; of the latter, also the script's own
// time as the page wrote it into its text, and whether WebAssembly was there.
void timeSmallPages(WebBrowser &browser, const QString &staticPage, const QString &scriptPage,
                    int runs)
{
    qsizetype textBytes = 0;
    // A load of each first, so that neither carries the costs of a first load.
    for (const QString &page : {staticPage, scriptPage}) {
        QString warmUp = page;
        HTML::PageToTextFile(browser, warmUp);
    }
    const Series staticSeries = timePageToText(browser, staticPage, runs, &textBytes);
    print("PageToTextFile, small static page (no scripts)", staticSeries);

    Series scriptSeries;
    Series scriptOwn;
    QString wasm = QStringLiteral("(not read)");
    const QRegularExpression result(
        QStringLiteral("script ms: ([0-9.]+); checksum: [0-9]+; WebAssembly: (\\w+)"));
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const HTML::PageText text = HTML::ReadPageText(browser, scriptPage);
        scriptSeries.add(elapsedMs(timer));
        const QRegularExpressionMatch match = result.match(text.text);
        if (match.hasMatch()) {
            scriptOwn.add(match.captured(1).toDouble());
            wasm = match.captured(2);
        }
    }
    print("PageToTextFile, script-heavy page", scriptSeries);
    print("  its script's own time, as the page measured it", scriptOwn);
    std::printf("  script results in the text: %zu of %d loads; WebAssembly: %s (undefined: "
                "jitless)\n\n",
                scriptOwn.values.size(), runs, qPrintable(wasm));
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const Options options = parse(arguments);
    setJitless(options.jitless);
    WebBrowser::prepareProcess();
    QApplication application(argc, argv);

    QTemporaryDir temporary;
    const QDir folder(options.writePage.isEmpty() ? temporary.path() : options.writePage);
    qputenv("TEMP", QFile::encodeName(folder.path()));
    const QByteArray html = generatePage(options.bytes);
    const QString page = folder.filePath(QStringLiteral("generated.htm"));
    const QString instrumented = folder.filePath(QStringLiteral("generated-instrumented.htm"));
    const QString staticPage = folder.filePath(QStringLiteral("static.htm"));
    const QString scriptPage = folder.filePath(QStringLiteral("script-heavy.htm"));
    for (const auto &[path, bytes] :
         {std::pair {page, html}, std::pair {instrumented, instrumentedPage(html)},
          std::pair {staticPage, generatePage(32 * 1024)},
          std::pair {scriptPage, scriptHeavyPage()}}) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 2;
    }
    if (!options.writePage.isEmpty())
        return 0;
    std::printf("engine flags: QTWEBENGINE_CHROMIUM_FLAGS=\"%s\"\n",
                qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").constData());
    if (!options.smallPagesOnly)
        std::printf("page: %s, %lld bytes; ", qPrintable(page),
                    static_cast<long long>(html.size()));
    std::printf("platform %s; %d runs each\n\n", qPrintable(QApplication::platformName()),
                options.runs);

    Form1 form;
    FirstPaint firstPaint;
    form.installEventFilter(&firstPaint);
    firstPaint.timer.start();
    form.show();
    QElapsedTimer waited;
    waited.start();
    while (!firstPaint.painted && waited.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    form.removeEventFilter(&firstPaint);
    std::printf("%-58s %8.1f ms   (engine started by then: %s)\n", "window: show() to first paint",
                firstPaint.ms, form.WebBrowser1->view() ? "yes" : "no");

    WebBrowser &browser = *form.WebBrowser1;
    QElapsedTimer startup;
    startup.start();
    browser.Navigate(QStringLiteral("about:blank"));
    const double blocking = elapsedMs(startup);
    browser.WaitWhileLoading();
    const double started = elapsedMs(startup);
    std::printf("%-58s %8.1f ms\n", "engine start-up: first Navigate until complete", started);
    std::printf("%-58s %8.1f ms\n", "  of which the Navigate call itself (UI thread held)",
                blocking);

    {
        // A second browser of its own: what a fresh profile and page cost once the engine runs.
        WebBrowser second;
        QElapsedTimer timer;
        timer.start();
        second.Navigate(QStringLiteral("about:blank"));
        second.WaitWhileLoading();
        std::printf("%-58s %8.1f ms\n\n", "another browser once the engine runs", elapsedMs(timer));
    }

    timeSmallPages(browser, staticPage, scriptPage, options.runs);
    if (options.smallPagesOnly)
        return 0;

    qsizetype textBytes = 0;
    // One load first, so that the figures below do not carry the first page's extra costs.
    QString warmUp = page;
    HTML::PageToTextFile(browser, warmUp);

    const Series placed = timePageToText(browser, page, options.runs, &textBytes);
    Series placedLoad;
    Series placedText;
    timeSteps(browser, page, options.runs, placedLoad, placedText);

    browser.hide();
    const Series hidden = timePageToText(browser, page, options.runs, &textBytes);
    Series hiddenLoad;
    Series hiddenText;
    timeSteps(browser, page, options.runs, hiddenLoad, hiddenText);
    browser.show();

    print("PageToTextFile, placed below the client area", placed);
    print("  load (Navigate until ReadyState 4)", placedLoad);
    print("  body innerText", placedText);
    print("PageToTextFile, hidden", hidden);
    print("  load (Navigate until ReadyState 4)", hiddenLoad);
    print("  body innerText", hiddenText);
    std::printf("page text file: %lld bytes\n\n", static_cast<long long>(textBytes));

    if (options.chromium.isEmpty()) {
        std::printf("headless Chromium: not found (give --chromium PATH or install chromium)\n");
        return 0;
    }
    const ChromiumFigures chromium = timeChromium(options.chromium, instrumented, options.runs);
    print("headless Chromium: whole process (start, load, innerText)", chromium.wall);
    print("  load (navigation start to load event)", chromium.load);
    print("  body innerText", chromium.innerText);
    std::printf("innerText length: %lld characters\n\n", static_cast<long long>(chromium.length));
    if (!chromium.load.values.empty()) {
        const double reference = chromium.load.median() + chromium.innerText.median();
        std::printf("PageToTextFile (placed) / Chromium load + innerText:   %.2f\n",
                    placed.median() / reference);
        std::printf("PageToTextFile (hidden) / Chromium load + innerText:   %.2f\n",
                    hidden.median() / reference);
        std::printf("engine start-up + PageToTextFile / Chromium process:   %.2f\n",
                    (started + placed.median()) / chromium.wall.median());
    }
    return 0;
}
