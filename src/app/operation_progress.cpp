/*
 * Shows running operations as a bar with a Stop button in the document frames, and as progress on
 * the desktop. The constructor builds one hidden panel for each document and connects the signals
 * of OperationMonitor, which all lead to refresh, at once or through a timer. There the display is
 * worked out anew from LongOperation::open(): shownIn picks the operation for a frame and place
 * puts the panel over the pane. Documents are numbered 1 and 2 while the arrays start at 0, and an
 * operation whose document is 0 belongs to both frames.
 */
#include "app/operation_progress.h"

#include "app/form1.h"
#include "platform/desktop_progress.h"
#include "platform/long_operation.h"
#include "platform/rich_text_box.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

namespace {

// The height of a bar, at the window's own size.
constexpr int kPanelHeight = 24;

} // namespace

OperationProgress::OperationProgress(Form1 &form)
    : QObject(&form)
    , m_form(form)
{
    for (int document = 1; document <= 2; ++document) {
        QGroupBox *frame = document == 1 ? form.Frame1 : form.Frame3;
        auto *panel = new QFrame(frame);
        panel->setObjectName(QStringLiteral("Progress%1").arg(document));
        panel->setFrameShape(QFrame::StyledPanel);
        // The panel lies over the pane, so without a background of its own the text would show
        // through around the bar.
        panel->setAutoFillBackground(true);
        auto *layout = new QHBoxLayout(panel);
        layout->setContentsMargins(2, 2, 2, 2);
        layout->setSpacing(4);
        auto *bar = new QProgressBar(panel);
        bar->setObjectName(QStringLiteral("ProgressBar%1").arg(document));
        // Thousandths: a progress of 0.375 becomes the value 375, which %p prints as 37.
        bar->setRange(0, 1000);
        bar->setAccessibleName(QStringLiteral("Progress of document %1").arg(document));
        auto *stop = new QPushButton(QStringLiteral("Stop"), panel);
        stop->setObjectName(QStringLiteral("StopButton%1").arg(document));
        stop->setAccessibleDescription(
            QStringLiteral("Stops the load or the comparison of document %1; Escape does the "
                           "same")
                .arg(document));
        // A click on Stop leaves the keyboard focus where it was.
        stop->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(bar, 1);
        layout->addWidget(stop);
        panel->hide();
        connect(stop, &QPushButton::clicked, this, [document] {
            // The operations of this document, and those of both.
            for (LongOperation *operation : LongOperation::open()) {
                if (operation->document() == document || operation->document() == 0)
                    operation->stop();
            }
        });
        m_panels[document - 1] = panel;
        m_bars[document - 1] = bar;
        m_stops[document - 1] = stop;
    }
    m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), &form);
    m_escape->setContext(Qt::WindowShortcut);
    // Enabled only while an operation is open, so that at other times the shortcut does not take
    // Escape from the rest of the window.
    m_escape->setEnabled(false);
    connect(m_escape, &QShortcut::activated, this, [] { LongOperation::stopAll(); });

    OperationMonitor &monitor = OperationMonitor::instance();
    connect(&monitor, &OperationMonitor::started, this, [this](LongOperation *) {
        m_escape->setEnabled(true);
        // Escape works from the start, but the bar has to wait: shownIn passes over an operation
        // younger than kRevealMs. This timer brings the bar up even if no progress is reported at
        // that moment.
        QTimer::singleShot(kRevealMs, this, &OperationProgress::refresh);
    });
    connect(&monitor, &OperationMonitor::progressed, this, &OperationProgress::refresh);
    // An operation that ends is still in the list of open ones when it says so.
    connect(&monitor, &OperationMonitor::ended, this,
            [this] { QTimer::singleShot(0, this, &OperationProgress::refresh); });
}

LongOperation *OperationProgress::shownIn(int document) const
{
    const std::vector<LongOperation *> &open = LongOperation::open();
    // Searched from the back, so the innermost operation that is old enough wins. With an outer
    // one at 5000 ms and an inner one at 300 ms, the outer one is shown.
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        if (((*it)->document() == document || (*it)->document() == 0)
            && (*it)->elapsedMs() >= kRevealMs)
            return *it;
    }
    return nullptr;
}

void OperationProgress::place(int document)
{
    // Over the foot of the pane, scaled with the window.
    const RichTextBox *pane = m_form.fullTextPane(document);
    const QRect area = pane->geometry();
    const int height = qRound(kPanelHeight * m_form.layoutScale());
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. A pane with top 10 and
    // height 200 has bottom 209; a panel 24 high then starts at 186 and ends on row 209 as well.
    m_panels[document - 1]->setGeometry(area.left(), area.bottom() + 1 - height, area.width(),
                                        height);
}

void OperationProgress::refresh()
{
    m_escape->setEnabled(!LongOperation::open().empty());
    LongOperation *desktop = nullptr;
    for (int document = 1; document <= 2; ++document) {
        LongOperation *operation = shownIn(document);
        QFrame *panel = m_panels[document - 1];
        if (!operation) {
            panel->hide();
            continue;
        }
        QProgressBar *bar = m_bars[document - 1];
        bar->setFormat(operation->activity() + QStringLiteral(" %p%"));
        bar->setValue(int(operation->progress() * 1000));
        // A stopped operation may stay open while it winds down; its button is greyed meanwhile.
        m_stops[document - 1]->setEnabled(!operation->stopped());
        // Placed at each refresh, so that it follows the pane when the window changes size.
        place(document);
        // Raised and shown once for each appearance, not at every progress signal.
        if (panel->isHidden()) {
            panel->raise();
            panel->show();
        }
        // The desktop has one progress display, so document 1's operation takes precedence over
        // document 2's.
        if (!desktop)
            desktop = operation;
    }
    if (desktop) {
        // Compared in whole percents with the value last sent: after 374, a 379 sends nothing and
        // 380 does.
        const int permille = int(desktop->progress() * 1000);
        // A signal on the session bus for each visible step of the bar, no more.
        if (!m_desktopShown || permille / 10 != m_desktopPermille / 10) {
            DesktopProgress::show(desktop->progress());
            m_desktopShown = true;
            m_desktopPermille = permille;
        }
    } else if (m_desktopShown) {
        DesktopProgress::hide();
        m_desktopShown = false;
        m_desktopPermille = -1;
    }
}
