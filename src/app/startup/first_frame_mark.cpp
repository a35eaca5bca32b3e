#include "app/startup/first_frame_mark.h"

#include "core/process_figures.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <cstdio>

namespace {
const QEvent::Type kReport = static_cast<QEvent::Type>(QEvent::User + 1);
}

FirstFrameMark::FirstFrameMark(QWidget* window)
    : QObject(window)
    , m_window(window)
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool FirstFrameMark::eventFilter(QObject* watched, QEvent* event)
{
    if (m_painted || event->type() != QEvent::Paint || !watched->isWidgetType()) {
        return false;
    }
    if (static_cast<QWidget*>(watched)->window() == m_window) {
        m_painted = true;
        QCoreApplication::instance()->removeEventFilter(this);
        // A paint pass paints and flushes the whole window before it returns: the mark
        // goes out with the first event after it. High priority puts it ahead of work the
        // program queued behind its first frame, which the frame does not wait for.
        QCoreApplication::postEvent(this, new QEvent(kReport), Qt::HighEventPriority);
    }
    return false;
}

bool FirstFrameMark::event(QEvent* event)
{
    if (event->type() != kReport) {
        return QObject::event(event);
    }
    std::printf("first-frame\n");
    std::fflush(stdout);
    return true;
}

void printHomeMarksAndQuit()
{
    std::printf("rss-kib %lld\nlibraries %d\n", static_cast<long long>(residentKiB()), loadedLibraryCount());
    std::fflush(stdout);
    QCoreApplication::exit(0);
}
