#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <vector>

// Sets or unsets environment variables for the owner's lifetime, then puts them back as they were.
class EnvironmentOverride
{
public:
    EnvironmentOverride() = default;
    EnvironmentOverride(const EnvironmentOverride &) = delete;
    EnvironmentOverride &operator=(const EnvironmentOverride &) = delete;

    // A null value unsets the variable.
    void set(const char *name, const QString &value)
    {
        m_saved.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value));
    }

    ~EnvironmentOverride()
    {
        for (auto saved = m_saved.rbegin(); saved != m_saved.rend(); ++saved) {
            if (saved->wasSet)
                qputenv(saved->name, saved->value);
            else
                qunsetenv(saved->name);
        }
    }

private:
    struct Saved
    {
        const char *name;
        bool wasSet;
        QByteArray value;
    };
    std::vector<Saved> m_saved;
};
