#include "output/report_command.h"

#include "app/form1.h"
#include "compare/text_comparison.h"
#include "output/rtb_save.h"
#include "platform/file_names.h"
#include "platform/rich_text_box.h"
#include "platform/text_file_output.h"
#include "report/html_report.h"
#include "rules/window_rules.h"
#include "support/error_trap.h"

#include <QAction>
#include <QDateTime>
#include <QGroupBox>
#include <QKeySequence>

namespace ReportCommand {

namespace {

// The documents as the panes hold them, compared under the rules of the last run (or those in
// force, before the first), as "Find Differences" compared them.
QByteArray windowReport(const Form1 &form)
{
    const Rules::RuleSet rules
        = form.rules().lastRun() ? form.rules().lastRun()->rules() : form.rules().rules();
    // Each document by what it was loaded from, or as its frame names it before any load.
    QString names[2];
    QString texts[2];
    for (int i = 0; i < 2; ++i) {
        names[i] = form.loadedFrom(i + 1);
        if (names[i].isEmpty())
            names[i] = (i == 0 ? form.Frame1 : form.Frame3)->title();
        texts[i] = form.fullTextPane(i + 1)->Text();
    }
    // The time tells one saved report from another of the same documents.
    const QString saved = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    Report::HtmlReport report(QStringLiteral("%1 and %2, %3").arg(names[0], names[1], saved),
                              rules);
    report.add({0, 0, names[0], names[1],
                TextComparison::compare(names[0], texts[0], names[1], texts[1], rules), QString()});
    return report.html();
}

} // namespace

QAction *Install(Form1 &form)
{
    auto *action = new QAction(QStringLiteral("Save Report..."), &form);
    action->setObjectName(QStringLiteral("SaveReportAction"));
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    action->setShortcutContext(Qt::WindowShortcut);
    action->setToolTip(QStringLiteral("Save both documents, their differences and why each line "
                                      "is red as a web page that any browser opens"));
    form.addAction(action);
    QObject::connect(action, &QAction::triggered, &form, [&form] { SaveReport(form); });
    return action;
}

void SaveReport(Form1 &form)
{
    ErrorTrap trap(QStringLiteral("Form1.SaveReport"));
    CommonDialog &dialog = form.CommonDialog1;
    QString fileName;
    trap.step(100, [&] { dialog.DialogTitle = QStringLiteral("Save Report"); });
    trap.step(102, [&] {
        dialog.Filter = QStringLiteral("Web Pages(*.html)|*.html;*.htm|All Files (*.*)|*.*|");
    });
    trap.step(104, [&] { dialog.ShowSave(); });
    // A browser opens the report by its suffix.
    trap.step(106, [&] {
        dialog.FileName = FileNames::withDefaultSuffix(dialog.FileName, QStringLiteral("html"));
        fileName = dialog.FileName;
    });
    if (trap.test(108, [&] { return fileName.isEmpty(); }))
        return;
    trap.step(110, [&] { form.setMousePointer(Form1::Pointer::Hourglass); });
    if (trap.test(112, [&] { return RTB::MayReplace(fileName); }))
        trap.step(114, [&] { TextFileOutput::WriteWholeFile(fileName, windowReport(form)); });
    trap.finalStep(116, [&] { form.setMousePointer(Form1::Pointer::Default); });
}

} // namespace ReportCommand
