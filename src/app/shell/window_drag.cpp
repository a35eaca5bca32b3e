/*
 * Moves a window by the mouse through an event filter on one of its widgets. A left press first
 * asks the platform to move the window; if it declines, the filter remembers the pointer's offset
 * and follows the mouse moves until the release.
 */
#include "app/shell/window_drag.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

void WindowDrag::install(QWidget* area)
{
    // The filter is a child of the area, so it is freed with it.
    area->installEventFilter(new WindowDrag(area));
}

WindowDrag::WindowDrag(QWidget* area)
    : QObject(area)
{
}

bool WindowDrag::eventFilter(QObject* watched, QEvent* event)
{
    auto* area = static_cast<QWidget*>(watched);
    QWidget* window = area->window();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton) {
            return false;
        }
        m_manual = false;
        // The system's own move where the platform offers it; otherwise we move it.
        if (window->windowHandle() && window->windowHandle()->startSystemMove()) {
            return true;
        }
        m_manual = true;
        // Measured from the frame because move() positions the frame. A press at (500, 300) with
        // the frame at (400, 280) gives (100, 20); a pointer at (510, 300) then moves the window
        // to (410, 280).
        m_offset = e->globalPosition().toPoint() - window->frameGeometry().topLeft();
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (m_manual && (e->buttons() & Qt::LeftButton) && !window->isMaximized() && !window->isFullScreen()) {
            window->move(e->globalPosition().toPoint() - m_offset);
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonRelease:
        m_manual = false;
        return false;
    default:
        return false;
    }
}
