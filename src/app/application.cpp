#include "app/application.h"

#include "app/form1.h"
#include "platform/web_browser.h"

#include <QApplication>
#include <QScreen>

namespace App {

int run(int argc, char *argv[])
{
    // The web engine needs its process-wide set-up before the application object exists.
    WebBrowser::prepareProcess();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantorel"));
    Form1 form;
    form.Form_Load();
    form.show();
    if (const QScreen *screen = form.screen()) {
        QRect frame = form.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        form.move(frame.topLeft());
    }
    return QApplication::exec();
}

} // namespace App
