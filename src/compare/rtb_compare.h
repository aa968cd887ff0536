#pragma once

#include <QString>

#include <functional>

class Form1;

// The comparison procedures of module RTB: one direction of "Find Differences" each, and the
// colouring of one search text.
namespace RTB {

// Lists in RichTextBox3 the lines of RichTextBox1 that have no equal line in RichTextBox2, once per
// occurrence, and colours them red in RichTextBox1. Yields to the event loop while it works; when a
// handler replaces RichTextBox1's text meanwhile, the lines not yet listed colour the new text, and
// when the user edits it, every missing line colours the edited text.
void CompareRTB1(Form1 &form);
// The same for document 2: RichTextBox2 against RichTextBox1, listed in RichTextBox4.
void CompareRTB2(Form1 &form);

// Colours red every occurrence of the search text in RichTextBox1 (RichTextBox2), searching on
// from two characters after each hit, and leaves the selection on the last hit.
void HighlightRTB1(Form1 &form, const QString &searchText);
void HighlightRTB2(Form1 &form, const QString &searchText);

// How the comparison shares the user-interface thread: at most `budgetMs` of work between two
// yields, with a look at the clock after about every `step` lines or coloured ranges. `atYield`
// runs right after each yield, as a handler started in it would; tests use it to act mid-run.
struct ComparePacing
{
    int budgetMs = 25;
    int step = 2048;
    std::function<void(int document)> atYield;
};
const ComparePacing &comparePacing();
void setComparePacing(ComparePacing pacing);

} // namespace RTB
