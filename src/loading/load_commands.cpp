#include "app/form1.h"

#include "loading/load_commands.h"
#include "loading/page_to_text.h"
#include "loading/rtb_load.h"
#include "platform/file_names.h"
#include "platform/long_operation.h"
#include "platform/rich_text_box.h"
#include "support/error_trap.h"

#include <QDir>
#include <QStringList>

// "Load HTML #1" and "Load HTML #2": one or several files chosen on disk, each loaded as the text
// that its page shows.

namespace {

// Read-only box ticked, several files, explorer style, long names.
constexpr int kOpenFlags = 0x280201;

// One of several chosen files: the load procedure fills the pane with this file's text, and the
// texts of the files before it are put back in front, so the pane ends with all of them in the
// dialog's order.
bool loadAfterOthers(RichTextBox &pane, const QString &path, const QString &file, QString &joined)
{
    pane.setText(QString());
    bool loaded = false;
    try {
        loaded = RTB::LoadPageText(pane, path, FileNames::readable(file));
    } catch (...) {
        pane.setText(joined);
        throw;
    }
    joined += pane.Text();
    pane.setText(joined);
    return loaded;
}

// The steps after the hourglass: the chosen files (one path, or the folder and then each name) into
// document N's pane, the closing carriage return, and display mode 1. Whether every chosen file
// was loaded, with no failure on the way.
bool loadChosen(Form1 &form, int document, ErrorTrap &trap, const QStringList &chosen)
{
    RichTextBox *pane = form.fullTextPane(document);
    QString path;
    // A load that the user stops leaves the pane as it was before the load.
    LongOperation operation(document, QStringLiteral("Loading"));
    operation.onStopped([pane, before = pane->content()] { pane->restoreContent(before); });
    operation.onStopped([&form, document, before = form.loadedFrom(document)] {
        form.setLoadedFrom(document, before);
    });
    // The names of the files in the pane, as a reader names them.
    QStringList loaded;
    auto nameLoaded = [&](const QString &file) {
        loaded << FileNames::readable(file.section(QLatin1Char('/'), -1));
        form.setLoadedFrom(document, loaded.join(QStringLiteral(", ")));
    };

    bool allLoaded = true;
    trap.step(116, [&] { pane->setText(QString()); });
    if (trap.test(118, [&] { return chosen.size() - 1 == 0; })) {
        bool complete = true;
        trap.step(120, [&] { path = chosen.at(0); });
        trap.step(122, [&] { HTML::PageToTextFile(*form.WebBrowser1, path, &complete); });
        allLoaded = false;
        trap.step(124, [&] {
            LongOperation::setStage(QStringLiteral("Filling the pane"), 0.85, 1);
            allLoaded = RTB::LoadPageText(*pane, path, FileNames::readable(chosen.at(0)));
            nameLoaded(chosen.at(0));
            if (!complete)
                HTML::TellTextIncomplete(chosen.at(0));
        });
    } else if (trap.test(126, [&] { return chosen.size() - 1 >= 1; })) {
        qsizetype first = 0;
        qsizetype last = -1;
        QString joined;
        trap.step(128, [&] { first = 1; });
        trap.step(130, [&] { last = chosen.size() - 1; });
        trap.step(132, [&] { form.setMousePointer(Form1::Pointer::Hourglass); });
        for (qsizetype i = first; i <= last; ++i) {
            // A back-slash is an ordinary character of a file name here, so the folder and the
            // name are joined with '/' and only the path's own redundancies are cleaned.
            trap.step(136, [&] { path = chosen.at(0) + QLatin1Char('/') + chosen.at(i); });
            trap.step(138, [&] { path = QDir::cleanPath(path); });
            const QString file = path;
            bool complete = true;
            trap.step(140, [&] { HTML::PageToTextFile(*form.WebBrowser1, path, &complete); });
            bool loaded = false;
            trap.step(142, [&] {
                loaded = loadAfterOthers(*pane, path, file, joined);
                nameLoaded(file);
                if (!complete)
                    HTML::TellTextIncomplete(file);
            });
            allLoaded = allLoaded && loaded;
        }
        trap.finalStep(146, [&] { form.setMousePointer(Form1::Pointer::Default); });
    }
    trap.step(148, [&] { RTB::AppendClosingReturn(*pane); });
    trap.step(150, [&] { form.setOptionValue(form.Option1, true); });
    trap.finalStep(152, [&] { form.setMousePointer(Form1::Pointer::Default); });
    return allLoaded && !trap.failed();
}

QString htmlProcedurePath(int document)
{
    return document == 1 ? QStringLiteral("Form1.PushButton3_Click")
                         : QStringLiteral("Form1.PushButton4_Click");
}

void loadHtml(Form1 &form, int document)
{
    ErrorTrap trap(htmlProcedurePath(document));
    CommonDialog &dialog = form.CommonDialog1;
    QStringList chosen;

    trap.step(100, [&] { dialog.FileName = QString(); });
    trap.step(102, [&] { dialog.Flags = kOpenFlags; });
    trap.step(104, [&] {
        dialog.DialogTitle
            = QStringLiteral("Load List(s) - Hold Ctrl to select multiple list files");
    });
    trap.step(106, [&] {
        dialog.Filter
            = QStringLiteral("HTML Files (*.htm;*.html)|*.htm;*.html|All Files (*.*)|*.*|");
    });
    trap.step(108, [&] { dialog.ShowOpen(); });
    if (trap.test(110, [&] { return dialog.FileName.isEmpty(); }))
        return;
    trap.step(112, [&] { form.setMousePointer(Form1::Pointer::Hourglass); });
    trap.step(114, [&] { chosen = dialog.FileName.split(QChar(0)); });
    loadChosen(form, document, trap, chosen);
}

} // namespace

void Form1::PushButton3_Click() { loadHtml(*this, 1); }

void Form1::PushButton4_Click() { loadHtml(*this, 2); }

namespace LoadCommands {

bool LoadHtmlFile(Form1 &form, int document, const QString &path)
{
    ErrorTrap trap(htmlProcedurePath(document));
    trap.step(112, [&] { form.setMousePointer(Form1::Pointer::Hourglass); });
    return loadChosen(form, document, trap, {path});
}

} // namespace LoadCommands
