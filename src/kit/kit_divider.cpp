/*
 * Paints a horizontal or vertical line inside a widget fixed at one logical pixel across, in its
 * own colour or the theme's.
 */
#include "kit/kit_divider.h"

#include "kit/kit_resources.h"

#include <QPainter>

KitDivider::KitDivider(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent)
    , m_orientation(orientation)
{
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
    KitResources::followStyle(this, [this] { update(); });
}

void KitDivider::setInsets(int start, int end)
{
    m_start = start;
    m_end = end;
    update();
}

void KitDivider::setColor(const QColor& color)
{
    m_color = color;
    update();
}

QSize KitDivider::sizeHint() const
{
    return m_orientation == Qt::Horizontal ? QSize(10, 1) : QSize(1, 10);
}

void KitDivider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const KitStyle& s = KitResources::style();
    // A default QColor is invalid and stands for the theme's colour, so passing one to setColor()
    // removes the override.
    const QColor color = m_color.isValid() ? m_color : s.divider;
    // Keeps the line between one physical pixel and the widget's one logical pixel: at a pixel
    // ratio of 2, a width of 0.2 becomes 0.5, 0.75 stays and 3 becomes 1.
    const qreal thickness = qMax<qreal>(1.0 / devicePixelRatioF(), qMin<qreal>(s.dividerWidth, 1.0));
    if (m_orientation == Qt::Horizontal) {
        p.fillRect(QRectF(m_start, 0, width() - m_start - m_end, thickness), color);
    } else {
        p.fillRect(QRectF(0, m_start, thickness, height() - m_start - m_end), color);
    }
}
