#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

// A compact status label: a pill in a colour with an icon (or a spinner while busy)
// and, when it is offered at least 80 units, the label.
class StatusChip : public QWidget {
    Q_OBJECT
public:
    enum class Icon { hourglass, error, check, warning };

    StatusChip(Icon icon, QString label, QColor colour, bool busy = false, std::optional<QString> tooltip = {},
        QWidget* parent = nullptr);

    const QString& label() const { return m_label; }
    void setLabel(const QString& label);
    bool busy() const { return m_busy; }
    // Whether the label is drawn at the current width.
    bool showsLabel() const { return width() >= 80; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Icon m_icon;
    QString m_label;
    QColor m_colour;
    bool m_busy;
    int m_angle = 0;
};
