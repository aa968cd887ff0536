/*
 * Reads a style sheet from a file, checks it and puts it on windows. LoadSkin() stores the text
 * only after the last check, so a throw on the way leaves m_styleSheet as it was. The parse check
 * swaps the process-wide message handler for a moment and gets its result through two globals, so
 * checks must not overlap.
 */
#include "platform/skin_framework.h"

#include "platform/failure.h"

#include <QFile>
#include <QStringDecoder>
#include <QWidget>

namespace {

// Qt reports a style sheet it cannot parse only as a warning, when a widget is polished with it.
// While a skin is being checked, that warning is caught here instead of being printed.
bool g_parseFailed = false;
QtMessageHandler g_previousHandler = nullptr;

// Swallows only the parse warning; other messages go on to the handler that was installed before.
void catchParseWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("Could not parse"))) {
        g_parseFailed = true;
        return;
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

bool parses(const QString &styleSheet)
{
    g_parseFailed = false;
    g_previousHandler = qInstallMessageHandler(catchParseWarning);
    {
        // Polishing makes Qt parse the sheet without showing the widget. The block destroys the
        // probe while the catching handler is still installed.
        QWidget probe;
        probe.setStyleSheet(styleSheet);
        probe.ensurePolished();
    }
    qInstallMessageHandler(g_previousHandler);
    g_previousHandler = nullptr;
    return !g_parseFailed;
}

} // namespace

void SkinFramework::LoadSkin(const QString &skinFile, const QString &iniFileName)
{
    Q_UNUSED(iniFileName);
    QFile file(skinFile);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("The skin file %1 cannot be read: %2")
                          .arg(skinFile, file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll() returns what it got even when reading broke off, so the error state has to be
    // asked for separately.
    if (file.error() != QFileDevice::NoError)
        throw Failure(QStringLiteral("The skin file %1 cannot be read: %2")
                          .arg(skinFile, file.errorString()));
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString styleSheet = decoder.decode(bytes);
    // A null character is valid UTF-8, so the decoder alone would let it pass.
    if (decoder.hasError() || styleSheet.contains(QChar::Null))
        throw Failure(QStringLiteral("The skin file %1 is not a text file").arg(skinFile));
    // Text of white space alone is refused too.
    if (styleSheet.trimmed().isEmpty())
        throw Failure(QStringLiteral("The skin file %1 is empty").arg(skinFile));
    if (!parses(styleSheet))
        throw Failure(QStringLiteral("The skin file %1 is not a valid style sheet").arg(skinFile));
    m_styleSheet = styleSheet;
}

void SkinFramework::ApplyWindow(QWidget *window)
{
    if (!isLoaded())
        throw Failure(QStringLiteral("No skin has been loaded"));
    if (!window)
        throw Failure(QStringLiteral("No window to apply the skin to"));
    window->setStyleSheet(m_styleSheet);
}
