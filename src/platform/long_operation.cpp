#include "platform/long_operation.h"

#include <QEventLoop>
#include <QLoggingCategory>

#include <algorithm>
#include <cmath>

// The operations as they start, change stage and end; off unless asked for (a test that closes
// the window during a given stage waits for it here).
Q_LOGGING_CATEGORY(lcOperations, "vantorel.operations", QtWarningMsg)

namespace {

std::vector<LongOperation *> &operations()
{
    static std::vector<LongOperation *> open;
    return open;
}

} // namespace

OperationMonitor &OperationMonitor::instance()
{
    static OperationMonitor *monitor = new OperationMonitor;
    return *monitor;
}

LongOperation::LongOperation(int document, QString activity)
    : m_document(document)
    , m_activity(std::move(activity))
{
    m_clock.start();
    operations().push_back(this);
    qCDebug(lcOperations, "started: %s (document %d)", qPrintable(m_activity), m_document);
    emit OperationMonitor::instance().started(this);
}

LongOperation::~LongOperation()
{
    std::vector<LongOperation *> &open = operations();
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
    // Only an operation that a stop ended puts anything back: one that was asked too late, after
    // its last look, has done its work.
    if (m_stopping) {
        // Put back in the reverse order of keeping.
        for (auto it = m_restores.rbegin(); it != m_restores.rend(); ++it)
            (*it)();
    }
    qCDebug(lcOperations, "ended: %s", m_stopping ? "stopped" : "done");
    emit OperationMonitor::instance().ended(this);
}

LongOperation *LongOperation::current()
{
    const std::vector<LongOperation *> &open = operations();
    return open.empty() ? nullptr : open.back();
}

const std::vector<LongOperation *> &LongOperation::open() { return operations(); }

void LongOperation::report(double done)
{
    if (LongOperation *operation = current())
        operation->setDone(done);
}

void LongOperation::setDone(double done)
{
    const double progress = m_stageFrom + std::clamp(done, 0.0, 1.0) * (m_stageTo - m_stageFrom);
    // A tenth of a percent is below what a progress bar shows.
    if (std::abs(progress - m_progress) < 0.001)
        return;
    m_progress = progress;
    emit OperationMonitor::instance().progressed(this);
}

void LongOperation::setStage(const QString &activity, double from, double to)
{
    LongOperation *operation = current();
    if (!operation)
        return;
    operation->m_activity = activity;
    qCDebug(lcOperations, "stage: %s", qPrintable(activity));
    operation->m_stageFrom = from;
    operation->m_stageTo = to;
    operation->m_progress = from;
    emit OperationMonitor::instance().progressed(operation);
}

void LongOperation::describe(const QString &activity)
{
    LongOperation *operation = current();
    if (!operation || operation->m_activity == activity)
        return;
    operation->m_activity = activity;
    emit OperationMonitor::instance().progressed(operation);
}

void LongOperation::checkpoint()
{
    if (stopRequested()) {
        current()->markStopping();
        throw OperationStopped();
    }
}

bool LongOperation::stopRequested()
{
    const LongOperation *operation = current();
    return operation && operation->m_stopped;
}

void LongOperation::quitOnStop(QEventLoop &loop)
{
    LongOperation *operation = current();
    if (!operation)
        return;
    QObject::connect(&OperationMonitor::instance(), &OperationMonitor::stopRequested, &loop,
                     [&loop, operation] {
                         if (operation->stopped())
                             loop.quit();
                     });
}

void LongOperation::stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    emit OperationMonitor::instance().stopRequested();
}

void LongOperation::stopAll()
{
    // A copy: a stop lets the event loop run, where operations may end.
    const std::vector<LongOperation *> open = operations();
    for (LongOperation *operation : open)
        operation->m_stopped = true;
    if (!open.empty())
        emit OperationMonitor::instance().stopRequested();
}
