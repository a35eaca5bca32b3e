#include "app/probe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QWidget>

#include <cstdio>

FirstFrameProbe::FirstFrameProbe(QWidget* window)
    : QObject(window)
    , m_window(window)
{
    QCoreApplication::instance()->installEventFilter(this);
}

namespace {
const QEvent::Type kReport = static_cast<QEvent::Type>(QEvent::User + 1);
}

bool FirstFrameProbe::eventFilter(QObject* watched, QEvent* event)
{
    if (m_painted || event->type() != QEvent::Paint || !watched->isWidgetType()) {
        return false;
    }
    if (static_cast<QWidget*>(watched)->window() == m_window) {
        m_painted = true;
        QCoreApplication::instance()->removeEventFilter(this);
        // A paint pass paints and flushes the whole window before it returns: the report
        // goes out with the first event after it. High priority puts it ahead of work the
        // program queued behind its first frame, which the frame does not wait for.
        QCoreApplication::postEvent(this, new QEvent(kReport), Qt::HighEventPriority);
    }
    return false;
}

bool FirstFrameProbe::event(QEvent* event)
{
    if (event->type() != kReport) {
        return QObject::event(event);
    }
    std::printf("first-frame\n");
    std::fflush(stdout);
    return true;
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
