#pragma once

// What the toolkit and the graphics drivers keep on disk on their own, unasked: compiled shaders
// (Qt's and Mesa's caches under the cache folder) and the file dialog's history, its last folder
// and its layout (Qt's QtProject.conf under the config folder). Vantorel keeps none of it.
namespace ToolkitStorage {

// Turns all of it off for this process and the engine's helpers; must run before the application
// object exists and before any helper starts. The rules' own settings file is not touched.
void TurnOff();

} // namespace ToolkitStorage
