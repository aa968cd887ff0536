// Loads each page of a list several times through HTML::ReadPageText, in one engine and one
// window as the program has them, and tells the pages whose texts are not all the same.
//
// Run by hand; bench/page_text_determinism.sh installs the pages, builds and runs this:
//   bench_page_text_determinism --list FILE [--loads N] [--out FOLDER]
// The list holds one page a line (a path or an address); blank lines and lines starting with
// '#' are skipped. For every page it prints the number of different texts, the start of each
// text's SHA-256 in load order, the median time of a load and the page; then the count of pages
// whose texts vary, and those pages. With --out, the folder receives NNN.txt, the text of the
// last load of page NNN (1-based, in list order), and for a page whose texts vary NNN.vK.txt,
// each of its different texts, so that what changes can be read.

#include "app/form1.h"
#include "loading/page_to_text.h"
#include "platform/failure.h"
#include "platform/web_browser.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Options
{
    QString list;
    int loads = 10;
    QString out;
};

Options parse(const QStringList &arguments)
{
    Options options;
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        const QString &name = arguments.at(i);
        const QString &value = arguments.at(i + 1);
        if (name == QLatin1String("--list"))
            options.list = value;
        else if (name == QLatin1String("--loads"))
            options.loads = std::max(1, value.toInt());
        else if (name == QLatin1String("--out"))
            options.out = value;
    }
    return options;
}

QStringList readList(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList pages;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            pages.append(line);
    }
    return pages;
}

// One load's outcome as a text to compare: the page's text, or the failure that ended it, so a
// page that fails on some loads only counts as varying.
QString readOnce(WebBrowser &browser, const QString &page)
{
    try {
        const HTML::PageText text = HTML::ReadPageText(browser, page);
        return text.complete ? text.text : QStringLiteral("[taken at the bound]\n") + text.text;
    } catch (const Failure &failure) {
        return QStringLiteral("[failure] ") + failure.description();
    }
}

QString shortHash(const QString &text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(12));
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

void writeText(const QString &path, const QString &text)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text.toUtf8());
}

} // namespace

int main(int argc, char *argv[])
{
    WebBrowser::prepareProcess();
    QApplication application(argc, argv);
    const Options options = parse(QApplication::arguments());
    const QStringList pages = readList(options.list);
    if (pages.isEmpty()) {
        std::fprintf(stderr, "usage: bench_page_text_determinism --list FILE [--loads N] "
                             "[--out FOLDER]\n(the list is missing or holds no page)\n");
        return 2;
    }
    if (!options.out.isEmpty())
        QDir().mkpath(options.out);

    QTemporaryDir folder;
    qputenv("TEMP", QFile::encodeName(folder.path()));
    // The browser placed below the window's client area, as the program has it.
    Form1 form;
    form.show();
    WebBrowser &browser = *form.WebBrowser1;
    std::printf("%lld pages, %d loads each; platform %s\n\n", static_cast<long long>(pages.size()),
                options.loads, qPrintable(QApplication::platformName()));

    QStringList varying;
    for (qsizetype index = 0; index < pages.size(); ++index) {
        const QString &page = pages.at(index);
        QStringList texts;
        QStringList hashes;
        std::vector<double> times;
        for (int load = 0; load < options.loads; ++load) {
            QElapsedTimer timer;
            timer.start();
            texts.append(readOnce(browser, page));
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
            hashes.append(shortHash(texts.constLast()));
        }
        QStringList distinct = texts;
        distinct.removeDuplicates();
        std::printf("%3lld  %2lld text%s  %s  %7.0f ms  %s\n", static_cast<long long>(index + 1),
                    static_cast<long long>(distinct.size()), distinct.size() == 1 ? " " : "s",
                    qPrintable(hashes.join(QLatin1Char(' '))), median(times), qPrintable(page));
        std::fflush(stdout);
        if (distinct.size() > 1)
            varying.append(page);
        if (!options.out.isEmpty()) {
            const QString name = QStringLiteral("%1").arg(index + 1, 3, 10, QLatin1Char('0'));
            writeText(QDir(options.out).filePath(name + QStringLiteral(".txt")), texts.constLast());
            for (qsizetype k = 0; distinct.size() > 1 && k < distinct.size(); ++k)
                writeText(QDir(options.out).filePath(name + QStringLiteral(".v%1.txt").arg(k + 1)),
                          distinct.at(k));
        }
    }

    std::printf("\npages whose %d texts are not all identical: %lld of %lld\n", options.loads,
                static_cast<long long>(varying.size()), static_cast<long long>(pages.size()));
    for (const QString &page : varying)
        std::printf("  %s\n", qPrintable(page));
    return 0;
}
