#pragma once

#include <QAccessibleWidget>
#include <QTextCharFormat>

class QObject;
class QString;
class RichTextBox;

// What assistive technology reads of a pane: its text, caret, selection, character places and
// colour attributes, read from the pane whichever storage holds its text. One object serves the
// pane for its whole life, so that a screen reader that holds it keeps reading the pane when a
// text grows into the pane's own store or leaves it. Text, boundaries and attributes are those
// that Qt's editor offers for its document; character places are those of the characters on
// screen, in the rows that show them.
class PaneAccessible final : public QAccessibleWidget,
                             public QAccessibleTextInterface,
                             public QAccessibleEditableTextInterface
{
public:
    explicit PaneAccessible(RichTextBox *pane);

    // Tells assistive technology of a change of a pane's text: `removed` characters at `position`
    // gave way to `inserted`. A change too large for the accessibility bus is not told as text.
    static void announceChange(QObject *pane, int position, int removed, const QString &inserted);

    void *interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int *startOffset, int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int *startOffset, int *endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString &text) override;
    void replaceText(int startOffset, int endOffset, const QString &text) override;

    using QAccessibleWidget::text;

private:
    RichTextBox *pane() const;
    // The piece of text of a boundary kind that holds an offset.
    void boundsAt(int offset, QAccessible::TextBoundaryType boundaryType, int *start,
                  int *end) const;
    // The font and colour of the run of characters that holds an offset, and the run's bounds.
    QTextCharFormat formatAt(int offset, int *startOffset, int *endOffset) const;
};
