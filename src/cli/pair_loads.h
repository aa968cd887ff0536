#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace Cli {

class PageReader;

// The documents of one pair to load, or none when the pair was refused before any load.
struct PairToLoad
{
    QString names[2];
    bool load = true;
};

// What the loads of a pair came to: both pane texts, or the document that could not be loaded
// (the first of the two in document order, as a load of one document after the other finds it)
// and why.
struct LoadedPair
{
    QString texts[2];
    // 1 or 2; 0 when both loaded (or nothing was to be loaded).
    int failedDocument = 0;
    QString failure;
    // From the start of the pair's first load to the end of its last.
    double seconds = 0;
};

// Loads the pairs' documents on the reader's pages, as many at once as it has pages, starting
// them in the pairs' order, and hands each pair to `ended` in that order as soon as it and every
// pair before it have ended, so that the results read as if the pairs had been loaded one after
// the other. `ended` returns false to stop: no further load starts and no further pair is handed
// over. A pair whose first document fails is not waited for: its second document is not loaded,
// or what it gives is dropped.
void LoadPairs(PageReader &reader, const std::vector<PairToLoad> &pairs,
               const std::function<bool(std::size_t pair, LoadedPair &loaded)> &ended);

} // namespace Cli
