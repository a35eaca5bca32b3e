#pragma once

#include <QWidget>

// A thin line in the theme's divider colour, one physical pixel thick.
class KitDivider : public QWidget {
    Q_OBJECT
public:
    explicit KitDivider(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

    // Empty space before and after the line along its length (indent of a list divider).
    void setInsets(int start, int end);
    void setColor(const QColor& color); // overrides the theme's colour

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation m_orientation;
    int m_start = 0;
    int m_end = 0;
    QColor m_color;
};
