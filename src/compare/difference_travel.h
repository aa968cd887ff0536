#pragma once

#include <QObject>

#include <array>

class RichTextBox;

// F8 and Shift+F8 in the panes: to the next or the previous red run of a full-text pane, or line
// of a difference pane. The travel stops at either end; every other key works as it did.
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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::array<RichTextBox *, 2> m_fullText;
};
