/*
 * Overlays a count or a plain dot on the top right corner of a target widget. The badge is a child
 * of the target and watches its resize events to stay in the corner. Each change of content also
 * goes through place, since the width depends on the text.
 */
#include "kit/kit_badge.h"

#include "kit/kit_colors.h"
#include "kit/kit_resources.h"

#include <QEvent>
#include <QPainter>

KitBadge::KitBadge(QWidget* target)
    : QWidget(target)
    , m_target(target)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont f = font();
    f.setPixelSize(10);
    f.setBold(true);
    setFont(f);
    target->installEventFilter(this);
    hide();
}

QString KitBadge::text() const
{
    if (m_dot) {
        return {};
    }
    // 99 is shown as it is, 100 and above as "99+".
    return m_count > 99 ? QStringLiteral("99+") : QString::number(m_count);
}

void KitBadge::setCount(int count)
{
    m_count = qMax(0, count);
    m_dot = false;
    setVisible(m_count > 0);
    place();
}

void KitBadge::setDot(bool dot)
{
    m_dot = dot;
    // Turning the dot off brings back a count that was set earlier, if it is above zero.
    setVisible(dot || m_count > 0);
    place();
}

bool KitBadge::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_target && event->type() == QEvent::Resize) {
        place();
    }
    // The event is only observed; returning true would keep it from the target.
    return false;
}

void KitBadge::place()
{
    const int h = m_dot ? 8 : 16;
    // At least as wide as high, so one digit gives a circle and longer text a pill with 4 on each
    // side.
    const int w = m_dot ? 8 : qMax(16, fontMetrics().horizontalAdvance(text()) + 8);
    resize(w, h);
    move(m_target->width() - w, 0);
    raise();
    update();
}

void KitBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(KitResources::style().danger);
    p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
    if (!m_dot) {
        p.setPen(kitColor(KitColor::onAccent));
        p.drawText(rect(), Qt::AlignCenter, text());
    }
}
