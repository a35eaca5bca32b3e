#pragma once

#include <QElapsedTimer>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <functional>

// The timing of a tap feedback: a value t that runs from its current value to 1 in the
// given duration, then back to 0; the end action fires when a reverse run ends. A tap
// while running turns it forward again from where it is.
class FeedbackAnimation {
public:
    explicit FeedbackAnimation(int durationMs)
        : m_duration(durationMs)
    {
    }

    void setDuration(int durationMs) { m_duration = durationMs; }
    int duration() const { return m_duration; }

    // Starts (or turns) the run forward.
    void tap();
    // Moves time on by `ms`; returns true when a reverse run ended during this step.
    bool advance(qint64 ms);

    double value() const { return m_value; }
    bool running() const { return m_direction != 0; }
    // The content's scale at value t: 1 + (smallestScale - 1) * t.
    static double scaleAt(double t, double smallestScale) { return 1.0 + (smallestScale - 1.0) * t; }

private:
    int m_duration;
    double m_value = 0.0;
    int m_direction = 0; // 1 forward, -1 reverse, 0 at rest
};

// A tap target that answers a tap with a short shrink-and-restore of its content.
class FeedbackWidget : public QWidget {
    Q_OBJECT
public:
    FeedbackWidget(QWidget* content, int durationMs, double smallestScale, QWidget* parent = nullptr);

    void setDuration(int durationMs) { m_animation.setDuration(durationMs); }
    void setPressAction(std::function<void()> action) { m_onPress = std::move(action); }
    void setEndAction(std::function<void()> action) { m_onEnd = std::move(action); }

    QWidget* content() const { return m_content; }
    const FeedbackAnimation& animation() const { return m_animation; }

    // What a tap does; also reachable from the keyboard.
    void tap();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void tick();

    QWidget* m_content;
    double m_smallest;
    FeedbackAnimation m_animation;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QPixmap m_snapshot;
    std::function<void()> m_onPress;
    std::function<void()> m_onEnd;
};
