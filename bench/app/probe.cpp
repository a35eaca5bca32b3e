#include "app/probe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>

FirstFrameProbe::FirstFrameProbe(QWidget* window) : QObject(window), m_window(window)
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool FirstFrameProbe::eventFilter(QObject* watched, QEvent* event)
{
    if (m_done || event->type() != QEvent::Paint || !watched->isWidgetType()) {
        return false;
    }
    if (static_cast<QWidget*>(watched)->window() == m_window) {
        m_done = true;
        // After this paint has been flushed.
        QTimer::singleShot(0, [] {
            std::printf("first-frame\n");
            std::fflush(stdout);
        });
    }
    return false;
}

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    return 0;
}

void reportMemoryAndQuit()
{
    std::printf("rss-kib %ld\n", residentKiB());
    std::fflush(stdout);
    QCoreApplication::exit(0);
}
