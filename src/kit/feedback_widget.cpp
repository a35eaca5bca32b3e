/*
 * Plays a shrink-and-restore on a tap by hiding the real content and painting a scaled snapshot of
 * it in its place. A timer feeds elapsed time to FeedbackAnimation, which holds the progress and
 * tells when the run is over. The content then comes back and the end action runs. The press
 * action runs at once on every tap, while the end action runs once per completed run.
 */
#include "kit/feedback_widget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

void FeedbackAnimation::tap()
{
    // The value is left alone, so a tap during the way back continues from the current scale
    // without a jump.
    m_direction = 1;
}

bool FeedbackAnimation::advance(qint64 ms)
{
    if (m_direction == 0 || m_duration <= 0) {
        // With a duration of zero or less, a started run ends at the first step, and the end is
        // still reported.
        if (m_direction != 0) {
            m_value = 0.0;
            m_direction = 0;
            return true;
        }
        return false;
    }
    double step = static_cast<double>(ms) / m_duration;
    if (m_direction > 0) {
        m_value += step;
        if (m_value < 1.0) {
            return false;
        }
        // Time left over after reaching 1 is spent on the way back: from 0.95 a step of 0.1 gives
        // 1.05, which turns into 0.95 going down.
        step = m_value - 1.0;
        m_value = 1.0;
        m_direction = -1;
    }
    m_value -= step;
    if (m_value > 0.0) {
        return false;
    }
    m_value = 0.0;
    m_direction = 0;
    return true;
}

FeedbackWidget::FeedbackWidget(QWidget* content, int durationMs, double smallestScale, QWidget* parent)
    : QWidget(parent)
    , m_content(content)
    , m_smallest(smallestScale)
    , m_animation(durationMs)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    QSizePolicy policy = content->sizePolicy();
    // Hiding the content would otherwise collapse its place in the layout, and paintEvent needs
    // its geometry as the target.
    policy.setRetainSizeWhenHidden(true);
    content->setSizePolicy(policy);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, &FeedbackWidget::tick);
}

void FeedbackWidget::tap()
{
    // A tap during a run keeps the first snapshot, since the content is hidden by then, and leaves
    // the clock going.
    if (!m_animation.running()) {
        m_snapshot = m_content->grab();
        m_content->setVisible(false);
        m_clock.start();
        m_timer.start();
    }
    m_animation.tap();
    if (m_onPress) {
        m_onPress();
    }
}

void FeedbackWidget::tick()
{
    // Measured time is used instead of the 16 ms interval, so late timer ticks do not stretch the
    // animation.
    const qint64 ms = m_clock.restart();
    const bool ended = m_animation.advance(ms);
    update();
    if (ended) {
        m_timer.stop();
        m_content->setVisible(true);
        // A null snapshot makes paintEvent draw nothing. This is done before the end action, which
        // therefore finds the widget back at rest.
        m_snapshot = QPixmap();
        if (m_onEnd) {
            m_onEnd();
        }
    }
}

void FeedbackWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        tap();
    }
}

void FeedbackWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FeedbackWidget::paintEvent(QPaintEvent*)
{
    if (m_snapshot.isNull()) {
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double scale = FeedbackAnimation::scaleAt(m_animation.value(), m_smallest);
    const QRectF target = m_content->geometry();
    // Moves the origin to the content's centre before scaling, so it shrinks towards its middle.
    p.translate(target.center());
    p.scale(scale, scale);
    p.translate(-target.width() / 2, -target.height() / 2);
    p.drawPixmap(QRectF(QPointF(0, 0), target.size()), m_snapshot, QRectF(m_snapshot.rect()));
}
