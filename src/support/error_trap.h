#pragma once

#include "platform/failure.h"
#include "platform/long_operation.h"
#include "support/error_report.h"

#include <QString>

#include <exception>
#include <new>
#include <utility>
#include <vector>

// The error trap of a command handler. Each statement runs as a numbered step; a step that fails
// is abandoned, reported with the handler's procedure path and the step's number, and the handler
// goes on with its next step. A step that the user stopped (OperationStopped) is not reported:
// the handler's remaining steps are skipped, but for its final steps, which put the window back.
// A refusal (Failure::isRefusal: a binary file, a document too large, a page that never arrives,
// a rule the page cannot use, a place that cannot be written) is told in one plain message, not
// as a fault, and then ends the handler as a stop does: the operations the handler opened put
// back what they had changed, so a refused document leaves its panes as they were.
class ErrorTrap
{
public:
    explicit ErrorTrap(QString procedurePath)
        : m_procedurePath(std::move(procedurePath))
        , m_operationsBefore(LongOperation::open().size())
    { }

    // Runs one statement.
    template<typename Statement> void step(int line, Statement &&statement)
    {
        if (!m_stopped)
            finalStep(line, std::forward<Statement>(statement));
    }

    // Runs one statement also after a stop.
    template<typename Statement> void finalStep(int line, Statement &&statement)
    {
        m_line = line;
        try {
            std::forward<Statement>(statement)();
        } catch (...) {
            absorbFailure();
        }
    }

    // Runs the test of a conditional block. A test that fails counts as true: execution goes on
    // with the first statement inside the block. After a stop, no block is entered.
    template<typename Test> bool test(int line, Test &&condition)
    {
        if (m_stopped)
            return false;
        m_line = line;
        try {
            return static_cast<bool>(std::forward<Test>(condition)());
        } catch (...) {
            return absorbFailure();
        }
    }

    // Runs a statement that yields a value; a failure reports and gives the fallback.
    template<typename T, typename Expression> T value(int line, Expression &&expression, T fallback)
    {
        if (m_stopped)
            return fallback;
        m_line = line;
        try {
            return std::forward<Expression>(expression)();
        } catch (...) {
            absorbFailure();
            return fallback;
        }
    }

    // Whether the user stopped the command during one of its steps, or a refusal ended it.
    bool stopped() const { return m_stopped; }
    // Whether a step failed (reported, refused) or was stopped: the command did not do all of
    // its work.
    bool failed() const { return m_failed || m_stopped; }

    int line() const { return m_line; }
    const QString &procedurePath() const { return m_procedurePath; }

    // The description of the exception being handled, as the failing operation gave it.
    static QString currentDescription();

private:
    void report()
    {
        m_failed = true;
        ShowErrorReport(m_procedurePath, m_line, currentDescription());
    }

    // Tells the refusal, then ends the handler as a stop would: the operations that this
    // handler opened (those open now beyond the ones open when it started) put back what they
    // changed when they end.
    void refuse(const Failure &refusal)
    {
        m_failed = true;
        const std::vector<LongOperation *> &open = LongOperation::open();
        for (std::size_t i = m_operationsBefore; i < open.size(); ++i)
            open[i]->markStopping();
        ShowRefusal(refusal.description());
        m_stopped = true;
    }

    // Handles the exception being handled: a stop ends the handler quietly, a refusal is told
    // plainly and ends it, any other failure is reported. Whether the handler goes on.
    bool absorbFailure()
    {
        try {
            throw;
        } catch (const OperationStopped &) {
            m_stopped = true;
        } catch (const Failure &failure) {
            if (failure.isRefusal())
                refuse(failure);
            else
                report();
        } catch (...) {
            report();
        }
        return !m_stopped;
    }

    QString m_procedurePath;
    std::size_t m_operationsBefore;
    int m_line = 0;
    bool m_stopped = false;
    bool m_failed = false;
};
