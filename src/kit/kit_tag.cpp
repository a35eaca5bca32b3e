/*
 * Draws small labels and chips, partly through style sheets and partly with a painter. KitTag and
 * KitChoiceTag send state and theme changes through a restyle() that sets their colours.
 * KitCountChip and KitStatusChip keep plain fields that paintEvent reads, so their setters store
 * values and ask for a repaint. KitCountChip does not switch itself: it reports a click and
 * changes when its owner calls setState.
 */
#include "kit/kit_tag.h"

#include "kit/kit_colors.h"
#include "kit/kit_resources.h"
#include "kit/kit_styles.h"
#include "kit/kit_text.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

namespace {

// The given alpha replaces the colour's own; it does not scale it.
QColor withAlpha(const QColor& color, double alpha)
{
    QColor c = color;
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

// Blends channel by channel, alpha included: t of 0 gives `a`, 1 gives `b`. A channel going from
// 0.2 to 0.6 is 0.3 at t = 0.25. Keep t between 0 and 1, or a channel can leave its range.
QColor mixed(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
        static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
        static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t),
        static_cast<float>(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

QColor toneColor(KitTag::Tone tone)
{
    const KitStyle& s = KitResources::style();
    switch (tone) {
    case KitTag::Tone::success:
        return s.success;
    case KitTag::Tone::warning:
        return s.warning;
    case KitTag::Tone::danger:
        return s.danger;
    // Neutral leaves the switch for the shared return below. Without a default label the compiler
    // can warn when a new tone is not handled.
    case KitTag::Tone::neutral:
        break;
    }
    return s.secondaryText;
}

} // namespace

// ---- KitTag ---------------------------------------------------------------------------

KitTag::KitTag(const QString& text, const QColor& color, Look look, QWidget* parent)
    : QLabel(text, parent)
    , m_color(color)
    , m_look(look)
{
    applyLook();
    KitResources::followStyle(this, [this] { restyle(); });
}

KitTag::KitTag(QWidget* parent)
    : QLabel(parent)
    , m_look(Look::notice)
    , m_tone(Tone::neutral)
{
    applyLook();
    // An explicit hide keeps the empty notice hidden when its parent is shown.
    setVisible(false);
    KitResources::followStyle(this, [this] { restyle(); });
}

void KitTag::applyLook()
{
    // A notice takes its padding and border from the style sheet set in restyle(). The other looks
    // need margins here, because paintEvent draws their frame around the text.
    if (m_look == Look::notice) {
        setWordWrap(true);
        return;
    }
    QFont f = font();
    f.setPixelSize(12);
    setFont(f);
    setContentsMargins(8, 2, 8, 2);
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void KitTag::setColor(const QColor& color, Look look)
{
    m_color = color;
    m_look = look;
    // Without this reset, restyle() would overwrite the given colour with the tone's.
    m_tone.reset();
    restyle();
}

void KitTag::showTone(Tone tone, const QString& text)
{
    // The tone is stored rather than its colour, so that a theme change can look the colour up
    // again. Showing comes last, when text and colours are already in place.
    m_tone = tone;
    setText(text);
    restyle();
    setVisible(true);
}

void KitTag::restyle()
{
    if (m_tone) {
        m_color = toneColor(*m_tone);
    }
    if (m_look == Look::notice) {
        setStyleSheet(
            QStringLiteral("QLabel{border:1px solid %1;border-radius:4px;background:%2;color:%3;"
                           "padding:6px 10px;}")
                .arg(kitCssColor(withAlpha(m_color, 0.4)), kitCssColor(withAlpha(m_color, 0.1)), kitCssColor(m_color)));
        return;
    }
    // Only the text colour goes through the palette; paintEvent draws the fill and the frame of
    // these looks.
    kit::setTextColor(this, m_look == Look::outlined ? KitResources::style().text : m_color);
    update();
}

void KitTag::paintEvent(QPaintEvent* event)
{
    if (m_look != Look::notice) {
        const bool outlined = m_look == Look::outlined;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = m_color;
        // These alphas are out of 255: 28 is about 11 percent and 90 about 35.
        fill.setAlpha(outlined ? 0 : 28);
        p.setBrush(outlined ? KitResources::style().surface : fill);
        QColor frame = outlined ? KitResources::style().divider : m_color;
        frame.setAlpha(outlined ? 255 : 90);
        p.setPen(QPen(frame, 1));
        // The half-pixel inset puts the one-pixel pen on pixel centres, so the frame stays sharp
        // and is not cut at the widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
    // The label paints last so that its text lies over the fill. For a notice this call also draws
    // the style sheet's box.
    QLabel::paintEvent(event);
}

// ---- KitChoiceTag ---------------------------------------------------------------------

KitChoiceTag::KitChoiceTag(const QString& text, Look look, bool exclusive, QWidget* parent)
    : QPushButton(text, parent)
    , m_look(look)
{
    setCheckable(true);
    // Auto-exclusion works among the buttons of one parent, so separate exclusive groups need
    // separate parents.
    setAutoExclusive(exclusive);
    setCursor(Qt::PointingHandCursor);
    // Listening to toggled rather than clicked also catches setChecked() and the tag that loses
    // its choice to a sibling.
    connect(this, &QPushButton::toggled, this, [this] { restyle(); });
    KitResources::followStyle(this, [this] { restyle(); });
}

void KitChoiceTag::restyle()
{
    const KitStyle& s = KitResources::style();
    const bool on = isChecked();
    if (m_look == Look::pill) {
        setStyleSheet(QStringLiteral("QPushButton{border:1px solid %1;border-radius:14px;background:%2;color:%3;"
                                     "padding:4px 14px;min-height:20px;}")
                          .arg((on ? s.brand : s.divider).name(), (on ? s.brand : s.surface).name(),
                              (on ? s.surface : s.text).name()));
        return;
    }
    const QColor border = on ? s.brand : s.divider;
    // The pale fill needs its alpha in the style sheet, so this look writes its colours with
    // kitCssColor; name() would make the fill solid.
    const QColor fill = on ? withAlpha(s.brand, 0.12) : s.surface;
    const QColor text = on ? s.brand : s.text;
    setStyleSheet(QStringLiteral("QPushButton{border:1px solid %1;border-radius:4px;background:%2;color:%3;"
                                 "padding:4px 12px;min-height:20px;}")
                      .arg(kitCssColor(border), kitCssColor(fill), kitCssColor(text)));
}

// ---- KitCountChip ---------------------------------------------------------------------

KitCountChip::KitCountChip(QWidget* parent)
    : QWidget(parent)
    , m_animation(new QVariantAnimation(this))
{
    setCursor(Qt::PointingHandCursor);
    m_animation->setDuration(200);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_fill = value.toDouble();
        update();
    });
    KitResources::followStyle(this, [this] { update(); });
}

void KitCountChip::setState(bool on, int count, const QString& label)
{
    // The animation starts only when the state flips, so a new count or label alone does not
    // restart it. It sets out from the present m_fill: a chip switched off at 0.6 fades from 0.6
    // to 0 without a jump.
    if (on != m_on) {
        m_animation->stop();
        m_animation->setStartValue(m_fill);
        m_animation->setEndValue(on ? 1.0 : 0.0);
        m_animation->start();
    }
    m_on = on;
    m_count = count;
    m_label = label;
    // The hint depends on the label and the count, so the layout has to ask for it again.
    updateGeometry();
    update();
}

QSize KitCountChip::sizeHint() const
{
    QFont f = font();
    f.setPixelSize(13);
    const QFontMetrics metrics(f);
    // The font and the paddings must stay in step with paintEvent. A 40 px label with a 7 px count
    // gives 12 + 40 + 8 + 7 + 12 + 10 = 89; painting then leaves the label 45 px, enough to show
    // it whole.
    return QSize(
        12 + metrics.horizontalAdvance(m_label) + 8 + metrics.horizontalAdvance(QString::number(m_count)) + 12 + 10,
        30);
}

void KitCountChip::mouseReleaseEvent(QMouseEvent* event)
{
    // Letting go outside the chip cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
}

void KitCountChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const KitStyle& style = KitResources::style();
    // Fill and text move together with m_fill, so the text keeps its contrast partner during the
    // fade.
    const QColor fill = mixed(kitColor(KitColor::pictureBackdrop), style.brand, m_fill);
    const QColor text = mixed(style.text, kitColor(KitColor::onAccent), m_fill);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    QFont f = font();
    f.setPixelSize(13);
    p.setFont(f);
    const QFontMetricsF metrics(f);
    const QString count = QString::number(m_count);
    const double countWidth = metrics.horizontalAdvance(count) + 12;
    // The count is placed first, from the right edge, and the label gets what remains. A narrow
    // chip therefore shortens the label and keeps the number whole.
    const QRectF countBox(box.right() - 6 - countWidth, box.top() + 5, countWidth, box.height() - 10);
    const QRectF labelBox(box.left() + 12, box.top(), countBox.left() - 6 - box.left() - 12, box.height());
    p.setPen(text);
    p.drawText(
        labelBox, Qt::AlignVCenter | Qt::AlignLeft, metrics.elidedText(m_label, Qt::ElideRight, labelBox.width()));
    // The count's backdrop is a faint form of the text colour, so it follows the fade as well.
    QColor countFill = text;
    countFill.setAlphaF(0.16f);
    p.setPen(Qt::NoPen);
    p.setBrush(countFill);
    p.drawRoundedRect(countBox, 6, 6);
    p.setPen(text);
    p.drawText(countBox, Qt::AlignCenter, count);
}

// ---- KitStatusChip --------------------------------------------------------------------

namespace {

constexpr int kIcon = 14;
constexpr int kPadX = 10;
constexpr int kPadY = 5;

// Shared by sizeHint and paintEvent, so that the measured width is the drawn width.
QFont labelFont(const QFont& base)
{
    QFont f = base;
    f.setPixelSize(12);
    f.setWeight(QFont::Medium);
    return f;
}
} // namespace

KitStatusChip::KitStatusChip(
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
    // Busy is settled at construction, so a chip that is not busy has no timer. A step of 30
    // degrees each 80 ms makes a full turn in 960 ms. The chip owns the timer, which ends with it.
    if (m_busy) {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 30) % 360;
            update();
        });
        timer->start(80);
    }
}

void KitStatusChip::setLabel(const QString& label)
{
    m_label = label;
    updateGeometry();
    update();
}

QSize KitStatusChip::sizeHint() const
{
    const QFontMetrics fm(labelFont(font()));
    return {kPadX * 2 + kIcon + 6 + fm.horizontalAdvance(m_label), kPadY * 2 + std::max(kIcon, fm.height())};
}

QSize KitStatusChip::minimumSizeHint() const
{
    // Room for the icon and the padding only: 10 + 14 + 10 = 34 px, a width at which showsLabel()
    // is false.
    return {kPadX * 2 + kIcon, sizeHint().height()};
}

void KitStatusChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_colour;
    fill.setAlphaF(0.1);
    QColor edge = m_colour;
    edge.setAlphaF(0.3);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(edge, 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, 16, 16);
    const QRectF icon(kPadX, (height() - kIcon) / 2.0, kIcon, kIcon);
    if (m_busy) {
        p.setPen(QPen(m_colour, 2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the minus sign
        // makes the spinner turn clockwise. The arc spans 270 degrees and leaves a quarter open.
        // The inset keeps the 2 px pen inside the icon's square.
        p.drawArc(icon.adjusted(1, 1, -1, -1), -m_angle * 16, 270 * 16);
    } else {
        p.setPen(QPen(m_colour, 1.6));
        p.setBrush(Qt::NoBrush);
        switch (m_icon) {
        case Icon::hourglass:
            p.drawLine(icon.topLeft(), icon.topRight());
            p.drawLine(icon.bottomLeft(), icon.bottomRight());
            // The two diagonals cross between the bars, 2 px in from their ends.
            p.drawLine(icon.topLeft() + QPointF(2, 0), icon.bottomRight() - QPointF(2, 0));
            p.drawLine(icon.topRight() - QPointF(2, 0), icon.bottomLeft() + QPointF(2, 0));
            break;
        case Icon::error:
            p.drawEllipse(icon.adjusted(1, 1, -1, -1));
            // A short stem with a point under it forms the exclamation mark in the ring.
            p.drawLine(QPointF(icon.center().x(), icon.top() + 4), QPointF(icon.center().x(), icon.center().y() + 1));
            p.drawPoint(QPointF(icon.center().x(), icon.bottom() - 3.5));
            break;
        case Icon::check: {
            p.setBrush(m_colour);
            p.setPen(Qt::NoPen);
            // The disc goes first and the white tick over it.
            p.drawEllipse(icon);
            p.setPen(QPen(Qt::white, 1.6));
            QPainterPath tick;
            tick.moveTo(icon.left() + 3.5, icon.center().y());
            tick.lineTo(icon.left() + 6, icon.bottom() - 4);
            tick.lineTo(icon.right() - 3, icon.top() + 4);
            // drawPath would fill even an open path, so the brush is cleared to leave the tick a
            // bare line.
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
            // The white stroke needs its own pen, because the triangle was filled without one.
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
    // At the hint's width this rectangle is exactly as wide as the measured label: 40 + w less 24,
    // 6 and 10 leaves w. The label is shortened only when the chip gets less than that.
    const QRectF text(icon.right() + 6, 0, width() - icon.right() - 6 - kPadX, height());
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetrics(p.font()).elidedText(m_label, Qt::ElideRight, static_cast<int>(text.width())));
}
