/*
 * Paints a rounded panel behind a padded column layout, reading the colours at each paint so that
 * a new style needs only a repaint.
 */
#include "kit/kit_card.h"

#include "kit/kit_resources.h"

#include <QPainter>
#include <QVBoxLayout>

KitCard::KitCard(QWidget* parent, int padding, int radius, int spacing)
    : QFrame(parent)
    , m_body(new QVBoxLayout(this))
    , m_radius(radius)
{
    m_body->setContentsMargins(padding, padding, padding, padding);
    m_body->setSpacing(spacing);
    KitResources::followStyle(this, [this] { update(); });
}

void KitCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(KitResources::style().divider, 1));
    p.setBrush(KitResources::style().surface);
    // A 1-pixel line is centred on its path, so the half-pixel inset keeps the whole border inside
    // the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
}
