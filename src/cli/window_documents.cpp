#include "cli/window_documents.h"

#include "app/form1.h"
#include "cli/compare_report.h"
#include "loading/named_documents.h"
#include "platform/dialog_service.h"
#include "platform/file_names.h"
#include "rules/window_rules.h"

#include <QUrl>

namespace Cli {

namespace {

QString notOpenedText(const QStringList &notOpened)
{
    QStringList names;
    for (const QString &name : notOpened) {
        // A desktop passes files as file:// addresses; their paths read better.
        const QUrl url(name);
        const bool file
            = name.startsWith(QLatin1String("file:"), Qt::CaseInsensitive) && url.isLocalFile();
        names.append(VisibleName(file ? FileNames::fromUrl(url) : name));
    }
    return QStringLiteral("The window compares two documents at a time, so it opened the first "
                          "two of the %1 documents given. Not opened:\n%2")
        .arg(QString::number(notOpened.size() + 2), names.join(QLatin1Char('\n')));
}

} // namespace

void OpenDocuments(Form1 &form, const QStringList &documents, const QStringList &notOpened)
{
    if (!notOpened.isEmpty())
        MsgBox(notOpenedText(notOpened), MsgBoxStyle::OkOnly | MsgBoxStyle::Exclamation);
    bool loaded = true;
    for (int i = 0; i < documents.size() && i < 2; ++i) {
        if (!NamedDocuments::Load(form, i + 1, NamedDocuments::Classify(documents.at(i))))
            loaded = false;
    }
    // A comparison with a document that did not load would compare what the pane held before
    // (or nothing) and turn the other document red.
    if (documents.size() == 2 && loaded)
        form.PushButton1_Click();
}

void PutRulesInForce(Form1 &form, const QString &rulesText)
{
    form.rules().setText(rulesText, Rules::WindowRules::Keeping::ThisRun);
}

} // namespace Cli
