/*
 * Turns the stored title, filter and file name into a request to the dialog service and puts the
 * answer back into FileName. Both ways of showing the dialog start from the previous FileName and
 * then replace it. A cancelled dialog therefore leaves it empty, which is how a caller learns of
 * the cancel.
 */
#include "platform/common_dialog.h"

#include "platform/dialog_service.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

// The string "Text Files(*.txt)|*.txt|" splits into three parts, loses the empty last one and
// gives the single entry "Text Files (*.txt)"; a name with no patterns part after it is dropped.
QStringList CommonDialog::qtNameFilters(const QString &filter)
{
    QStringList parts = filter.split(QLatin1Char('|'));
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    QStringList result;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts.at(i).trimmed();
        // The name often repeats its patterns in parentheses; Qt shows its own.
        static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)$"));
        name.remove(trailingPatterns);
        QStringList patterns = parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &pattern : patterns) {
            pattern = pattern.trimmed();
            // "*.*" means every file, also those without a dot in their name.
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
        }
        result << QStringLiteral("%1 (%2)").arg(name, patterns.join(QLatin1Char(' ')));
    }
    return result;
}

QString CommonDialog::startPath() const { return FileName.section(QChar(0), 0, 0); }

void CommonDialog::ShowOpen()
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Open;
    request.title = DialogTitle.isEmpty() ? QStringLiteral("Open") : DialogTitle;
    request.nameFilters = qtNameFilters(Filter);
    request.startPath = startPath();
    request.multiSelect = (Flags & kAllowMultiSelect) != 0;
    const QStringList chosen = Dialogs().chooseFiles(request);
    if (chosen.size() <= 1) {
        FileName = chosen.value(0);
        return;
    }
    // With /a/x.txt and /a/y.txt chosen, FileName becomes /a, x.txt and y.txt joined by NUL;
    // startPath relies on the folder coming first.
    const QDir folder = QFileInfo(chosen.first()).dir();
    QStringList list {folder.path()};
    for (const QString &path : chosen)
        list << folder.relativeFilePath(path);
    FileName = list.join(QChar(0));
}

void CommonDialog::ShowSave()
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.title = DialogTitle.isEmpty() ? QStringLiteral("Save As") : DialogTitle;
    request.nameFilters = qtNameFilters(Filter);
    request.startPath = startPath();
    FileName = Dialogs().chooseFiles(request).value(0);
}
