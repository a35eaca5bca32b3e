#pragma once

#include <QFrame>

class QVBoxLayout;

// A rounded card on the theme's surface colour with a thin border in the divider colour;
// its children go into the column `body()`.
class KitCard : public QFrame {
    Q_OBJECT
public:
    explicit KitCard(QWidget* parent = nullptr, int padding = 12, int radius = 12, int spacing = 8);
    QVBoxLayout* body() const { return m_body; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_body;
    int m_radius;
};
