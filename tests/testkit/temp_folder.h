#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

// Points TEMP, where page text goes, at a fresh temporary folder for the owner's lifetime, then
// puts the variable back as it was.
class TempFolderOverride
{
public:
    TempFolderOverride()
        : m_wasSet(qEnvironmentVariableIsSet("TEMP"))
        , m_saved(qgetenv("TEMP"))
    {
        qputenv("TEMP", QFile::encodeName(m_dir.path()));
    }
    ~TempFolderOverride()
    {
        if (m_wasSet)
            qputenv("TEMP", m_saved);
        else
            qunsetenv("TEMP");
    }
    TempFolderOverride(const TempFolderOverride &) = delete;
    TempFolderOverride &operator=(const TempFolderOverride &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    bool m_wasSet;
    QByteArray m_saved;
};
