#pragma once

#include <QLabel>

// A message bar at the bottom of the window, shown for 4 s; a new one replaces it.
class KitSnackBar : public QLabel {
    Q_OBJECT
public:
    static constexpr int kShowMs = 4000;

    static KitSnackBar* show(QWidget* anchor, const QString& text);

private:
    KitSnackBar(QWidget* window, const QString& text);
};
