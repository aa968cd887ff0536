#pragma once

#include <QObject>

class Form1;
class LongOperation;
class QFrame;
class QProgressBar;
class QPushButton;
class QShortcut;

// Shows the progress of a load or a comparison that has run for a second: a bar and a Stop
// button over the foot of the document's pane, in its frame (both frames for a comparison), and
// the window's progress where the desktop shows one. The Stop button and Escape stop it. Nothing
// of the window's layout moves; the bars are there only while an operation runs.
class OperationProgress : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OperationProgress)

public:
    // An operation shows its progress once it has run this long.
    static constexpr int kRevealMs = 1000;

    // Watches the window, which owns this object.
    explicit OperationProgress(Form1 &form);

    // The bar and the Stop button of a document's frame.
    QProgressBar *bar(int document) const { return m_bars[document - 1]; }
    QPushButton *stopButton(int document) const { return m_stops[document - 1]; }

private:
    void refresh();
    // The innermost operation open that a document's frame shows, once it is due to be seen.
    LongOperation *shownIn(int document) const;
    void place(int document);

    Form1 &m_form;
    QFrame *m_panels[2] = {};
    QProgressBar *m_bars[2] = {};
    QPushButton *m_stops[2] = {};
    QShortcut *m_escape = nullptr;
    bool m_desktopShown = false;
    int m_desktopPermille = -1;
};
