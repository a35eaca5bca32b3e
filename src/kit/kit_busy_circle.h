#pragma once

#include <QTimer>
#include <QWidget>

// A turning arc in the brand colour, shown while something loads; it turns only while
// it is shown.
class KitBusyCircle : public QWidget {
    Q_OBJECT
public:
    explicit KitBusyCircle(int size, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer m_timer;
    int m_angle = 0;
};
