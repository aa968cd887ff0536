#pragma once

#include <QString>

#include <exception>

// A failure of an operation, carried up to the handler that traps it. It holds the operation's
// own description, which the error report shows as it is, and a numeric code where one applies.
class Failure : public std::exception
{
public:
    explicit Failure(QString description, int number = 0)
        : m_description(std::move(description))
        , m_number(number)
        , m_utf8(m_description.toUtf8())
    { }

    const QString &description() const noexcept { return m_description; }
    int number() const noexcept { return m_number; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_description;
    int m_number;
    QByteArray m_utf8;
};

// The run time's error number for an argument a procedure cannot accept.
inline constexpr int kInvalidProcedureCall = 5;
// The run time's error number for a file that cannot be created or written.
inline constexpr int kPathFileAccessError = 75;
