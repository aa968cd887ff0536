#pragma once

#include "platform/failure.h"
#include "support/error_report.h"

#include <QString>

#include <exception>
#include <new>
#include <utility>

// The error trap of a command handler. Each statement runs as a numbered step; a step that fails
// is abandoned, reported with the handler's procedure path and the step's number, and the handler
// goes on with its next step.
class ErrorTrap
{
public:
    explicit ErrorTrap(QString procedurePath)
        : m_procedurePath(std::move(procedurePath))
    { }

    // Runs one statement.
    template<typename Statement> void step(int line, Statement &&statement)
    {
        m_line = line;
        try {
            std::forward<Statement>(statement)();
        } catch (...) {
            report();
        }
    }

    // Runs the test of a conditional block. A test that fails counts as true: execution goes on
    // with the first statement inside the block.
    template<typename Test> bool test(int line, Test &&condition)
    {
        m_line = line;
        try {
            return static_cast<bool>(std::forward<Test>(condition)());
        } catch (...) {
            report();
            return true;
        }
    }

    // Runs a statement that yields a value; a failure reports and gives the fallback.
    template<typename T, typename Expression> T value(int line, Expression &&expression, T fallback)
    {
        m_line = line;
        try {
            return std::forward<Expression>(expression)();
        } catch (...) {
            report();
            return fallback;
        }
    }

    int line() const { return m_line; }
    const QString &procedurePath() const { return m_procedurePath; }

    // The description of the exception being handled, as the failing operation gave it.
    static QString currentDescription();

private:
    void report() { ShowErrorReport(m_procedurePath, m_line, currentDescription()); }

    QString m_procedurePath;
    int m_line = 0;
};
