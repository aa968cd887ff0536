#include "loading/page_to_text.h"

#include "loading/page_text_folder.h"
#include "platform/background_work.h"
#include "platform/dialog_service.h"
#include "platform/failure.h"
#include "platform/long_operation.h"
#include "platform/runtime.h"
#include "platform/web_browser.h"
#include "support/file_utils.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QScopeGuard>
#include <QStringEncoder>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace HTML {

namespace {

// A text up to this many characters is written at once; a larger one on a thread of its own.
constexpr qsizetype kWriteAtOnce = qsizetype(1) << 20;

Failure fileFailure(const QString &path, const QString &reason)
{
    return Failure::refusal(QStringLiteral("Cannot write the page text file %1: %2")
                                .arg(QDir::toNativeSeparators(path), reason),
                            kPathFileAccessError);
}

} // namespace

QString PageTextFilePath()
{
    QString folder = Runtime::Environ(QStringLiteral("TEMP"));
    // Without TEMP the file would land at the root of the file system, where a user may not
    // write, and a fixed name in a shared folder would be taken by the first account to use it.
    if (folder.isEmpty())
        folder = PrivatePageTextFolder();
    return QDir::cleanPath(folder + QStringLiteral("/temp.txt"));
}

QByteArray PageTextFileBytes(const QString &text)
{
    return text.toUtf8() + QByteArrayLiteral("\r\n");
}

namespace {

// Writes the file as WritePageTextFile does, a part at a time, so that no copy of the whole text
// in UTF-8 is made, and gives up when `stop` is set.
void writeInParts(const QString &path, const QString &text, const std::atomic<bool> &stop)
{
    const QByteArray name = QFile::encodeName(path);
    const int descriptor
        = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0)
        throw fileFailure(path, qt_error_string(errno));
    QFile file;
    if (!file.open(descriptor, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        const int error = errno;
        ::close(descriptor);
        throw fileFailure(path, qt_error_string(error));
    }
    constexpr qsizetype kPart = qsizetype(1) << 22;
    QStringEncoder utf8(QStringConverter::Utf8);
    for (qsizetype at = 0; at <= text.size(); at += kPart) {
        if (stop)
            return;
        QByteArray bytes = utf8.encode(QStringView(text).mid(at, kPart));
        if (at + kPart > text.size())
            bytes += "\r\n";
        if (file.write(bytes) != bytes.size()) {
            const QString reason = file.errorString();
            file.close();
            throw fileFailure(path, reason);
        }
    }
    if (!file.flush()) {
        const QString reason = file.errorString();
        file.close();
        throw fileFailure(path, reason);
    }
    file.close();
}

// "12.3 of 58.9 million characters": how much of a long text has been read.
QString charactersRead(qint64 read, qint64 total)
{
    const QLocale locale;
    return QStringLiteral("%1 of %2 million characters")
        .arg(locale.toString(double(read) / 1e6, 'f', 1),
             locale.toString(double(total) / 1e6, 'f', 1));
}

} // namespace

void WritePageTextFile(const QString &path, const QString &text)
{
    const std::atomic<bool> never {false};
    writeInParts(path, text, never);
}

PageText ReadPageText(WebBrowser &browser, const QString &address)
{
    LongOperation::setStage(QStringLiteral("Loading the page"), 0, 0.5);
    browser.Navigate(address);
    return FinishPageText(browser);
}

PageText FinishPageText(WebBrowser &browser)
{
    PageText page;
    try {
        // The wait lets the event loop run; other commands may start in between.
        browser.WaitWhileLoading();
        const QString reading = QStringLiteral("Reading the page's text");
        LongOperation::setStage(reading, 0.5, 0.8);
        // A long text comes in slices: the bar moves with the characters read.
        const QMetaObject::Connection sliced = QObject::connect(
            &browser, &WebBrowser::textReadProgress, [&reading](qint64 read, qint64 total) {
                LongOperation::describe(reading
                                        + QStringLiteral(" (%1)").arg(charactersRead(read, total)));
                LongOperation::report(double(read) / double(total));
            });
        const auto disconnect = qScopeGuard([&sliced] { QObject::disconnect(sliced); });
        page.text = browser.DocumentBodyInnerText();
        // Whether the page had finished loading is known from the document as its text was
        // taken, not from how long the wait took: a large page can keep the engine too busy to
        // show its progress, and still arrive whole.
        page.complete = browser.textTakenWhole();
    } catch (...) {
        browser.Stop();
        throw;
    }
    // Once its text is taken the page runs nothing more, so the next load starts from a quiet
    // engine.
    browser.Stop();
    // A script can put a NUL character into the text; it is shown as the replacement character,
    // so the page text stays text for everyone who reads it.
    if (page.text.contains(QChar(0)))
        page.text.replace(QChar(0), QChar(QChar::ReplacementCharacter));
    return page;
}

void TellTextIncomplete(const QString &address)
{
    MsgBox(QStringLiteral("The page at %1 had not finished loading when its text was taken, so "
                          "the text may be incomplete.")
               .arg(address),
           MsgBoxStyle::OkOnly | MsgBoxStyle::Exclamation);
}

QString PageToTextFile(WebBrowser &browser, QString &address, bool *complete)
{
    const PageText page = ReadPageText(browser, address);
    if (complete)
        *complete = page.complete;
    const QString path = PageTextFilePath();
    address = path;
    Main::DeleteFileQuietly(path);
    try {
        LongOperation::setStage(QStringLiteral("Writing the page text file"), 0.8, 0.85);
        // A large text is encoded and written on a thread of its own while the window goes on.
        if (page.text.size() > kWriteAtOnce)
            BackgroundWork::run([&path, &page](const std::atomic<bool> &stop) {
                writeInParts(path, page.text, stop);
                return true;
            });
        else
            WritePageTextFile(path, page.text);
    } catch (...) {
        // Whatever stands at the path was not written by this load: it is not handed on.
        address.clear();
        throw;
    }
    return path;
}

} // namespace HTML
