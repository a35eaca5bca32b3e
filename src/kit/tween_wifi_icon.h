#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

// The frame of the animated Wi-Fi icon at `elapsedMs` into its 2 s cycle: 0 (one bar)
// for a sixth, rising to 2 (full) over two sixths, 2 for a sixth, falling back over two.
int wifiIconFrame(qint64 elapsedMs);

// An animated Wi-Fi symbol, shown while a scan runs; it animates while it is shown.
class TweenWifiIcon : public QWidget {
    Q_OBJECT
public:
    explicit TweenWifiIcon(int size = 24, QWidget* parent = nullptr);

    static constexpr int kCycleMs = 2000;
    int frame() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    int m_size;
};
