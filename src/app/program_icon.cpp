#include "app/program_icon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace ProgramIcon {

namespace {

QPixmap render(int size)
{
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
