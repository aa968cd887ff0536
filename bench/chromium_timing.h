/*
 * Times a page by having it report on itself. The caller saves what instrumentedPage returns and
 * passes that file's path to timeChromium, which starts one process per run, waits for it to exit
 * and cuts the JSON between the two RESULT marks out of its standard output. A run that fails adds
 * nothing, so a Series can hold fewer values than the runs asked for, or none.
 */
#pragma once

// Debian's headless Chromium as the yardstick of the page benchmarks: a page's load and the time
// its body's innerText takes, measured by the page itself in a fresh Chromium process with a
// fresh profile.

#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <vector>

// The same page with a script that, at its load event, reads the body's innerText and replaces
// the document with the figures, which Chromium's --dump-dom then prints.
inline QByteArray instrumentedPage(const QByteArray &page)
{
    // The load listener runs once loadEventStart is set, and the two clock readings enclose
    // nothing but innerText. JSON of three numbers holds no character that HTML escapes, so the
    // dump gives it back unchanged.
    const QByteArray script = R"(<script>
addEventListener('load', function () {
  var nav = performance.getEntriesByType('navigation')[0];
  var before = performance.now();
  var text = document.body.innerText;
  var after = performance.now();
  var result = JSON.stringify({ load: nav.loadEventStart, innerText: after - before,
                                length: text.length });
  document.documentElement.innerHTML = '<body><pre>RESULT' + result + 'RESULT</pre></body>';
});
</script>
)";
    QByteArray copy = page;
    // The last closing tag is taken because the same text may stand earlier, within a script or a
    // comment.
    copy.insert(copy.lastIndexOf("</body>"), script);
    return copy;
}

struct Series
{
    std::vector<double> values;

    void add(double value) { values.push_back(value); }
    // Sorts a copy, so values keeps the order of the runs. Of 9, 4, 6 it gives 6; of 8, 1, 4, 2 it
    // gives (2 + 4) / 2 = 3; of none, 0.
    double median() const
    {
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        return n == 0 ? 0 : (n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2);
    }
    // Needs at least one value, as does slowest.
    double fastest() const { return *std::min_element(values.begin(), values.end()); }
    double slowest() const { return *std::max_element(values.begin(), values.end()); }
};

struct ChromiumFigures
{
    Series wall;
    Series load;
    Series innerText;
    // In UTF-16 units, from the last run that gave figures; 0 if none did.
    qsizetype length = 0;
};

// Runs Chromium on an instrumented page (instrumentedPage) `runs` times, each within `limitMs`.
inline ChromiumFigures timeChromium(const QString &chromium, const QString &page, int runs,
                                    int limitMs = 120000)
{
    ChromiumFigures figures;
    for (int run = 0; run < runs; ++run) {
        // Declared before the process so that it is destroyed, and its folder removed, after it.
        QTemporaryDir profile;
        QProcess process;
        const QStringList arguments = {QStringLiteral("--headless"),
                                       QStringLiteral("--no-sandbox"),
                                       QStringLiteral("--disable-gpu"),
                                       QStringLiteral("--user-data-dir=") + profile.path(),
                                       QStringLiteral("--no-first-run"),
                                       QStringLiteral("--no-default-browser-check"),
                                       QStringLiteral("--disable-background-networking"),
                                       QStringLiteral("--disable-component-update"),
                                       QStringLiteral("--disable-default-apps"),
                                       QStringLiteral("--disable-extensions"),
                                       QStringLiteral("--disable-sync"),
                                       QStringLiteral("--metrics-recording-only"),
                                       QStringLiteral("--mute-audio"),
                                       QStringLiteral("--window-size=177,77"),
                                       QStringLiteral("--dump-dom"),
                                       QUrl::fromLocalFile(page).toString()};
        QElapsedTimer timer;
        timer.start();
        process.start(chromium, arguments);
        // False also when Chromium could not be started. The wait after the kill lets the process
        // end before its profile folder goes.
        if (!process.waitForFinished(limitMs)) {
            std::fprintf(stderr, "chromium did not finish\n");
            process.kill();
            process.waitForFinished();
            continue;
        }
        const double wall = double(timer.nsecsElapsed()) / 1e6;
        const QByteArray out = process.readAllStandardOutput();
        const QRegularExpression pattern(QStringLiteral("RESULT(\\{.*\\})RESULT"));
        const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(out));
        if (!match.hasMatch()) {
            std::fprintf(stderr, "chromium gave no figures: %s\n",
                         process.readAllStandardError().left(2000).constData());
            continue;
        }
        const QJsonObject result = QJsonDocument::fromJson(match.captured(1).toUtf8()).object();
        // All three are added together, so the same position in each belongs to the same run.
        figures.wall.add(wall);
        figures.load.add(result.value(QStringLiteral("load")).toDouble());
        figures.innerText.add(result.value(QStringLiteral("innerText")).toDouble());
        figures.length = result.value(QStringLiteral("length")).toInteger();
    }
    return figures;
}
