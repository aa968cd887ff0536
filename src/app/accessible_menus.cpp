/*
 * Adds the visible top-level QMenu widgets to the application's accessible children. install
 * registers a factory that answers for the application object with an interface whose count,
 * lookup and index share one numbering over a list built afresh at each call, so a closed menu
 * drops out at once.
 */
#include "app/accessible_menus.h"

#include <QAccessibleObject>
#include <QApplication>
#include <QMenu>

namespace AccessibleMenus {

namespace {

// The application's interface, its own top-level windows followed by the menus that are open.
class AccessibleApplication final : public QAccessibleApplication
{
public:
    int childCount() const override
    {
        return QAccessibleApplication::childCount() + int(openMenus().size());
    }

    QAccessibleInterface *child(int index) const override
    {
        const int windows = QAccessibleApplication::childCount();
        if (index < windows)
            return QAccessibleApplication::child(index);
        // With 2 windows and 1 open menu, index 2 gives menus.at(0) and index 3 gives null.
        const QList<QMenu *> menus = openMenus();
        return index - windows < menus.size()
            ? QAccessible::queryAccessibleInterface(menus.at(index - windows))
            : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const int window = QAccessibleApplication::indexOfChild(child);
        if (window >= 0 || !child)
            return window;
        // A child that is not a menu casts to null, which the list never holds, so the result is
        // -1.
        const int menu = int(openMenus().indexOf(qobject_cast<QMenu *>(child->object())));
        return menu < 0 ? -1 : QAccessibleApplication::childCount() + menu;
    }

private:
    static QList<QMenu *> openMenus()
    {
        QList<QMenu *> menus;
        const QList<QWidget *> windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows) {
            if (auto *menu = qobject_cast<QMenu *>(window); menu && menu->isVisible())
                menus << menu;
        }
        return menus;
    }
};

QAccessibleInterface *accessibleApplication(const QString &className, QObject *object)
{
    if (object && object == qApp && className == QLatin1String("QApplication"))
        return new AccessibleApplication;
    return nullptr;
}

} // namespace

void install()
{
    // The initialiser runs on the first call only; the comma supplies the value, as installFactory
    // returns none.
    static const bool installed = (QAccessible::installFactory(accessibleApplication), true);
    Q_UNUSED(installed);
}

} // namespace AccessibleMenus
