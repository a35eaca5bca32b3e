#pragma once

#include <QObject>

class QWidget;

// The wheel changes a value (drop-down, spin box, slider) only while that control has
// keyboard focus; otherwise the turn goes to what lies under it, so the page scrolls.
// One guard installed on the application covers every control of every page.
class KitWheelGuard : public QObject {
    Q_OBJECT
public:
    // Installs the guard on the running application (once; later calls do nothing).
    static void install();

    // Whether `widget` is a control whose value a wheel turn changes. Scroll bars are
    // not: turning the wheel over them is scrolling.
    static bool changesValueOnWheel(const QWidget* widget);
    // Whether a wheel turn over `control` may change its value now.
    static bool wheelAllowed(const QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit KitWheelGuard(QObject* parent);
};
