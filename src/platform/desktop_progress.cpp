/*
 * Broadcasts the progress on the session bus as one-way signals, so no caller waits for an answer.
 */
#include "platform/desktop_progress.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace DesktopProgress {

namespace {

void update(const QVariantMap &properties)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(kPath), QString::fromLatin1(kInterface), QStringLiteral("Update"));
    signal << QString::fromLatin1(kApplicationId) << properties;
    bus.send(signal);
}

} // namespace

void show(double done)
{
    // A share outside 0 to 1 is clamped: 1.2 goes out as 1.0.
    update({{QStringLiteral("progress"), qBound(0.0, done, 1.0)},
            {QStringLiteral("progress-visible"), true}});
}

// Sends no progress value; show sends value and visibility together each time.
void hide() { update({{QStringLiteral("progress-visible"), false}}); }

} // namespace DesktopProgress
