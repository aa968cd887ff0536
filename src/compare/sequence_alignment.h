#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// Where two sequences of symbols (a line's characters, or its words, each numbered) differ: an
// alignment of the fewest insertions, deletions and substitutions, told as places, the runs of
// edits between the symbols that the two share.
namespace SequenceAlignment {

struct Place
{
    // The symbols [aStart, aEnd) of the first sequence stand where [bStart, bEnd) of the second do;
    // either range may be empty.
    int aStart = 0;
    int aEnd = 0;
    int bStart = 0;
    int bEnd = 0;
};

struct Alignment
{
    int distance = 0;
    std::vector<Place> places; // in order
};

// The alignment when the sequences differ in at most `maxEdits` edits and it takes at most about
// `maxWork` steps; otherwise nothing. Places closer than `joinGap` shared symbols are told as one:
// a changed word reads as one place, not as a few letters that it happens to share with the other.
std::optional<Alignment> align(const std::vector<int> &a, const std::vector<int> &b, int maxEdits,
                               std::int64_t maxWork, int joinGap = 0);

} // namespace SequenceAlignment
