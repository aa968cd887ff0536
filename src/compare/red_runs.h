#pragma once

#include <QTextBlock>

#include <vector>

// The red that "Find Differences" leaves in a full-text pane, read back from the pane's document.
namespace RedRuns {

bool isRed(const QTextCharFormat &format);
// Whether the carriage return that ends a block is red; it keeps its format with the next block.
bool endIsRed(const QTextBlock &block);
// Whether any character of a block, its closing carriage return included, is red.
bool touches(const QTextBlock &block);
// Where red runs start within a block, its closing carriage return included, in order.
std::vector<int> startsIn(const QTextBlock &block);

} // namespace RedRuns
