#pragma once

#include "app/shell/app_tab.h"

#include <QColor>
#include <QWidget>

// One tab cell of the rail: against the rail's left edge, rounded on the right; the
// active cell is wider, filled with the primary colour, with larger icon and label.
class MenuCell : public QWidget {
    Q_OBJECT
public:
    MenuCell(AppTab tab, bool active, QWidget* parent = nullptr);

    AppTab tab() const { return m_tab; }
    bool isActive() const { return m_active; }
    QString label() const { return m_label; }
    void setLabel(const QString& label);
    void setPrimary(const QColor& color);

    // Geometry and colours at t (1 active, 0 not).
    static double widthAt(double t) { return (0.82 + 0.13 * t) * 140.0; }
    static int iconSizeAt(double t) { return static_cast<int>(18 + 4 * t); }
    static int labelSizeAt(double t) { return static_cast<int>(14 + t); }
    static QColor backgroundAt(double t, const QColor& primary);

    // The label as drawn in the room left beside the icon (cut with an ellipsis).
    QString shownLabel() const;

signals:
    void tapped(AppTab tab); // only for cells that are not active

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QFont labelFont() const;
    int labelRoom() const;

    AppTab m_tab;
    bool m_active;
    QString m_label;
    QColor m_primary {0xFF2196F3};
};
