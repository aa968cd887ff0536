#include "platform/text_file_output.h"

#include "platform/failure.h"

#include <QSaveFile>

namespace TextFileOutput {

namespace {

[[noreturn]] void fail(const QString &path, const QSaveFile &file)
{
    throw Failure(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}

} // namespace

void PrintWholeFile(const QString &path, const QString &text)
{
    QByteArray bytes = text.toUtf8();
    bytes.append("\r\n", 2);

    QSaveFile file(path);
    // A writable file in a folder where no new file may be made can only be written in place;
    // refusing it would fail a save that plain output allows.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        fail(path, file);
    if (file.write(bytes) != bytes.size())
        fail(path, file);
    if (!file.commit())
        fail(path, file);
}

} // namespace TextFileOutput
