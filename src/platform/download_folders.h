#pragma once

#include <QString>

#include <functional>

// The web engine writes the body of a download to disk before it asks whether to keep it, and the
// program always answers no: a body that a page started would lie on disk for a moment, and stay
// there if the run ended in that moment. The engine writes it into the data folder
// (XDG_DATA_HOME, normally ~/.local/share), or failing that into the temporary folder (TMPDIR,
// normally /tmp), looking both up at each download. The program names both, for its own process,
// where no folder can exist once it has started; the engine then refuses each download before any
// of it is written, and still tells of it. The program's own temporary files, and a program that
// it starts for the user, use the folders as they were.
namespace DownloadFolders {

// Closes both folders to the engine. Runs once the application object exists and has read its
// fonts, before any page loads.
void CloseToEngine();

// The system's temporary folder as the run found it (QDir::tempPath() until the folders close).
QString TemporaryFolder();

// Runs `start` with both variables as the run found them, for a program that is started for the
// user and inherits the environment.
void RunWithFoldersOpen(const std::function<void()> &start);

} // namespace DownloadFolders
