#pragma once

#include <QString>

#include <exception>
#include <utility>

// A failure of an operation, carried up to the handler that traps it. It holds the operation's
// own description, which the error report shows as it is, and a numeric code where one applies.
//
// A refusal is a failure that the program saw coming: a problem with what the user gave it (a file
// that holds no page, a document too large, a page that never arrives, a rule the page cannot use,
// a place that cannot be written) that it declines to go on with. Its description names the
// document or place and says the problem in plain words; the user is told it as it is, not asked
// to report a fault. It is a mark on the failure rather than a type of its own, so that it survives
// being copied as a Failure (from the web pages' helper, from a wait's answer).
class Failure : public std::exception
{
public:
    explicit Failure(QString description, int number = 0)
        : m_description(std::move(description))
        , m_number(number)
        , m_utf8(m_description.toUtf8())
    { }

    static Failure refusal(QString description, int number = 0)
    {
        Failure failure(std::move(description), number);
        failure.m_refusal = true;
        return failure;
    }

    const QString &description() const noexcept { return m_description; }
    int number() const noexcept { return m_number; }
    bool isRefusal() const noexcept { return m_refusal; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_description;
    int m_number;
    QByteArray m_utf8;
    bool m_refusal = false;
};

// The run time's error number for an argument a procedure cannot accept.
inline constexpr int kInvalidProcedureCall = 5;
// The run time's error number for a file that cannot be created or written.
inline constexpr int kPathFileAccessError = 75;
