/*
 * Measures a start by marking the window's first paint and polling every 5 ms until the home page
 * is visible, then has the process figures printed and the application ended.
 */
#include "app/startup/startup_marks.h"

#include "app/router/route_table.h"
#include "app/router/router.h"
#include "app/router/router_view.h"
#include "app/startup/first_frame_mark.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

bool startupMarksRequested()
{
    const QByteArray value = qgetenv("WY_STARTUP_MARKS");
    return !value.isEmpty() && value != "0";
}

void installStartupMarks(QWidget* window)
{
    new FirstFrameMark(window);
    auto* poll = new QTimer(window);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, window, [poll] {
        const Router* router = Router::instance();
        const RouterView* view = RouterView::instance();
        if (router && view && router->location() == paths::wyHome && view->currentPage()
            && view->currentPage()->isVisible()) {
            // Stopped before the report is scheduled: the page stays visible, and further ticks
            // would schedule it again.
            poll->stop();
            // Let the page paint once before measuring.
            QTimer::singleShot(50, QCoreApplication::instance(), &printHomeMarksAndQuit);
        }
    });
    poll->start();
}
