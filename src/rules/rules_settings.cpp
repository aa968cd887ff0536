#include "rules/rules_settings.h"

#include "platform/failure.h"

#include <QSettings>
#include <QStandardPaths>

namespace Rules::Settings {

namespace {

const QString kRulesKey = QStringLiteral("rules/text");

// Named by its path, where the desktop's settings for the program go: the toolkit's own settings,
// named by their scope, are kept nowhere (ToolkitStorage).
QSettings settings()
{
    return QSettings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                         + QStringLiteral("/vantorel/vantorel.conf"),
                     QSettings::IniFormat);
}

} // namespace

std::optional<QString> storedText()
{
    const QSettings stored = settings();
    if (!stored.contains(kRulesKey))
        return std::nullopt;
    return stored.value(kRulesKey).toString();
}

void store(const QString &text)
{
    QSettings stored = settings();
    stored.setValue(kRulesKey, text);
    stored.sync();
    if (stored.status() != QSettings::NoError)
        throw Failure(QStringLiteral("The rules could not be kept for the next start: %1 cannot "
                                     "be written")
                          .arg(stored.fileName()));
}

} // namespace Rules::Settings
