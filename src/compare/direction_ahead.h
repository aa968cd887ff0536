#pragma once

#include "compare/line_differences.h"
#include "platform/text_range.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// What one direction of a run works out from its two texts alone, before it lists or colours
// anything: the lines of the source, which of them the other text lacks, and the red ranges of the
// source.
struct DirectionPlan
{
    std::vector<LineDifferences::LineSpan> lines;
    std::vector<std::uint8_t> missing;
    std::vector<TextRange> red;
};

// Works out a direction's plan on a thread of its own, so that the second direction of a run is
// ready by the time the first one has listed and coloured its lines: the machine's other core does
// it meanwhile. The plan is for the very texts it was given (the strings shared, not copies); the
// direction uses it only when its panes still hand over those same strings.
class DirectionAhead
{
public:
    DirectionAhead(QString source, QString other);
    // Tells the thread to give up, and waits for it.
    ~DirectionAhead();
    DirectionAhead(const DirectionAhead &) = delete;
    DirectionAhead &operator=(const DirectionAhead &) = delete;

    // Whether the plan is for these texts: the very strings given, which a change would have
    // replaced with new ones.
    bool isFor(const QString &source, const QString &other) const;
    // Waits up to `ms` for the plan; true when it is done (or failed).
    bool waitFor(int ms);
    // The plan once done; none when its work failed.
    std::optional<DirectionPlan> take();

private:
    void work();

    const QString m_source;
    const QString m_other;
    std::atomic<bool> m_stop {false};
    std::mutex m_mutex;
    std::condition_variable m_doneChanged;
    bool m_done = false;
    std::optional<DirectionPlan> m_plan;
    std::thread m_thread; // last: it starts once everything else is in place
};
