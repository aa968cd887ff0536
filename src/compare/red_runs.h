#pragma once

#include <vector>

class RichTextBox;

// The red that "Find Differences" leaves in a full-text pane, read back from the pane.
namespace RedRuns {

// Whether any character of a line, its closing carriage return included, is red.
bool touches(const RichTextBox &pane, int line);
// Where red runs start within a line, its closing carriage return included, in order.
std::vector<int> startsIn(const RichTextBox &pane, int line);

} // namespace RedRuns
