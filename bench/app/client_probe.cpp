// The client as it starts for a user who accepted the terms: splash, then the device
// list. Reports its first frame, and its memory once the device list shows.
#include "app/app_run.h"
#include "app/probe.h"
#include "app/router/router.h"
#include "app/router/router_view.h"
#include "app/settings/preference_store.h"
#include "app/startup/app_assets.h"
#include "app/startup/font_warm_up.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--prepare") {
        // Run once before the timed runs: the terms as accepted, so that the start goes to
        // the device list.
        QCoreApplication core(argc, argv);
        FilePreferenceStore store(FilePreferenceStore::defaultFilePath());
        store.setString(QStringLiteral("tos"), sha256Hex(readAssetText(QStringLiteral("tos.md"))));
        store.setString(QStringLiteral("pp"), sha256Hex(readAssetText(QStringLiteral("pp.md"))));
        return 0;
    }
    startFontWarmUp();
    QApplication app(argc, argv);
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &app, [&poll] {
        const Router* router = Router::instance();
        const RouterView* view = RouterView::instance();
        if (router && view && router->location() == QStringLiteral("/wy_home") && view->currentPage()
            && view->currentPage()->isVisible()) {
            poll.stop();
            // Let the page paint once before measuring.
            QTimer::singleShot(50, &reportMemoryAndQuit);
        }
    });
    poll.start();
    AppRunOptions options;
    options.onWindowCreated = [](QWidget* window) { new FirstFrameProbe(window); };
    return runClient(app, options);
}
