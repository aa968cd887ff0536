#include "app/window_menus.h"

#include "app/form1.h"
#include "compare/difference_travel.h"
#include "platform/rich_text_box.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>

namespace {

// An entry that presses a button: the command runs as the button's click runs it.
QAction *addButtonEntry(QMenu *menu, const QString &text, const char *name, QPushButton *button)
{
    QAction *action = menu->addAction(text);
    action->setObjectName(QLatin1String(name));
    QObject::connect(action, &QAction::triggered, button, [button] { button->click(); });
    return action;
}

// An entry for one of the window's own actions, with a mnemonic of the menu's: the key shows
// here, and the window's action, whose key works anywhere in the window, runs.
QAction *addWindowActionEntry(QMenu *menu, const QString &text, const char *name, QAction *window)
{
    QAction *action = menu->addAction(text);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(window->shortcut());
    action->setShortcutContext(Qt::WidgetShortcut);
    action->setToolTip(window->toolTip());
    QObject::connect(action, &QAction::triggered, window, &QAction::trigger);
    return action;
}

// The pane that F8 from the menu travels in: the pane the user was in, or the shown pane of
// document 1.
RichTextBox *travelPane(Form1 &form)
{
    for (int document : {1, 2}) {
        for (RichTextBox *pane : {form.fullTextPane(document), form.differencePane(document)}) {
            if (pane == form.focusWidget() && pane->isVisibleTo(&form))
                return pane;
        }
    }
    RichTextBox *full = form.fullTextPane(1);
    return full->isVisibleTo(&form) ? full : form.differencePane(1);
}

QAction *addTravelEntry(QMenu *menu, Form1 &form, DifferenceTravel &travel, bool forward)
{
    QAction *action = menu->addAction(forward ? QStringLiteral("&Next Difference")
                                              : QStringLiteral("&Previous Difference"));
    action->setObjectName(forward ? QStringLiteral("NextDifferenceAction")
                                  : QStringLiteral("PreviousDifferenceAction"));
    // The key is the panes' own: it shows here, and works while the menu is open, but never
    // takes the key from a pane.
    action->setShortcut(forward ? QKeySequence(Qt::Key_F8) : QKeySequence(Qt::SHIFT | Qt::Key_F8));
    action->setShortcutContext(Qt::WidgetShortcut);
    QObject::connect(action, &QAction::triggered, &form, [&form, &travel, forward] {
        RichTextBox *pane = travelPane(form);
        pane->setFocus(Qt::OtherFocusReason);
        travel.travel(*pane, forward);
    });
    return action;
}

} // namespace

namespace WindowMenus {

void Install(Form1 &form, DifferenceTravel &travel)
{
    QMenuBar *bar = form.menuBar();

    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("FileMenu"));
    addWindowActionEntry(file, QStringLiteral("Save &Report..."), "SaveReportMenuAction",
                         form.reportAction());
    addButtonEntry(file, QStringLiteral("Save Results #&1..."), "SaveResults1Action",
                   form.PushButton2);
    addButtonEntry(file, QStringLiteral("Save Results #&2..."), "SaveResults2Action",
                   form.PushButton5);
    file->addSeparator();
    QAction *quit = file->addAction(QStringLiteral("&Quit"));
    quit->setObjectName(QStringLiteral("QuitAction"));
    quit->setShortcut(QKeySequence::Quit);
    quit->setShortcutContext(Qt::WindowShortcut);
    form.addAction(quit);
    QObject::connect(quit, &QAction::triggered, &form, &QWidget::close, Qt::QueuedConnection);

    QMenu *compare = bar->addMenu(QStringLiteral("&Compare"));
    compare->setObjectName(QStringLiteral("CompareMenu"));
    addButtonEntry(compare, QStringLiteral("&Find Differences"), "FindDifferencesAction",
                   form.PushButton1);
    addTravelEntry(compare, form, travel, true);
    addTravelEntry(compare, form, travel, false);
    compare->addSeparator();
    addWindowActionEntry(compare, QStringLiteral("&Rules..."), "RulesMenuAction",
                         form.rulesAction());

    QMenu *help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("HelpMenu"));
    addButtonEntry(help, QStringLiteral("&Where to Ask Questions"), "HelpAction",
                   form.PushButton10);

    // F10 opens the first menu, as on other desktops; Alt and a menu's letter open that menu.
    auto *f10 = new QShortcut(QKeySequence(Qt::Key_F10), &form);
    f10->setContext(Qt::WindowShortcut);
    QObject::connect(f10, &QShortcut::activated, bar,
                     [bar, file] { bar->setActiveAction(file->menuAction()); });
}

} // namespace WindowMenus
