#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

class QWidget;
class QWindow;

// Which edges of a window a point lies on, for resizing a window without a system frame:
// points within `margin` pixels of an edge (window coordinates, window of `size`) count
// for that edge; along each edge, the last `corner` pixels at either end count for the
// corner. Nothing for points further inside or outside the window.
Qt::Edges resizeEdgesAt(const QPoint& pos, const QSize& size, int margin, int corner);

// The cursor that shows which way a resize from `edges` goes (the arrow for none).
Qt::CursorShape resizeCursorFor(Qt::Edges edges);

// The geometry of a window resized from `edges` by a pointer that moved `delta` since the
// resize began with `start`: the opposite edges stay where they are, and the size stays
// within `minimum` and `maximum`.
QRect resizedGeometry(
    const QRect& start, Qt::Edges edges, const QPoint& delta, const QSize& minimum, const QSize& maximum);

// Lets a frameless top-level widget be resized from a thin margin along its edges: the
// pointer there shows a resize cursor, and pressing starts the system's own resize (or,
// where the platform has none, resizes the window as the pointer moves). Not while the
// window is maximised or full screen.
class WindowResize : public QObject {
    Q_OBJECT
public:
    static constexpr int kMargin = 4;
    static constexpr int kCorner = 12;

    static WindowResize* install(QWidget* window);
    ~WindowResize() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WindowResize(QWidget* window);
    void attach();
    bool handleWindowEvent(QEvent* event);
    Qt::Edges edgesAt(const QPoint& pos) const;
    void showCursorFor(Qt::Edges edges);

    QWidget* m_window;
    QPointer<QWindow> m_handle;
    Qt::Edges m_cursorEdges;
    bool m_overriding = false;
    // A resize that we carry out ourselves.
    Qt::Edges m_dragEdges;
    QPoint m_pressGlobal;
    QRect m_startGeometry;
};
