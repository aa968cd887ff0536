#include "app/form1.h"

#include "platform/background_work.h"
#include "platform/dialog_service.h"
#include "platform/long_operation.h"
#include "platform/rich_text_box.h"
#include "platform/store_clipboard.h"
#include "support/error_trap.h"

#include <QClipboard>
#include <QGuiApplication>

#include <atomic>

namespace {

// Copies the pane's selection, which is its whole text. A pane whose text is in its store may
// hold tens of megabytes: both forms of the clipboard are made on a thread of their own while the
// window goes on, with the progress in the document's frame, and the clipboard gets them only once
// they are complete, so that a stop (Stop or Escape) leaves it as it was, and a program that
// pastes finds them made.
void copySelection(RichTextBox &pane, int document)
{
    if (!pane.holdsStore()) {
        pane.copySelection();
        return;
    }
    const int from = pane.SelStart();
    const int to = from + pane.SelLength();
    if (from == to)
        return;
    LongOperation operation(document, QStringLiteral("Copying to the clipboard"));
    // The text is shared with the pane, and the colours copied: an edit meanwhile changes neither.
    const QString text = pane.Text();
    std::vector<TextStore::ColourRun> runs = pane.colourRuns(from, to);
    StoreClipboard::EncodedForms forms = BackgroundWork::runReporting(
        [&text, &runs, from, to](const std::atomic<bool> &stop, std::atomic<double> &done) {
            return StoreClipboard::encodedForms(text, runs, from, to, [&](double share) {
                done = share;
                if (stop)
                    throw OperationStopped();
            });
        });
    QGuiApplication::clipboard()->setMimeData(StoreClipboard::readyMimeData(std::move(forms)));
}

} // namespace

// "Copy Result #1 To Clipboard": the visible pane of document 1 is copied whole, then the caret
// goes back to the start.
void Form1::PushButton8_Click()
{
    ErrorTrap trap(QStringLiteral("Form1.PushButton8_Click"));
    if (trap.test(106, [&] { return RichTextBox1->Visible(); })) {
        trap.step(108, [&] { RichTextBox1->setSelStart(0); });
        trap.step(110, [&] { RichTextBox1->setSelLength(RichTextBox1->textLength()); });
        trap.step(112, [&] { copySelection(*RichTextBox1, 1); });
        // Also after a stop: a key typed next must not replace the whole text.
        trap.finalStep(114, [&] { RichTextBox1->setSelStart(0); });
    } else if (trap.test(116, [&] { return RichTextBox3->Visible(); })) {
        trap.step(118, [&] { RichTextBox3->setSelStart(0); });
        trap.step(120, [&] { RichTextBox3->setSelLength(RichTextBox3->textLength()); });
        trap.step(122, [&] { copySelection(*RichTextBox3, 1); });
        trap.finalStep(124, [&] { RichTextBox3->setSelStart(0); });
    } else {
        trap.step(126, [&] { MsgBox(QStringLiteral("savertb problem"), MsgBoxStyle::OkOnly); });
    }
}

// "Copy Result #2 To Clipboard": as for document 1, but the whole text stays selected.
void Form1::PushButton9_Click()
{
    ErrorTrap trap(QStringLiteral("Form1.PushButton9_Click"));
    if (trap.test(106, [&] { return RichTextBox2->Visible(); })) {
        trap.step(108, [&] { RichTextBox2->setSelStart(0); });
        trap.step(110, [&] { RichTextBox2->setSelLength(RichTextBox2->textLength()); });
        trap.step(112, [&] { copySelection(*RichTextBox2, 2); });
    } else if (trap.test(114, [&] { return RichTextBox4->Visible(); })) {
        trap.step(116, [&] { RichTextBox4->setSelStart(0); });
        trap.step(118, [&] { RichTextBox4->setSelLength(RichTextBox4->textLength()); });
        trap.step(120, [&] { copySelection(*RichTextBox4, 2); });
    } else {
        trap.step(122, [&] { MsgBox(QStringLiteral("savertb problem"), MsgBoxStyle::OkOnly); });
    }
}
