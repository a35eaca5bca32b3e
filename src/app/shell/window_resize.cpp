/*
 * Resizes a frameless window from its borders. WindowResize filters two objects: the widget, to
 * learn when its platform window appears or changes and when a drag must end, and that platform
 * window, for the pointer events. Hovering picks the edges and the cursor; a left press on an edge
 * tries the system resize and otherwise records the start state, from which each later move
 * computes the geometry. The free functions hold the geometry and depend on their arguments alone.
 */
#include "app/shell/window_resize.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>

Qt::Edges resizeEdgesAt(const QPoint& pos, const QSize& size, int margin, int corner)
{
    if (margin <= 0 || !QRect(QPoint(0, 0), size).contains(pos)) {
        return {};
    }
    // A corner is at least as long as the margin is thick, whatever the caller passes.
    corner = std::max(corner, margin);
    const bool left = pos.x() < margin;
    const bool right = !left && pos.x() >= size.width() - margin;
    const bool top = pos.y() < margin;
    const bool bottom = !top && pos.y() >= size.height() - margin;
    Qt::Edges edges;
    if (left || right) {
        edges |= left ? Qt::LeftEdge : Qt::RightEdge;
        // In an 800 x 600 window with margin 4 and corner 12, the point (2, 8) is on the left edge
        // and also within 12 of the top, so it yields the top-left corner. The block below does
        // the same for points on the top and bottom edges, such as (8, 2).
        if (pos.y() < corner) {
            edges |= Qt::TopEdge;
        } else if (pos.y() >= size.height() - corner) {
            edges |= Qt::BottomEdge;
        }
    }
    if (top || bottom) {
        edges |= top ? Qt::TopEdge : Qt::BottomEdge;
        if (pos.x() < corner) {
            edges |= Qt::LeftEdge;
        } else if (pos.x() >= size.width() - corner) {
            edges |= Qt::RightEdge;
        }
    }
    return edges;
}

Qt::CursorShape resizeCursorFor(Qt::Edges edges)
{
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        // Top-left and bottom-right lie on the same diagonal and share a cursor; the other two
        // corners take the opposite one.
        const bool backslash = edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge);
        return backslash ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    if (horizontal) {
        return Qt::SizeHorCursor;
    }
    if (vertical) {
        return Qt::SizeVerCursor;
    }
    return Qt::ArrowCursor;
}

QRect resizedGeometry(
    const QRect& start, Qt::Edges edges, const QPoint& delta, const QSize& minimum, const QSize& maximum)
{
    // The minimum is raised to 1 x 1 and the maximum to at least the minimum, since std::clamp
    // needs its lower bound not to exceed the upper.
    const QSize least = minimum.expandedTo(QSize(1, 1));
    const QSize most = maximum.expandedTo(least);
    QRect r = start;
    if (edges & Qt::LeftEdge) {
        // Moving the left edge right makes the window narrower, hence the minus. From left 100 and
        // width 400, a delta of 50 gives width 350 and left 150, so the right side stays at 500.
        // The left edge is derived from the clamped width; otherwise the window would slide once
        // it reached its limit.
        const int width = std::clamp(start.width() - delta.x(), least.width(), most.width());
        r.setLeft(start.left() + start.width() - width);
    } else if (edges & Qt::RightEdge) {
        r.setWidth(std::clamp(start.width() + delta.x(), least.width(), most.width()));
    }
    if (edges & Qt::TopEdge) {
        const int height = std::clamp(start.height() - delta.y(), least.height(), most.height());
        r.setTop(start.top() + start.height() - height);
    } else if (edges & Qt::BottomEdge) {
        r.setHeight(std::clamp(start.height() + delta.y(), least.height(), most.height()));
    }
    return r;
}

WindowResize* WindowResize::install(QWidget* window)
{
    // The window owns the returned object as its parent.
    return new WindowResize(window);
}

WindowResize::WindowResize(QWidget* window)
    : QObject(window)
    , m_window(window)
{
    // The platform window exists once the widget is shown; the pointer events come to it
    // before any child widget sees them.
    m_window->installEventFilter(this);
    attach();
}

WindowResize::~WindowResize()
{
    // The override cursor applies to the whole application, so one left behind would outlive this
    // object.
    showCursorFor({});
}

void WindowResize::attach()
{
    // Null until the platform window is created, and a different object after it is recreated. The
    // filter then moves to the new one; calling this again with the same handle does nothing.
    QWindow* handle = m_window->windowHandle();
    if (handle == m_handle) {
        return;
    }
    if (m_handle) {
        m_handle->removeEventFilter(this);
    }
    m_handle = handle;
    if (m_handle) {
        m_handle->installEventFilter(this);
    }
}

bool WindowResize::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::WinIdChange:
            attach();
            break;
        case QEvent::Hide:
        case QEvent::WindowStateChange:
            // The release of a drag may not arrive once the window is hidden or changes state, so
            // the drag ends here and the cursor is given back.
            m_dragEdges = {};
            showCursorFor({});
            break;
        default:
            break;
        }
        return false;
    }
    if (watched == m_handle) {
        return handleWindowEvent(event);
    }
    return false;
}

Qt::Edges WindowResize::edgesAt(const QPoint& pos) const
{
    // Equal minimum and maximum sizes mean a fixed-size window, which has nothing to resize.
    if (m_window->isMaximized() || m_window->isFullScreen() || m_window->minimumSize() == m_window->maximumSize()) {
        return {};
    }
    return resizeEdgesAt(pos, m_window->size(), kMargin, kCorner);
}

bool WindowResize::handleWindowEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (m_dragEdges) {
            if (!(e->buttons() & Qt::LeftButton)) {
                // The button went up without a release reaching us. The drag ends, and the move is
                // then handled as plain hovering.
                m_dragEdges = {};
            } else {
                const QPoint delta = e->globalPosition().toPoint() - m_pressGlobal;
                // Computed from the geometry at the press and the total distance, not step by
                // step, so clamping loses nothing: when the pointer comes back, the edge meets it
                // again.
                m_window->setGeometry(resizedGeometry(
                    m_startGeometry, m_dragEdges, delta, m_window->minimumSize(), m_window->maximumSize()));
                return true;
            }
        }
        // With a button held, the pointer may be dragging something from inside the page, so the
        // cursor is left alone.
        if (e->buttons() == Qt::NoButton) {
            showCursorFor(edgesAt(e->position().toPoint()));
        }
        return false;
    }
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        const Qt::Edges edges = edgesAt(e->position().toPoint());
        if (e->button() != Qt::LeftButton || !edges) {
            return false;
        }
        // The system's own resize where the platform offers it; otherwise we resize.
        if (!m_handle->startSystemResize(edges)) {
            m_dragEdges = edges;
            // Global coordinates, because the window's own origin moves while its left or top edge
            // is dragged.
            m_pressGlobal = e->globalPosition().toPoint();
            m_startGeometry = m_window->geometry();
        }
        // Consumed in both cases, so that the widget under the border does not see the press as a
        // click.
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (m_dragEdges) {
            m_dragEdges = {};
            showCursorFor(edgesAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
            return true;
        }
        return false;
    case QEvent::MouseButtonDblClick:
        // A double click on the border neither resizes nor reaches the page below.
        return static_cast<bool>(edgesAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
    case QEvent::Leave:
        // During our own drag the pointer may leave the window for a moment; the resize cursor
        // stays until the drag ends.
        if (!m_dragEdges) {
            showCursorFor({});
        }
        return false;
    default:
        return false;
    }
}

void WindowResize::showCursorFor(Qt::Edges edges)
{
    // Moves come often, so nothing is done while the edges and the override already agree.
    if (edges == m_cursorEdges && (m_overriding == static_cast<bool>(edges))) {
        return;
    }
    m_cursorEdges = edges;
    // An override: the widgets below the border keep their own cursors for when the
    // pointer moves on inside.
    if (!edges) {
        if (m_overriding) {
            QGuiApplication::restoreOverrideCursor();
            m_overriding = false;
        }
        return;
    }
    // Override cursors form a stack. At most one entry is ours: it is pushed once, changed in
    // place while the pointer goes from edge to edge, and popped once, with m_overriding keeping
    // the two in balance.
    if (m_overriding) {
        QGuiApplication::changeOverrideCursor(QCursor(resizeCursorFor(edges)));
    } else {
        QGuiApplication::setOverrideCursor(QCursor(resizeCursorFor(edges)));
        m_overriding = true;
    }
}
