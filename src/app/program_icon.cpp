#include "app/program_icon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

// The icon lives in the core library's resources, which a static library must register itself.
static void initIconResources() { Q_INIT_RESOURCE(resources); }

namespace ProgramIcon {

namespace {

QPixmap render(int size)
{
    static const bool registered = (initIconResources(), true);
    Q_UNUSED(registered);
    QSvgRenderer renderer(QStringLiteral(":/vantorel.svg"));
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

} // namespace

QIcon smallIcon() { return QIcon(render(32)); }

QIcon multiSizeIcon()
{
    QIcon icon;
    for (const int size : {32, 48, 128, 256})
        icon.addPixmap(render(size));
    return icon;
}

} // namespace ProgramIcon
