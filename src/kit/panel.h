#pragma once

#include <QColor>
#include <QWidget>

// A rectangle with corners of radius 5, a background colour, inner padding 10 and one
// child at the left, vertically centred.
class Panel : public QWidget {
    Q_OBJECT
public:
    explicit Panel(QWidget* child, const QColor& background, QWidget* parent = nullptr);

    void setBackground(const QColor& color);
    QColor background() const { return m_background; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_background;
};
