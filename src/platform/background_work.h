#pragma once

#include "platform/long_operation.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <thread>

// Work that needs no window (reading and decoding a file, encoding and writing one) done on a
// thread of its own while the user-interface thread turns the event loop, as the program's other
// long waits do: any handler may run meanwhile.
namespace BackgroundWork {

namespace Detail {

// How often the wait passes the work's progress on to the long operation.
constexpr int kProgressLookMs = 50;

template<typename Result, typename Call>
Result runOnThread(Call call, std::atomic<double> *share)
{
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
    // The work's share done goes to the innermost operation open now, from this thread alone; a
    // handler that runs meanwhile may open one of its own, which ends before this wait does.
    LongOperation *const operation = LongOperation::current();
    QTimer look;
    if (share && operation) {
        look.setInterval(kProgressLookMs);
        QObject::connect(&look, &QTimer::timeout,
                         [share, operation] { operation->setDone(*share); });
        look.start();
    }
    std::thread worker([shared, waiting, call = std::move(call)]() mutable {
        try {
            shared->result.emplace(call(shared->stop));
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
    look.stop();
    if (LongOperation::stopRequested())
        LongOperation::checkpoint();
    if (shared->failure)
        std::rethrow_exception(shared->failure);
    if (share && operation)
        operation->setDone(*share);
    return std::move(*shared->result);
}

} // namespace Detail

// Runs the work and hands back its result, or throws what it threw. The work looks at `stop` now
// and then and gives up when it is set: when the innermost long operation is stopped, the wait
// sets it, waits for the work to give up, and throws OperationStopped.
template<typename Work> auto run(Work work)
{
    using Result = decltype(work(std::declval<const std::atomic<bool> &>()));
    return Detail::runOnThread<Result>(std::move(work), nullptr);
}

// As run, for work that tells how far it is: it sets `done` (0 to 1) now and then, and the wait
// reports it as the progress of the innermost long operation open.
template<typename Work> auto runReporting(Work work)
{
    using Result = decltype(work(std::declval<const std::atomic<bool> &>(),
                                 std::declval<std::atomic<double> &>()));
    auto done = std::make_shared<std::atomic<double>>(0.0);
    return Detail::runOnThread<Result>(
        [work = std::move(work), done](const std::atomic<bool> &stop) mutable {
            return work(stop, *done);
        },
        done.get());
}

} // namespace BackgroundWork
