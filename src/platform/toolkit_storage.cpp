#include "platform/toolkit_storage.h"

#include <QCoreApplication>
#include <QSettings>

namespace ToolkitStorage {

void TurnOff()
{
    // Qt's cache of shader programs, and Mesa's, which the engine's GPU helper inherits with the
    // environment. Shaders are then compiled at each start, which takes a moment.
    QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
    qputenv("QT_DISABLE_SHADER_DISK_CACHE", "1");
    qputenv("MESA_SHADER_CACHE_DISABLE", "true");
    qputenv("MESA_GLSL_CACHE_DISABLE", "true");
    // The settings that Qt keeps for itself (the file dialog's) are named by their scope, and so
    // go where no folder can be made: they are neither read nor written. The rules' settings file
    // is named by its path (Rules::Settings) and stays where it is.
    const QString nowhere = QStringLiteral("/dev/null/vantorel-settings");
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, nowhere);
        QSettings::setPath(format, QSettings::SystemScope, nowhere);
    }
}

} // namespace ToolkitStorage
