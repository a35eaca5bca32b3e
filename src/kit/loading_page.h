#pragma once

#include <QElapsedTimer>
#include <QPointF>
#include <QTimer>
#include <QWidget>

#include <array>

// Centres of the five circles of the loading animation at value t (0 <= t < 1) in a box
// of width w and height h. Every 1/8 of the cycle one pair of neighbours swaps places,
// one along the centre line and the other on an arc, first above then below.
std::array<QPointF, 5> loadingCirclePositions(double t, double w, double h);

// The full-page waiting view: the maker's logo, then the circle animation (one cycle
// every 2,500 ms while shown).
class LoadingPage : public QWidget {
    Q_OBJECT
public:
    explicit LoadingPage(QWidget* parent = nullptr);

    static constexpr int kCycleMs = 2500;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    QPixmap m_logo;
};
