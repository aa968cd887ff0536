#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <vector>

class QEventLoop;

// A command that may take long: the window shows its progress once it has run for a while, and
// the user can stop it. A handler opens one for its run; the code below it reports progress and
// looks for a stop through the innermost one open, which is always the one whose code runs (a
// handler that starts inside a yield of another ends before the other goes on).
class LongOperation
{
public:
    // The document whose frame shows the progress: 1 or 2, or 0 for both.
    LongOperation(int document, QString activity);
    ~LongOperation();
    LongOperation(const LongOperation &) = delete;
    LongOperation &operator=(const LongOperation &) = delete;

    // The innermost operation open, or nullptr.
    static LongOperation *current();
    // Every operation open, the outermost first.
    static const std::vector<LongOperation *> &open();

    // Progress of the innermost operation: the share of its work done, from 0 to 1, and what it
    // is doing. A share of the whole can be given to a stage, whose reports then fill only it.
    static void report(double done);
    static void setStage(const QString &activity, double from, double to);
    // Says what the innermost operation is doing, within its stage, without moving its progress.
    static void describe(const QString &activity);
    // Throws OperationStopped when the user has stopped the innermost operation.
    static void checkpoint();
    static bool stopRequested();
    // Ends the loop (a wait) once the operation that is innermost now is asked to stop.
    static void quitOnStop(QEventLoop &loop);

    // Progress of this operation, as report gives it to the innermost one.
    void setDone(double done);

    // Asks this operation to stop at its next checkpoint.
    void stop();
    // Asks every open operation to stop.
    static void stopAll();
    bool stopped() const { return m_stopped; }
    // What the operation puts back should a stop end it: called when it ends.
    void onStopped(std::function<void()> restore) { m_restores.push_back(std::move(restore)); }
    // The stop has ended (is ending) the operation: OperationStopped was thrown for it.
    void markStopping() { m_stopping = true; }

    int document() const { return m_document; }
    double progress() const { return m_progress; }
    const QString &activity() const { return m_activity; }
    qint64 elapsedMs() const { return m_clock.elapsed(); }

private:
    int m_document;
    QString m_activity;
    double m_progress = 0;
    double m_stageFrom = 0;
    double m_stageTo = 1;
    bool m_stopped = false;
    bool m_stopping = false;
    QElapsedTimer m_clock;
    std::vector<std::function<void()>> m_restores;
};

// The user stopped the operation: it ends without a report, leaving what it says it leaves.
class OperationStopped : public std::exception
{
public:
    const char *what() const noexcept override { return "stopped"; }
};

// Tells the window of the operations: when they start, progress, end, and are asked to stop.
class OperationMonitor : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OperationMonitor)

public:
    static OperationMonitor &instance();

signals:
    void started(LongOperation *operation);
    void progressed(LongOperation *operation);
    void ended(LongOperation *operation);
    // A stop was asked for: waits in nested event loops end, so the stop is seen at once.
    void stopRequested();

private:
    OperationMonitor() = default;
};
