#pragma once

#include <QWidget>

// A small red badge at the top right of another widget: a count ("99+" above 99) or a
// plain dot. A count of 0 hides it.
class KitBadge : public QWidget {
    Q_OBJECT
public:
    explicit KitBadge(QWidget* target);

    void setCount(int count);
    void setDot(bool dot);
    int count() const { return m_count; }
    QString text() const; // "" for a dot

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QWidget* m_target;
    int m_count = 0;
    bool m_dot = false;
};
