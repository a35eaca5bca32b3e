#pragma once

// Waiting for a layout to settle instead of for a time: a view resized, shown or
// switched lays itself out over several turns of the event loop (layout requests,
// queued rebuilds), and on a busy machine those turns take long.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <chrono>

namespace testsupport {

namespace detail {

// Where every widget under `root` (itself included) is, hidden ones as empty.
inline QList<QRect> layoutOf(const QWidget* root)
{
    QList<QRect> out {root->geometry()};
    for (const QWidget* w : root->findChildren<QWidget*>()) {
        out << (w->isVisible() ? w->geometry() : QRect());
    }
    return out;
}

} // namespace detail

// Waits until the layout under `root` has settled: after the pending layout requests
// and queued calls have run, every widget stays where it was across a further turn of
// the event loop. False when it keeps moving until the deadline.
inline bool waitForSettledLayout(QWidget* root, std::chrono::milliseconds deadline = std::chrono::seconds(10))
{
    const QPointer<QWidget> guard(root);
    QElapsedTimer clock;
    clock.start();
    QList<QRect> before;
    bool first = true;
    while (guard && clock.elapsed() < deadline.count()) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QList<QRect> now = detail::layoutOf(guard);
        if (!first && now == before) {
            return true;
        }
        before = now;
        first = false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return false;
}

} // namespace testsupport
