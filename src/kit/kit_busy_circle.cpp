/*
 * Draws a 270-degree arc that a timer, started on show and stopped on hide, turns by 12 degrees
 * every 30 ms, so a full turn takes 30 ticks or about 0.9 s.
 */
#include "kit/kit_busy_circle.h"

#include "kit/kit_resources.h"

#include <QPainter>

KitBusyCircle::KitBusyCircle(int size, QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(size, size);
    m_timer.setInterval(30);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 12) % 360;
        update();
    });
}

void KitBusyCircle::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_timer.start();
}

void KitBusyCircle::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}

void KitBusyCircle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(KitResources::style().brand, 3.0);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // QPainter counts in sixteenths of a degree, counter-clockwise, so the minus sign makes the
    // arc turn clockwise. The inset leaves room for the 3-pixel pen.
    p.drawArc(rect().adjusted(3, 3, -3, -3), -m_angle * 16, 270 * 16);
}
