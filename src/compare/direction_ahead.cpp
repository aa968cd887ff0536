/*
 * Works out a plan on a thread that the constructor starts. work() stores the result and sets
 * m_done under the mutex, which waitFor() and take() wait for; the destructor sets m_stop, which
 * the pace callback turns into an exception that unwinds the work.
 */
#include "compare/direction_ahead.h"

#include <chrono>

namespace {

// Thrown at a checkpoint of the thread's work once its plan is no longer wanted.
struct Abandoned
{
};

} // namespace

DirectionAhead::DirectionAhead(QString source, QString other)
    : m_source(std::move(source))
    , m_other(std::move(other))
    , m_thread([this] { work(); })
{ }

DirectionAhead::~DirectionAhead()
{
    // Set before the join, which would otherwise last until the whole plan was done.
    m_stop = true;
    m_thread.join();
}

bool DirectionAhead::isFor(const QString &source, const QString &other) const
{
    // Compares addresses, not characters: equal text in another buffer does not match.
    return source.constData() == m_source.constData() && source.size() == m_source.size()
        && other.constData() == m_other.constData() && other.size() == m_other.size();
}

bool DirectionAhead::waitFor(int ms)
{
    std::unique_lock lock(m_mutex);
    return m_doneChanged.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_done; });
}

std::optional<DirectionPlan> DirectionAhead::take()
{
    std::unique_lock lock(m_mutex);
    m_doneChanged.wait(lock, [this] { return m_done; });
    // Moved out, so the plan can be had only once.
    return std::move(m_plan);
}

void DirectionAhead::work()
{
    using namespace LineDifferences;
    std::optional<DirectionPlan> plan;
    // An exception leaving the thread's function would end the program.
    try {
        const Pace pace {[this] {
            if (m_stop)
                throw Abandoned {};
        }};
        plan.emplace();
        plan->lines = cutLines(m_source, &pace);
        {
            // The other text's index is freed before the colours are planned.
            const LineSet otherLines(m_other, cutLines(m_other, &pace), &pace);
            plan->missing = findMissing(m_source, plan->lines, otherLines, &pace);
        }
        MissingLines all(m_source, plan->lines, plan->missing, 0, &pace);
        const SourceLines known {plan->lines, plan->missing};
        plan->red = planColours(m_source, all, &known, &pace);
    } catch (...) {
        // Given up, or out of memory: the direction works its plan out itself.
        plan.reset();
    }
    {
        const std::lock_guard lock(m_mutex);
        m_plan = std::move(plan);
        // Set after a failure too, or take() would wait forever.
        m_done = true;
    }
    m_doneChanged.notify_all();
}
