/*
 * Draws a tinted logo above five circles that trade places, with the motion worked out from the
 * time since the page was shown. The timer only asks for repaints; paintEvent turns the clock into
 * a fraction of the cycle, and loadingCirclePositions turns that into centres. A late tick
 * therefore skips ahead and does not slow the animation.
 */
#include "kit/loading_page.h"

#include "kit/circle_image.h"
#include "kit/kit_colors.h"
#include "kit/kit_resources.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

struct Move {
    int lineCircle, lineFrom, lineTo;
    int arcCircle, arcFrom, arcTo;
    bool above;
};

// One row per eighth of the cycle, in order: rows 0 to 3 take the pairs from left to right with
// arcs above the line, rows 4 to 7 take them back with arcs below. Circles a row does not name
// rest in their own slot.
constexpr std::array<Move, 8> kMoves {{
    {0, 0, 1, 1, 1, 0, true},
    {1, 1, 2, 2, 2, 1, true},
    {2, 2, 3, 3, 3, 2, true},
    {3, 3, 4, 4, 4, 3, true},
    {3, 4, 3, 4, 3, 4, false},
    {2, 3, 2, 3, 2, 3, false},
    {1, 2, 1, 2, 1, 2, false},
    {0, 1, 0, 1, 0, 1, false},
}};

} // namespace

std::array<QPointF, 5> loadingCirclePositions(double t, double w, double h)
{
    // Five circles of radius 14 with gaps of 14 take 5 * 28 + 4 * 14 = 196, which is centred in w.
    const auto slotX = [w](int i) { return (w - 196.0) / 2.0 + 14.0 + 42.0 * i; };
    const double cy = h / 2.0;
    std::array<QPointF, 5> out;
    for (int i = 0; i < 5; ++i) {
        out[static_cast<std::size_t>(i)] = QPointF(slotX(i), cy);
    }
    // The cap keeps s within the eight rows of kMoves. For t = 0.3, p is 2.4: row 2 is 0.4 done,
    // so circle 2 is 16.8 right of slot 2 and circle 3 is 16.8 left of slot 3.
    const double p = 8.0 * std::clamp(t - std::floor(t), 0.0, 0.999999999);
    const int s = static_cast<int>(std::floor(p));
    const double f = p - s;
    const double d = 44.0 * std::sin(std::numbers::pi * f);
    const Move& m = kMoves[static_cast<std::size_t>(s)];
    const auto lerp = [&](int from, int to) { return slotX(from) + (slotX(to) - slotX(from)) * f; };
    out[static_cast<std::size_t>(m.lineCircle)] = QPointF(lerp(m.lineFrom, m.lineTo), cy);
    out[static_cast<std::size_t>(m.arcCircle)] = QPointF(lerp(m.arcFrom, m.arcTo), m.above ? cy - d : cy + d);
    return out;
}

LoadingPage::LoadingPage(QWidget* parent)
    : QWidget(parent)
    , m_logo(loadPicture(QStringLiteral(":/assets/images/tarvelin.png")))
{
    setAutoFillBackground(true);
    KitResources::followStyle(this, [this] {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, KitResources::style().surface);
        setPalette(pal);
    });
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void LoadingPage::showEvent(QShowEvent*)
{
    // Restarting the clock makes each showing begin at t = 0.
    m_clock.start();
    m_timer.start();
}

void LoadingPage::hideEvent(QHideEvent*)
{
    m_timer.stop();
}

void LoadingPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Logo 240, the 196 by 56 box, then 130 free, centred vertically as a group.
    const int groupHeight = 240 + 56 + 130;
    const int top = (height() - groupHeight) / 2;
    if (!m_logo.isNull()) {
        // The logo as a single-colour mark.
        QPixmap tinted(m_logo.size());
        tinted.fill(Qt::transparent);
        QPainter tp(&tinted);
        tp.drawPixmap(0, 0, m_logo);
        // SourceIn keeps the logo's alpha and replaces its colour.
        tp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tp.fillRect(tinted.rect(), kitColor(KitColor::logoMark));
        tp.end();
        p.drawPixmap(QRect((width() - 240) / 2, top, 240, 240), tinted);
    }
    const double t = m_clock.isValid() ? static_cast<double>(m_clock.elapsed() % kCycleMs) / kCycleMs : 0.0;
    const QRectF box((width() - 196) / 2.0, top + 240, 196, 56);
    const auto centres = loadingCirclePositions(t, box.width(), box.height());
    p.setPen(Qt::NoPen);
    for (std::size_t i = 0; i < centres.size(); ++i) {
        p.setBrush(kitPaletteColor(KitPalette::loadingCircles, i));
        p.drawEllipse(centres[i] + box.topLeft(), 14, 14);
    }
}
