// How fast and how lean the rich text reader fills a pane from a large file.
// Run by hand: QT_QPA_PLATFORM=offscreen build-<name>/bench/bench_rtf_reader [megabytes]
// It writes a formatted file of the given size (default 200 MB) to the temporary folder, reads
// it into a bare pane document and then through the pane's LoadFile, and prints the time, the
// throughput and the process's peak memory after each step.
#include "platform/rich_text_box.h"
#include "platform/rtf_reader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextDocumentLayout>
#include <QTemporaryDir>
#include <QTextDocument>

#include <sys/resource.h>

#include <cstdio>

namespace {

long peakMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

QByteArray makeRtf(qint64 megabytes)
{
    static constexpr char kParagraph[]
        = "\\pard\\plain Plain text with {\\b bold words}, {\\i italic}, \\cf1 red\\cf0 , "
          "caf\\'e9 \\u8364\\'80 and \\u1055?\\u1088?\\u1080? in one line.\\par\n";
    const qint64 target = megabytes << 20;
    QByteArray rtf;
    rtf.reserve(target + 256);
    rtf += "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}"
           "{\\colortbl;\\red255\\green0\\blue0;}\n";
    while (rtf.size() < target)
        rtf += kParagraph;
    rtf += "}";
    return rtf;
}

void report(const char *step, qint64 bytes, qint64 ms, qsizetype characters)
{
    std::printf("%-28s %7.2f s  %7.1f MB/s  %10lld characters  peak %ld MB\n", step, ms / 1000.0,
                ms > 0 ? (bytes / 1048576.0) / (ms / 1000.0) : 0.0,
                static_cast<long long>(characters), peakMegabytes());
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 200;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.rtf"));
    qint64 size = 0;
    {
        const QByteArray rtf = makeRtf(megabytes);
        size = rtf.size();
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(rtf) != rtf.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    std::printf("file: %.1f MB, peak before reading %ld MB\n", size / 1048576.0, peakMegabytes());

    QElapsedTimer timer;
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        const QByteArray bytes = file.readAll();
        QTextDocument document;
        document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
        document.setUndoRedoEnabled(false);
        timer.start();
        RtfReader::read(bytes, document);
        report("RtfReader::read", size, timer.elapsed(), document.characterCount() - 1);
    }
    {
        RichTextBox pane;
        timer.start();
        pane.LoadFile(path);
        report("RichTextBox::LoadFile", size, timer.elapsed(), pane.textLength());
    }
    return 0;
}
