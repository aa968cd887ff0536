// Launch to first paint: starts the way the program starts, and exits as soon as the window has
// painted once, so a whole-process timer (hyperfine) measures launch to first paint.
//
//   bench_first_paint --minimal     a bare Qt Widgets window of the same size
//   bench_first_paint --vantorel    the main window with its full start-up sequence
//   bench_first_paint --engine      the same, with the web engine created before the first paint
//
// The connectivity check is answered at once (its ping is measured by nothing here: it waits on
// the network), and the one-in-a-hundred home page never opens.
// Run side by side: bench/first_paint.sh <build folder>

#include "app/application.h"
#include "app/form1.h"
#include "app/main_startup.h"
#include "platform/twips.h"
#include "platform/web_browser.h"
#include "support/connectivity.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>

namespace {

// Ends the process right after the first paint of the watched window.
class FirstPaintWatch final : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    const char *mode = argc > 1 ? argv[1] : "--vantorel";
    WebBrowser::prepareProcess();
    QApplication application(argc, argv);
    FirstPaintWatch watch;

    if (std::strcmp(mode, "--minimal") == 0) {
        QWidget window;
        window.setFixedSize(Twips::toPixels(Form1::kClientWidthTwips),
                            Twips::toPixels(Form1::kClientHeightTwips));
        window.installEventFilter(&watch);
        window.show();
        return QApplication::exec();
    }

    Main::SetConnectivityCapture([](QString &, bool, bool, bool) {
        return QStringLiteral("64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.1 ms");
    });
    Main::SetRandomDraw([] { return 0.5; });
    Form1 form;
    form.installEventFilter(&watch);
    if (std::strcmp(mode, "--engine") == 0) {
        form.WebBrowser1->Navigate(QStringLiteral("about:blank"));
        form.WebBrowser1->WaitWhileLoading();
    }
    App::Start(form);
    return QApplication::exec();
}
