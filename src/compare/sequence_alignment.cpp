#include "compare/sequence_alignment.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace SequenceAlignment {

namespace {

enum class Step : std::uint8_t { None, Stay, Substitute, Delete, Insert };

// How far a diagonal (column = row + k) of the edit table gets with e edits: the row where the
// last edit left it, how it got there, and the row after the equal run that follows.
struct Reach
{
    int start = INT_MIN / 2;
    int end = INT_MIN / 2;
    Step step = Step::None;
};

} // namespace

std::optional<Alignment> align(const std::vector<int> &a, const std::vector<int> &b, int maxEdits,
                               std::int64_t maxWork, int joinGap)
{
    const int m = int(a.size());
    const int n = int(b.size());
    const int target = n - m;
    if (std::abs(target) > maxEdits)
        return std::nullopt;

    // Ukkonen's method, keeping every round for the way back: rounds[e][k + e] for k in [-e, e].
    std::vector<std::vector<Reach>> rounds;
    std::int64_t work = 0;
    auto at = [&](int e, int k) -> const Reach * {
        if (e < 0 || k < -e || k > e)
            return nullptr;
        const Reach &reach = rounds[std::size_t(e)][std::size_t(k + e)];
        return reach.step == Step::None ? nullptr : &reach;
    };
    int distance = -1;
    for (int e = 0; e <= maxEdits && distance < 0; ++e) {
        rounds.emplace_back(std::size_t(2 * e + 1));
        for (int k = std::max(-e, -m); k <= std::min(e, n); ++k) {
            Reach reach;
            if (e == 0) {
                reach = {0, 0, Step::Stay};
            } else {
                // Each way of spending the e-th edit, where it stays inside the table.
                auto consider = [&](int row, Step step) {
                    if (row >= std::max(0, -k) && row <= m && row + k <= n && row > reach.start)
                        reach = {row, row, step};
                };
                if (const Reach *same = at(e - 1, k)) {
                    consider(same->end, Step::Stay);
                    if (same->end < m && same->end + k < n)
                        consider(same->end + 1, Step::Substitute);
                }
                if (const Reach *above = at(e - 1, k + 1); above && above->end < m)
                    consider(above->end + 1, Step::Delete);
                if (const Reach *left = at(e - 1, k - 1); left && left->end + k <= n)
                    consider(left->end, Step::Insert);
                if (reach.step == Step::None)
                    continue;
            }
            int row = reach.start;
            while (row < m && row + k < n && a[std::size_t(row)] == b[std::size_t(row + k)])
                ++row;
            reach.end = row;
            work += 4 + (row - reach.start);
            rounds[std::size_t(e)][std::size_t(k + e)] = reach;
            if (k == target && row == m) {
                distance = e;
                break;
            }
        }
        if (work > maxWork)
            return std::nullopt;
    }
    if (distance < 0)
        return std::nullopt;

    // The way back: each edit, last first.
    std::vector<Place> edits;
    int k = target;
    for (int e = distance; e > 0; --e) {
        const Reach &reach = rounds[std::size_t(e)][std::size_t(k + e)];
        const int row = reach.start;
        switch (reach.step) {
        case Step::Substitute:
            edits.push_back({row - 1, row, row - 1 + k, row + k});
            break;
        case Step::Delete:
            edits.push_back({row - 1, row, row + k, row + k});
            ++k;
            break;
        case Step::Insert:
            edits.push_back({row, row, row + k - 1, row + k});
            --k;
            break;
        case Step::Stay:
            // The diagonal got this far with fewer edits: this round spent none on it.
            break;
        case Step::None:
            return std::nullopt;
        }
    }
    std::reverse(edits.begin(), edits.end());

    Alignment alignment;
    alignment.distance = distance;
    for (const Place &edit : edits) {
        if (!alignment.places.empty()) {
            Place &last = alignment.places.back();
            // Adjacent edits, or edits with fewer shared symbols between them than joinGap.
            if (edit.aStart - last.aEnd <= joinGap
                && edit.aStart - last.aEnd == edit.bStart - last.bEnd) {
                last.aEnd = edit.aEnd;
                last.bEnd = edit.bEnd;
                continue;
            }
        }
        alignment.places.push_back(edit);
    }
    return alignment;
}

} // namespace SequenceAlignment
