#pragma once

#include <QObject>
#include <QString>

#include <array>

class RichTextBox;

// F8 and Shift+F8 in the panes: to the next or the previous red run of a full-text pane, or line
// of a difference pane, with the whole line it reaches in view. The travel stops at either end
// and says so in a tip at the caret, which asks nothing and goes by itself; every other key
// works as it did.
class DifferenceTravel : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DifferenceTravel)

public:
    // Watches the full-text and the difference panes of documents 1 and 2; the parent owns this
    // object.
    DifferenceTravel(QObject *parent, const std::array<RichTextBox *, 2> &fullText,
                     const std::array<RichTextBox *, 2> &differences);

    // Where a run of red characters starts after (before) a position, or -1.
    static int nextRedRun(const RichTextBox &pane, int position);
    static int previousRedRun(const RichTextBox &pane, int position);
    // Where a listed line starts after (before) a position, or -1. The empty line after the last
    // carriage return lists nothing.
    static int nextListedLine(const RichTextBox &pane, int position);
    static int previousListedLine(const RichTextBox &pane, int position);

    // What F8 (forward) or Shift+F8 does in a pane, for a command that is not a key: to the next
    // (previous) difference, or the tip that there is none.
    void travel(RichTextBox &pane, bool forward);

    // What F8 (forward) or Shift+F8 says where there is nothing further.
    static QString endText(bool forward);
    // Puts the caret at a position, with its whole line in view where the pane has room for it,
    // or else as much of it as fits below its start.
    static void showWholeLine(RichTextBox &pane, int position);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Where F8 or Shift+F8 goes from the caret, or -1.
    int target(const RichTextBox &pane, bool forward) const;
    void showEnd(RichTextBox &pane, bool forward);

    std::array<RichTextBox *, 2> m_fullText;
    // The end that F8 reached, told once its key is released: a tip goes at any key.
    RichTextBox *m_endReached = nullptr;
    bool m_endForward = true;
};
