#include "kit/kit_wheel_guard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>
#include <QWheelEvent>

KitWheelGuard::KitWheelGuard(QObject* parent)
    : QObject(parent)
{
}

void KitWheelGuard::install()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || app->findChild<KitWheelGuard*>(QString(), Qt::FindDirectChildrenOnly)) {
        return;
    }
    app->installEventFilter(new KitWheelGuard(app));
}

bool KitWheelGuard::changesValueOnWheel(const QWidget* widget)
{
    if (!widget || qobject_cast<const QScrollBar*>(widget)) {
        return false;
    }
    return qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget)
        || qobject_cast<const QAbstractSlider*>(widget);
}

bool KitWheelGuard::wheelAllowed(const QWidget* control)
{
    return !changesValueOnWheel(control) || control->hasFocus();
}

bool KitWheelGuard::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Wheel && type != QEvent::Polish) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!changesValueOnWheel(widget)) {
        return false;
    }
    if (type == QEvent::Polish) {
        // A turn of the wheel must not hand such a control the focus either (the
        // application gives it before any filter sees the turn).
        if ((widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus) {
            widget->setFocusPolicy(Qt::StrongFocus);
        }
        return false;
    }
    if (wheelAllowed(widget)) {
        return false;
    }
    // Not for this control: ignored, the turn goes on to the widgets under it.
    event->ignore();
    return true;
}
