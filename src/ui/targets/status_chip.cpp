/*
 * Paints a small rounded chip: a tinted box in one colour, an icon drawn with lines and shapes,
 * and a label after it. The size hints and paintEvent() share the padding and icon constants and
 * labelFont(), so the room asked for matches the room painted. A busy chip shows a turning arc in
 * place of the icon, and a timer moves its angle on between repaints.
 */
#include "ui/targets/status_chip.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace {
constexpr int kIcon = 14;
constexpr int kPadX = 10;
constexpr int kPadY = 5;

QFont labelFont(const QFont& base)
{
    QFont f = base;
    f.setPixelSize(12);
    f.setWeight(QFont::Medium);
    return f;
}
} // namespace

StatusChip::StatusChip(
    Icon icon, QString label, QColor colour, bool busy, std::optional<QString> tooltip, QWidget* parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_label(std::move(label))
    , m_colour(std::move(colour))
    , m_busy(busy)
{
    if (tooltip)
        setToolTip(*tooltip);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // The timer is made only for a chip built as busy, and as its child it goes with it. Each 80
    // ms tick adds 30 degrees, so twelve ticks, 960 ms, make one turn; the modulo takes 330 back
    // to 0.
    if (m_busy) {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 30) % 360;
            update();
        });
        timer->start(80);
    }
}

void StatusChip::setLabel(const QString& label)
{
    m_label = label;
    updateGeometry();
    update();
}

QSize StatusChip::sizeHint() const
{
    // The 6 is the gap paintEvent() leaves between icon and label. A label 40 pixels wide asks for
    // 20 + 14 + 6 + 40 = 80, and painting then leaves 80 - 24 - 6 - 10 = 40 for it, so nothing is
    // cut.
    const QFontMetrics fm(labelFont(font()));
    return {kPadX * 2 + kIcon + 6 + fm.horizontalAdvance(m_label), kPadY * 2 + std::max(kIcon, fm.height())};
}

QSize StatusChip::minimumSizeHint() const
{
    // Room for the padding and icon alone, 34 pixels: the Maximum size policy lets a layout
    // squeeze the chip this far.
    return {kPadX * 2 + kIcon, sizeHint().height()};
}

void StatusChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_colour;
    fill.setAlphaF(0.1);
    QColor edge = m_colour;
    edge.setAlphaF(0.3);
    // Half a pixel in from each edge puts the one-pixel outline on whole pixels and keeps it
    // inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(edge, 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, 16, 16);
    const QRectF icon(kPadX, (height() - kIcon) / 2.0, kIcon, kIcon);
    if (m_busy) {
        p.setPen(QPen(m_colour, 2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // drawArc() counts sixteenths of a degree anticlockwise, so the negated start turns the
        // arc clockwise: an angle of 30 starts it at -480.
        p.drawArc(icon.adjusted(1, 1, -1, -1), -m_angle * 16, 270 * 16);
    } else {
        p.setPen(QPen(m_colour, 1.6));
        p.setBrush(Qt::NoBrush);
        switch (m_icon) {
        case Icon::hourglass:
            p.drawLine(icon.topLeft(), icon.topRight());
            p.drawLine(icon.bottomLeft(), icon.bottomRight());
            p.drawLine(icon.topLeft() + QPointF(2, 0), icon.bottomRight() - QPointF(2, 0));
            p.drawLine(icon.topRight() - QPointF(2, 0), icon.bottomLeft() + QPointF(2, 0));
            break;
        case Icon::error:
            p.drawEllipse(icon.adjusted(1, 1, -1, -1));
            p.drawLine(QPointF(icon.center().x(), icon.top() + 4), QPointF(icon.center().x(), icon.center().y() + 1));
            p.drawPoint(QPointF(icon.center().x(), icon.bottom() - 3.5));
            break;
        case Icon::check: {
            p.setBrush(m_colour);
            p.setPen(Qt::NoPen);
            p.drawEllipse(icon);
            p.setPen(QPen(Qt::white, 1.6));
            QPainterPath tick;
            tick.moveTo(icon.left() + 3.5, icon.center().y());
            tick.lineTo(icon.left() + 6, icon.bottom() - 4);
            tick.lineTo(icon.right() - 3, icon.top() + 4);
            // The brush still holds the chip's colour here; left set, drawPath() would fill the
            // open tick as if it were closed.
            p.setBrush(Qt::NoBrush);
            p.drawPath(tick);
            break;
        }
        case Icon::warning: {
            QPainterPath triangle;
            triangle.moveTo(icon.center().x(), icon.top() + 1);
            triangle.lineTo(icon.right(), icon.bottom() - 1);
            triangle.lineTo(icon.left(), icon.bottom() - 1);
            triangle.closeSubpath();
            p.setBrush(m_colour);
            p.setPen(Qt::NoPen);
            p.drawPath(triangle);
            p.setPen(QPen(Qt::white, 1.6));
            p.drawLine(QPointF(icon.center().x(), icon.top() + 5), QPointF(icon.center().x(), icon.bottom() - 5));
            break;
        }
        }
    }
    if (!showsLabel())
        return;
    p.setFont(labelFont(font()));
    p.setPen(m_colour);
    const QRectF text(icon.right() + 6, 0, width() - icon.right() - 6 - kPadX, height());
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetrics(p.font()).elidedText(m_label, Qt::ElideRight, static_cast<int>(text.width())));
}
