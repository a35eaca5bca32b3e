#pragma once

#include <QObject>
#include <QPoint>

class QWidget;

// Makes a widget a drag-to-move area of its window: pressing and dragging on it (not on
// a child that takes the mouse itself) moves the window.
class WindowDrag : public QObject {
    Q_OBJECT
public:
    static void install(QWidget* area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WindowDrag(QWidget* area);
    QPoint m_offset;
    bool m_manual = false;
};
