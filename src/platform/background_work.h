#pragma once

#include "platform/long_operation.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>

#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <thread>

// Work that needs no window (reading and decoding a file, encoding and writing one) done on a
// thread of its own while the user-interface thread turns the event loop, as the program's other
// long waits do: any handler may run meanwhile.
namespace BackgroundWork {

// Runs the work and hands back its result, or throws what it threw. The work looks at `stop` now
// and then and gives up when it is set: when the innermost long operation is stopped, the wait
// sets it, waits for the work to give up, and throws OperationStopped.
template<typename Work> auto run(Work work)
{
    using Result = decltype(work(std::declval<const std::atomic<bool> &>()));
    struct Shared
    {
        std::atomic<bool> stop {false};
        std::atomic<bool> done {false};
        std::optional<Result> result;
        std::exception_ptr failure;
    };
    auto shared = std::make_shared<Shared>();
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    LongOperation::quitOnStop(loop);
    std::thread worker([shared, waiting, work = std::move(work)]() mutable {
        try {
            shared->result.emplace(work(shared->stop));
        } catch (...) {
            shared->failure = std::current_exception();
        }
        shared->done = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [waiting] {
                if (waiting)
                    waiting->quit();
            },
            Qt::QueuedConnection);
    });
    if (!shared->done && !LongOperation::stopRequested())
        loop.exec();
    if (!shared->done)
        shared->stop = true;
    worker.join();
    if (LongOperation::stopRequested())
        LongOperation::checkpoint();
    if (shared->failure)
        std::rethrow_exception(shared->failure);
    return std::move(*shared->result);
}

} // namespace BackgroundWork
