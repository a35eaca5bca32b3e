/*
 * Animates a Wi-Fi symbol by choosing one of three pixmaps from the time since the widget was
 * shown. The timer only asks for repaints; the frame comes from the clock, so late ticks do not
 * slow the cycle. Showing restarts both, hiding stops the timer.
 */
#include "kit/tween_wifi_icon.h"

#include "kit/kit_icons.h"
#include "kit/kit_resources.h"

#include <QPainter>

#include <cmath>

int wifiIconFrame(qint64 elapsedMs)
{
    const double part = TweenWifiIcon::kCycleMs / 6.0;
    // The second modulo keeps a negative time inside the cycle: -600 becomes 1400, so u is 4.2.
    const double u = static_cast<double>(
                         ((elapsedMs % TweenWifiIcon::kCycleMs) + TweenWifiIcon::kCycleMs) % TweenWifiIcon::kCycleMs)
        / part;
    // The middle frame gets half of a ramp and the end frames a quarter each: at 600 ms u is 1.8,
    // v is 0.4 and the frame is 1.
    const auto rising = [](double v) { return v < 0.25 ? 0 : (v < 0.75 ? 1 : 2); };
    if (u < 1.0) {
        return 0;
    }
    if (u < 3.0) {
        return rising((u - 1.0) / 2.0);
    }
    if (u < 4.0) {
        return 2;
    }
    return 2 - rising((u - 4.0) / 2.0);
}

TweenWifiIcon::TweenWifiIcon(int size, QWidget* parent)
    : QWidget(parent)
    , m_size(size)
{
    setFixedSize(size, size);
    m_timer.setInterval(50);
    connect(&m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

int TweenWifiIcon::frame() const
{
    return m_clock.isValid() ? wifiIconFrame(m_clock.elapsed()) : 0;
}

void TweenWifiIcon::showEvent(QShowEvent*)
{
    m_clock.start();
    m_timer.start();
}

void TweenWifiIcon::hideEvent(QHideEvent*)
{
    m_timer.stop();
}

void TweenWifiIcon::paintEvent(QPaintEvent*)
{
    static constexpr KitIcon frames[] = {KitIcon::wifi1, KitIcon::wifi2, KitIcon::wifi3};
    QPainter p(this);
    p.drawPixmap(0, 0, kitIconPixmap(frames[frame()], KitResources::style().primary, m_size, devicePixelRatioF()));
}
