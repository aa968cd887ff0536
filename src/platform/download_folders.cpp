#include "platform/download_folders.h"

#include <QByteArray>
#include <QDir>
#include <QFontDatabase>

#include <optional>

namespace DownloadFolders {

namespace {

// Names under the null device: no folder can ever be made there, not even by the superuser.
struct Variable
{
    const char *name;
    const char *closed;
};
constexpr Variable kVariables[] = {{"XDG_DATA_HOME", "/dev/null/vantorel-no-downloads"},
                                   {"TMPDIR", "/dev/null/vantorel-no-downloads"}};

struct Found
{
    QString temporaryFolder;
    // Each variable as it was, or nothing when it was unset.
    std::optional<QByteArray> values[std::size(kVariables)];
};

std::optional<Found> &found()
{
    static std::optional<Found> value;
    return value;
}

void close()
{
    for (const Variable &variable : kVariables)
        qputenv(variable.name, variable.closed);
}

} // namespace

void CloseToEngine()
{
    if (found())
        return;
    // The toolkit reads the user's fonts from the data folder once, at their first use.
    QFontDatabase::families();
    Found before;
    before.temporaryFolder = QDir::tempPath();
    for (std::size_t i = 0; i < std::size(kVariables); ++i) {
        if (qEnvironmentVariableIsSet(kVariables[i].name))
            before.values[i] = qgetenv(kVariables[i].name);
    }
    found() = before;
    close();
}

QString TemporaryFolder() { return found() ? found()->temporaryFolder : QDir::tempPath(); }

void RunWithFoldersOpen(const std::function<void()> &start)
{
    if (!found()) {
        start();
        return;
    }
    for (std::size_t i = 0; i < std::size(kVariables); ++i) {
        if (found()->values[i])
            qputenv(kVariables[i].name, *found()->values[i]);
        else
            qunsetenv(kVariables[i].name);
    }
    start();
    close();
}

} // namespace DownloadFolders
