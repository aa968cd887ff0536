#include "output/report_command.h"

#include "app/form1.h"
#include "compare/text_comparison.h"
#include "output/rtb_save.h"
#include "platform/background_work.h"
#include "platform/file_names.h"
#include "platform/long_operation.h"
#include "platform/rich_text_box.h"
#include "platform/text_file_output.h"
#include "report/html_report.h"
#include "rules/window_rules.h"
#include "support/error_trap.h"

#include <QAction>
#include <QDateTime>
#include <QGroupBox>
#include <QKeySequence>

#include <atomic>
#include <optional>

namespace ReportCommand {

namespace {

// What the report is made of, read from the window at once: the texts are shared with the panes,
// not copied, so an edit while the report is made leaves them as they were.
struct ReportInput
{
    QString title;
    Rules::RuleSet rules;
    QString names[2];
    QString texts[2];
};

// The documents as the panes hold them, compared under the rules of the last run (or those in
// force, before the first), as "Find Differences" compared them.
ReportInput windowInput(const Form1 &form)
{
    ReportInput input;
    input.rules = form.rules().lastRun() ? form.rules().lastRun()->rules() : form.rules().rules();
    // Each document by what it was loaded from, or as its frame names it before any load.
    for (int i = 0; i < 2; ++i) {
        input.names[i] = form.loadedFrom(i + 1);
        if (input.names[i].isEmpty())
            input.names[i] = (i == 0 ? form.Frame1 : form.Frame3)->title();
        input.texts[i] = form.fullTextPane(i + 1)->Text();
    }
    // The time tells one saved report from another of the same documents.
    const QString saved = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    input.title = QStringLiteral("%1 and %2, %3").arg(input.names[0], input.names[1], saved);
    return input;
}

// The shares of the whole work: the comparison, the report's sections, the copy into the file.
constexpr double kCompared = 0.1;
constexpr double kSectionsMade = 0.9;

// Compares, makes the report and writes it to the file, on a thread of its own while the window
// goes on. A stop leaves the file as it was: the report goes into a new file beside it, which
// replaces it only once complete.
void writeReport(const ReportInput &input, const QString &fileName)
{
    BackgroundWork::runReporting([&input, &fileName](const std::atomic<bool> &stop,
                                                     std::atomic<double> &done) {
        const auto stage = [&stop, &done](double from, double to) {
            return [&stop, &done, from, to](double share) {
                done = from + share * (to - from);
                if (stop)
                    throw OperationStopped();
            };
        };
        Report::PairOutcome outcome {0, 0, input.names[0], input.names[1], std::nullopt, {}};
        outcome.comparison = TextComparison::compare(input.names[0], input.texts[0],
                                                     input.names[1], input.texts[1], input.rules);
        stage(0, kCompared)(1);
        Report::HtmlReport report(input.title, input.rules);
        report.setProgress(stage(kCompared, kSectionsMade));
        report.add(outcome);
        outcome.comparison.reset();
        report.setProgress(stage(kSectionsMade, 1));
        TextFileOutput::WriteWholeFileFrom(fileName,
                                           [&report](QIODevice &file) { report.write(file); });
        return true;
    });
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
    if (trap.test(112, [&] { return RTB::MayReplace(fileName); })) {
        // The window answers meanwhile; the progress shows in both frames, and Stop or Escape
        // ends the save with the file as it was.
        LongOperation operation(0, QStringLiteral("Saving the report"));
        trap.step(114, [&] { writeReport(windowInput(form), fileName); });
    }
    trap.finalStep(116, [&] { form.setMousePointer(Form1::Pointer::Default); });
}

} // namespace ReportCommand
