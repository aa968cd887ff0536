#include "cli/pair_loads.h"

#include "cli/page_reader.h"
#include "loading/named_documents.h"
#include "platform/failure.h"

#include <QElapsedTimer>

#include <algorithm>
#include <optional>

namespace Cli {

namespace {

// How many pairs past the first one not yet handed over may be loading or waiting: enough to keep
// every page busy behind a slow pair, few enough that the texts held stay few.
constexpr int kPairsAheadPerPage = 4;

// A pair on its way: which of its documents have ended, and how.
struct PairState
{
    LoadedPair loaded;
    bool ended[2] = {false, false};
    std::optional<QString> failures[2];
    QElapsedTimer clock;

    // A pair has ended when it needs no more loads: both documents have, or the first failed.
    bool hasEnded(const PairToLoad &pair) const
    {
        return !pair.load || (ended[0] && failures[0]) || (ended[0] && ended[1]);
    }

    void end(int document, QString text, std::optional<QString> failure)
    {
        ended[document] = true;
        loaded.texts[document] = std::move(text);
        failures[document] = std::move(failure);
    }

    LoadedPair &result()
    {
        for (int document = 0; document < 2; ++document) {
            if (failures[document]) {
                loaded.failedDocument = document + 1;
                loaded.failure = *failures[document];
                loaded.texts[0].clear();
                loaded.texts[1].clear();
                break;
            }
        }
        loaded.seconds = clock.isValid() ? double(clock.nsecsElapsed()) / 1e9 : 0.0;
        return loaded;
    }
};

// Which document of which pair a page holds.
struct PageJob
{
    std::size_t pair = 0;
    int document = 0;
};

} // namespace

void LoadPairs(PageReader &reader, const std::vector<PairToLoad> &pairs,
               const std::function<bool(std::size_t pair, LoadedPair &loaded)> &ended)
{
    std::vector<PairState> states(pairs.size());
    std::vector<std::optional<PageJob>> jobs(std::size_t(reader.pageCount()));
    const std::size_t ahead = std::size_t(std::max(1, reader.pageCount() * kPairsAheadPerPage));
    std::size_t nextLoad = 0; // pair * 2 + document
    std::size_t nextHanded = 0;
    while (nextHanded < pairs.size()) {
        // Every free page takes the next load, in the pairs' order.
        for (int page = 0; page < reader.pageCount(); ++page) {
            while (!jobs[std::size_t(page)] && nextLoad < pairs.size() * 2) {
                const std::size_t pair = nextLoad / 2;
                const int document = int(nextLoad % 2);
                if (pair >= nextHanded + ahead)
                    break;
                ++nextLoad;
                PairState &state = states[pair];
                if (state.hasEnded(pairs[pair]))
                    continue;
                if (!state.clock.isValid())
                    state.clock.start();
                try {
                    reader.startPane(page, NamedDocuments::Classify(pairs[pair].names[document]));
                    jobs[std::size_t(page)] = PageJob {pair, document};
                } catch (const Failure &failure) {
                    state.end(document, QString(), failure.description());
                }
            }
        }
        // Each pair goes out once every pair before it has.
        while (nextHanded < pairs.size() && states[nextHanded].hasEnded(pairs[nextHanded])) {
            const bool more = ended(nextHanded, states[nextHanded].result());
            states[nextHanded] = PairState();
            ++nextHanded;
            if (!more)
                return;
        }
        if (nextHanded == pairs.size())
            return;
        const int page = reader.waitForReadyPage();
        if (page < 0)
            continue;
        const PageJob job = *jobs[std::size_t(page)];
        jobs[std::size_t(page)].reset();
        QString text;
        std::optional<QString> failure;
        try {
            text = reader.finishPane(page);
        } catch (const Failure &trouble) {
            failure = trouble.description();
        }
        // A pair handed over already (its first document failed) takes nothing more.
        if (job.pair >= nextHanded)
            states[job.pair].end(job.document, std::move(text), std::move(failure));
    }
}

} // namespace Cli
