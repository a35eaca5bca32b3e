/*
 * Draws a row of numbered steps in equal slots across the widget's width. The setters keep the
 * current index within the titles and ask for a repaint. Painting reads the titles, the index and
 * the theme's style afresh, so a theme change needs no more than an update.
 */
#include "kit/kit_steps.h"

#include "kit/kit_colors.h"
#include "kit/kit_icons.h"
#include "kit/kit_resources.h"

#include <QPainter>

KitSteps::KitSteps(QWidget* parent)
    : QWidget(parent)
{
    KitResources::followStyle(this, [this] { update(); });
}

void KitSteps::setSteps(const QStringList& titles)
{
    m_titles = titles;
    // A shorter list pulls the index back: 4 becomes 2 when three titles are set. The inner qMax
    // keeps the upper bound at 0 for an empty list, since qBound needs a range that is not
    // reversed.
    m_current = qBound(0, m_current, qMax(0, static_cast<int>(titles.size()) - 1));
    updateGeometry();
    update();
}

void KitSteps::setCurrent(int index)
{
    m_current = qBound(0, index, qMax(0, static_cast<int>(m_titles.size()) - 1));
    update();
}

QSize KitSteps::sizeHint() const
{
    return {qMax(120, static_cast<int>(m_titles.size()) * 110), 64};
}

void KitSteps::paintEvent(QPaintEvent*)
{
    if (m_titles.isEmpty()) {
        return;
    }
    const KitStyle& s = KitResources::style();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int n = static_cast<int>(m_titles.size());
    const qreal slot = static_cast<qreal>(width()) / n;
    const qreal cy = 16;
    const qreal r = 12;
    for (int i = 0; i < n; ++i) {
        const qreal cx = slot * (i + 0.5);
        // The last step has no line after it. With three steps in 330 px the centres are 55, 165
        // and 275, and the first line runs from 71 to 149, 4 px clear of both circles.
        if (i + 1 < n) {
            p.setPen(QPen(i < m_current ? s.primary : s.divider, 2));
            p.drawLine(QPointF(cx + r + 4, cy), QPointF(cx + slot - r - 4, cy));
        }
        const bool done = i < m_current;
        const bool now = i == m_current;
        p.setPen(QPen(done || now ? s.primary : s.secondaryText, 1.5));
        p.setBrush(now ? s.primary : s.surface);
        p.drawEllipse(QPointF(cx, cy), r, r);
        if (done) {
            p.drawPixmap(QPointF(cx - 8, cy - 8), kitIconPixmap(KitIcon::check, s.primary, 16, devicePixelRatioF()));
        } else {
            p.setPen(now ? kitColor(KitColor::onAccent) : s.secondaryText);
            p.drawText(QRectF(cx - r, cy - r, 2 * r, 2 * r), Qt::AlignCenter, QString::number(i + 1));
        }
        p.setPen(now ? s.text : s.secondaryText);
        p.drawText(QRectF(slot * i + 2, cy + r + 6, slot - 4, 24), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
            m_titles.at(i));
    }
}
